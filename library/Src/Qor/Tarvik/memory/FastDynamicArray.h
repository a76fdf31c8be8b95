// Qor::FastDynamicArray, the kernel's list of pointers, kept in blocks of N
// slots; N is the list's own (13 unless it says otherwise). The untyped body
// (PointerBlockList) holds the out-of-line operations; the template adds the
// element type and the number of slots per block.
//
// Invariants:
// - the list holds one pointer: its first block, or null when empty;
// - the blocks form a ring: the first block's previous is the last block,
//   the last block's next is the first; no block in the ring is empty;
// - every block of a list has room for the list's N slots, which follow the
//   block's three words;
// - appending fills the last block and starts a new last block when it is
//   full; assigning another list links copies of its blocks after the last
//   block, so a block inside the ring may be part full; iteration runs from
//   the first slot of the first block, block by block, in append order;
// - blocks come from Qor::Alloc; the elements themselves are never touched.
#pragma once

#include "Qor/Tarvik/base/QorApi.h"

#include <cstddef>
#include <cstdint>

namespace Qor {

class QOR_API PointerBlockList {
public:
    struct Block {
        Block* next;
        Block* previous;
        std::uint32_t count;
        // The block's slots stand right behind it.
        void** Slots() { return reinterpret_cast<void**>(this + 1); }
        void* const* Slots() const { return reinterpret_cast<void* const*>(this + 1); }
    };
    static_assert(sizeof(Block) % alignof(void*) == 0, "the slots follow the block aligned");

    // {current slot, first block of the list, current block}; the slot is
    // null at the end.
    class QOR_API Iterator {
    public:
        Iterator() = default;
        Iterator(void** position, Block* head, Block* current) : position(position), head(head), current(current) {}
        void Next();
        // Moves by n slots, forward for n above 0 and back for n below 0,
        // across blocks; at the end once it passes either end of the list.
        // An iterator at the end stays there.
        void Move(long n);
        bool AtEnd() const { return position == nullptr; }
        void* Get() const { return *position; }

        void** position = nullptr;
        Block* head = nullptr;
        Block* current = nullptr;
    };

    ~PointerBlockList() { FreeAll(); }

    // Exchanges the blocks of the two lists; no element is copied. Both must
    // have the same number of slots per block.
    void Swap(PointerBlockList& other) noexcept
    {
        Block* mine = head;
        head = other.head;
        other.head = mine;
    }

    std::size_t Count() const;
    bool IsEmpty() const { return head == nullptr; }
    void Begin(Iterator& out) const;
    Iterator Begin() const
    {
        Iterator it;
        Begin(it);
        return it;
    }
    // Removes the element `at` points to; later elements of its block move
    // down one slot and a block left empty is freed. `out` points at the
    // element that now follows, or is at the end.
    void Remove(Iterator& out, const Iterator& at);
    // Frees every block and leaves the list empty.
    void FreeAll();
    // The first position holding `element`, or an iterator at the end.
    Iterator Find(const void* element) const;

    Block* Head() const { return head; }

protected:
    PointerBlockList() = default;
    PointerBlockList(PointerBlockList&& other) noexcept : head(other.head) { other.head = nullptr; }
    PointerBlockList(const PointerBlockList&) = delete;
    PointerBlockList& operator=(const PointerBlockList&) = delete;

    // The operations that make blocks, for blocks of `slots` slots.
    void Add(void* element, unsigned slots);
    // Inserts `element` in front of the one `at` points to (appends when
    // `at` is at the end); a full block passes its last element on to a new
    // block that follows it.
    void Insert(const Iterator& at, void* element, unsigned slots);
    // Appends copies of other's blocks (same counts and slots) after this
    // list's last block, so every element of other follows this list's own;
    // an empty list becomes a copy. Appending a list to itself changes
    // nothing.
    void AppendCopies(const PointerBlockList& other, unsigned slots);

    Block* head = nullptr;
};

template <class T, unsigned N = 13>
class FastDynamicArray : public PointerBlockList {
    static_assert(N >= 1, "a block holds at least one element");

public:
    static constexpr unsigned Slots = N;

    FastDynamicArray() = default;
    FastDynamicArray(const FastDynamicArray& other) : PointerBlockList() { AppendCopies(other, N); }
    FastDynamicArray(FastDynamicArray&& other) noexcept = default;
    // Appends copies of other's blocks after this list's own (see
    // AppendCopies).
    FastDynamicArray& operator=(const FastDynamicArray& other)
    {
        AppendCopies(other, N);
        return *this;
    }

    void Add(T* element) { PointerBlockList::Add(element, N); }
    void Insert(const Iterator& at, T* element) { PointerBlockList::Insert(at, element, N); }
    static T* At(const Iterator& it) { return static_cast<T*>(it.Get()); }

    // Range-for over the elements.
    class Cursor {
    public:
        explicit Cursor(Iterator it) : it(it) {}
        T* operator*() const { return static_cast<T*>(it.Get()); }
        Cursor& operator++()
        {
            it.Next();
            return *this;
        }
        bool operator!=(const Cursor& other) const { return it.position != other.it.position; }

    private:
        Iterator it;
    };
    Cursor begin() const { return Cursor(Begin()); }
    Cursor end() const { return Cursor(Iterator()); }
};

} // namespace Qor
