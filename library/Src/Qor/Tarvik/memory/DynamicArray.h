// Qor::DynamicArray, the kernel's list of values kept in linked blocks of N
// slots (13 for pooled strings and KUID lists, 41 for option values), with
// an ordering for sorting and search.
//
// Invariants:
// - the array holds one pointer: its first block, or null when empty;
// - the blocks form a ring (the first block's previous is the last); no
//   block in the ring is empty;
// - an element is copied into its slot when appended (a pooled string gains
//   a reference) and destroyed when removed or when the array goes;
// - iteration runs in append order; copying builds one new block per block
//   of the source, with the same counts.
#pragma once

#include "Qor/Tarvik/memory/Alloc.h"
#include "Qor/Tarvik/memory/BlockRing.h"
#include "Qor/Tarvik/memory/Less.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <new>
#include <utility>

namespace Qor {

// Where a list's blocks come from and go back to: by default Qor::Alloc. A
// list of other blocks names a type with the same two functions.
struct DynamicArrayBlocks {
    static void* New(std::size_t size) { return Alloc::NewOrThrow(size); }
    static void Delete(void* block) noexcept { Alloc::Delete(block); }
};

template <class T, unsigned N = 13, class Order = Less<T>, class Blocks = DynamicArrayBlocks>
class DynamicArray {
    static_assert(N >= 1, "a block holds at least one element");

public:
    struct Block {
        Block* next;
        Block* previous;
        std::uint32_t count;
        alignas(T) unsigned char storage[N * sizeof(T)];
        T* Slot(std::size_t i) { return std::launder(reinterpret_cast<T*>(storage) + i); }
    };

    class Iterator {
    public:
        Iterator() = default;
        Iterator(T* position, Block* head, Block* current) : position(position), head(head), current(current) {}
        void Next()
        {
            if (!position)
                return;
            ++position;
            if (position < current->Slot(0) + current->count)
                return;
            current = current->next;
            position = current == head ? nullptr : current->Slot(0);
        }
        bool AtEnd() const { return position == nullptr; }
        T& operator*() const { return *position; }
        T* operator->() const { return position; }
        Iterator& operator++()
        {
            Next();
            return *this;
        }
        bool operator!=(const Iterator& other) const { return position != other.position; }
        bool operator==(const Iterator& other) const { return position == other.position; }

        T* position = nullptr;
        Block* head = nullptr;
        Block* current = nullptr;
    };

    DynamicArray() = default;
    DynamicArray(const DynamicArray& other) { CopyFrom(other); }
    DynamicArray(DynamicArray&& other) noexcept : head(other.head) { other.head = nullptr; }
    DynamicArray& operator=(const DynamicArray& other)
    {
        if (this != &other) {
            Clear();
            CopyFrom(other);
        }
        return *this;
    }
    DynamicArray& operator=(DynamicArray&& other) noexcept
    {
        if (this != &other) {
            Clear();
            head = other.head;
            other.head = nullptr;
        }
        return *this;
    }
    ~DynamicArray() { Clear(); }

    void Add(const T& value)
    {
        Block* last = head ? head->previous : nullptr;
        if (!last || last->count == N) {
            last = NewBlock();
            LinkLast(last);
        }
        new (last->Slot(last->count)) T(value);
        ++last->count;
    }
    // The same, moving the value into its slot.
    void Add(T&& value)
    {
        Add(std::move(value), [](std::size_t size) { return Blocks::New(size); });
    }
    // The same, taking a block that is needed from `newBlock(size)`, which
    // gives memory that Blocks::Delete takes back.
    template <class NewBlockFrom>
    void Add(T&& value, NewBlockFrom&& newBlock)
    {
        Block* last = head ? head->previous : nullptr;
        if (!last || last->count == N) {
            last = static_cast<Block*>(newBlock(sizeof(Block)));
            last->next = last->previous = last;
            last->count = 0;
            LinkLast(last);
        }
        new (last->Slot(last->count)) T(std::move(value));
        ++last->count;
    }

    std::size_t Count() const
    {
        std::size_t n = 0;
        ForEachBlock([&n](Block* b) { n += b->count; });
        return n;
    }
    bool IsEmpty() const { return head == nullptr; }
    Block* Head() const { return head; }

    Iterator begin() const { return head ? Iterator(head->Slot(0), head, head) : Iterator(); }
    Iterator end() const { return Iterator(); }

