// ListPositions, what a tag list keeps for its lookups by index: the
// place of each entry in list order, and for each entry the position of the
// first entry bearing its name (the one a lookup by name finds). It is made
// in one walk of the list on the first lookup by index, so that a caller
// asking for each index in turn walks the list once in all, not once or
// twice per index. It describes the list as it was walked: the list's owner
// lets it go, or stops using it, when the list changes.
#pragma once

#include "content/tags/ProbedSet.h"

#include "Qor/Tarvik/text/PString.h"

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

namespace dapplex {

template <class Place>
class ListPositions {
public:
    // Made by `walk(add)`, which calls `add(place, name)` for each entry in
    // list order, `name` being the entry's pooled name; room for `expected`
    // entries is made first. Throws std::bad_alloc when memory runs out.
    template <class Walk>
    ListPositions(std::size_t expected, Walk&& walk)
    {
        at.reserve(expected);
        first.reserve(expected);
        ProbedSet<Seen, typename Seen::Hash> seen(expected);
        walk([&](Place place, const Qor::PString::Node* name) {
            const std::uint32_t index = std::uint32_t(at.size());
            at.push_back(std::move(place));
            first.push_back(seen.InsertOrGet(Seen{name, index}).index);
        });
    }

    std::size_t Count() const { return at.size(); }
    // Both take an index below Count().
    const Place& At(std::size_t index) const { return at[index]; }
    const Place& FirstOfNameAt(std::size_t index) const { return at[first[index]]; }

private:
    // A name's pooled node and the position of the first entry that bears
    // it: names seen in the walk, each found again in one probe.
    struct Seen {
        const Qor::PString::Node* name = nullptr;
        std::uint32_t index = 0;
        bool operator==(const Seen& other) const { return name == other.name; }
        struct Hash {
            std::size_t operator()(const Seen& s) const { return std::hash<const Qor::PString::Node*>()(s.name); }
        };
    };

    std::vector<Place> at;
    std::vector<std::uint32_t> first;
};

} // namespace dapplex
