// ProbedSet, a set of small values kept in one array by linear probing: no
// block per value, so a set that lives for one walk of a list costs a
// single allocation (and one more each time it doubles).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace dapplex {

template <class T, class Hash>
class ProbedSet {
public:
    explicit ProbedSet(std::size_t expected = 0) { Grow(expected); }

    // True when `value` was not in the set before.
    bool Insert(const T& value)
    {
        if (2 * (count + 1) > slots.size())
            Grow(slots.size());
        Slot& slot = Probe(value);
        if (slot.used)
            return false;
        slot = Slot{value, true};
        ++count;
        return true;
    }

    // The value in the set equal to `value`, which goes in first when there
    // is none.
    const T& InsertOrGet(const T& value)
    {
        if (2 * (count + 1) > slots.size())
            Grow(slots.size());
        Slot& slot = Probe(value);
        if (!slot.used) {
            slot = Slot{value, true};
            ++count;
        }
        return slot.value;
    }

    bool Contains(const T& value) const { return const_cast<ProbedSet*>(this)->Probe(value).used; }

private:
    struct Slot {
        T value{};
        bool used = false;
    };

    // The slot holding `value`, or the free one where it would go.
    Slot& Probe(const T& value)
    {
        const std::size_t mask = slots.size() - 1;
        std::size_t at = std::size_t((std::uint64_t(Hash()(value)) * 0x9E3779B97F4A7C15u) >> 32) & mask;
        while (slots[at].used && !(slots[at].value == value))
            at = (at + 1) & mask;
        return slots[at];
    }

    // Room for at least twice `expected` values, the old ones moved over.
    void Grow(std::size_t expected)
    {
        std::size_t size = 16;
        while (size < 2 * expected + 2)
            size *= 2;
        std::vector<Slot> old(size);
        old.swap(slots);
        count = 0;
        for (const Slot& slot : old)
            if (slot.used)
                Insert(slot.value);
    }

    std::vector<Slot> slots;
    std::size_t count = 0;
};

} // namespace dapplex