    // The first element equivalent to `value` under the ordering, or end().
    Iterator Find(const T& value) const
    {
        Order less;
        for (Iterator it = begin(); !it.AtEnd(); it.Next())
            if (!less(*it, value) && !less(value, *it))
                return it;
        return end();
    }

    // Removes the element at `at`; returns an iterator at the element that
    // now follows, or end().
    Iterator Remove(const Iterator& at)
    {
        Block* b = at.current;
        if (!at.position || !b)
            return end();
        const std::size_t index = std::size_t(at.position - b->Slot(0));
        for (std::size_t i = index; i + 1 < b->count; ++i)
            *b->Slot(i) = std::move(*b->Slot(i + 1));
        b->Slot(b->count - 1)->~T();
        --b->count;
        Block* following = b->next;
        const bool last = following == head;
        if (b->count == 0) {
            BlockRing::Unlink(head, b);
            Blocks::Delete(b);
        } else if (index < b->count) {
            return Iterator(b->Slot(index), head, b);
        }
        return last || !head ? end() : Iterator(following->Slot(0), head, following);
    }

    // Removes every element for which `drop(element)` is true, in one pass:
    // the others move up in order into the first slots, and the blocks
    // left empty at the end are freed. Returns how many went.
    template <class Drop>
    std::size_t RemoveIf(Drop&& drop)
    {
        if (!head)
            return 0;
        Block* const last = head->previous;
        Block* to = head;
        std::size_t at = 0, removed = 0;
        for (Block* from = head;; from = from->next) {
            for (std::size_t i = 0; i < from->count; ++i) {
                T* element = from->Slot(i);
                if (drop(*element)) {
                    ++removed;
                    continue;
                }
                if (at == to->count) {
                    to = to->next;
                    at = 0;
                }
                if (to->Slot(at) != element)
                    *to->Slot(at) = std::move(*element);
                ++at;
            }
            if (from == last)
                break;
        }
        if (removed == 0)
            return 0;
        // The slots from (to, at) on hold what went or what moved up.
        for (Block* b = to;;) {
            Block* const next = b->next;
            const bool wasLast = b == last;
            for (std::size_t i = at; i < b->count; ++i)
                b->Slot(i)->~T();
            b->count = std::uint32_t(at);
            if (b->count == 0) {
                BlockRing::Unlink(head, b);
                Blocks::Delete(b);
            }
            if (wasLast)
                break;
            b = next;
            at = 0;
        }
        return removed;
    }

    // Sorts the elements by the ordering; the blocks keep their counts.
    void Sort()
    {
        const std::size_t n = Count();
        if (n < 2)
            return;
        T* all = static_cast<T*>(Alloc::NewOrThrow(sizeof(T) * n));
        std::size_t k = 0;
        for (Iterator it = begin(); !it.AtEnd(); it.Next())
            new (all + k++) T(std::move(*it));
        std::sort(all, all + n, Order());
        k = 0;
        for (Iterator it = begin(); !it.AtEnd(); it.Next())
            *it = std::move(all[k++]);
        for (k = 0; k < n; ++k)
            all[k].~T();
        Alloc::Delete(all);
    }

    // Destroys every element and frees every block.
    void Clear()
    {
        if (!head)
            return;
        Block* b = head;
        do {
            Block* next = b->next;
            for (std::size_t i = 0; i < b->count; ++i)
                b->Slot(i)->~T();
            Blocks::Delete(b);
            b = next;
        } while (b != head);
        head = nullptr;
    }

private:
    static Block* NewBlock()
    {
        auto* b = static_cast<Block*>(Blocks::New(sizeof(Block)));
        b->next = b->previous = b;
        b->count = 0;
        return b;
    }
    void LinkLast(Block* b) { BlockRing::LinkLast(head, b); }
    template <class F>
    void ForEachBlock(F f) const
    {
        if (Block* b = head) {
            do {
                Block* next = b->next;
                f(b);
                b = next;
            } while (b != head);
        }
    }
    void CopyFrom(const DynamicArray& other)
    {
        other.ForEachBlock([this](Block* source) {
            Block* copy = NewBlock();
            LinkLast(copy);
            for (std::size_t i = 0; i < source->count; ++i) {
                new (copy->Slot(i)) T(*source->Slot(i));
                ++copy->count;
            }
        });
    }

    Block* head = nullptr;
};

} // namespace Qor
