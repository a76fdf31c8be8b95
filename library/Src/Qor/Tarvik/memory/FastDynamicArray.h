// Qor::FastDynamicArray, the kernel's list of pointers, kept in blocks of 13
// slots. The untyped body (PointerBlockList) holds the out-of-line
// operations; the template only adds the element type.
//
// Invariants:
// - the list holds one pointer: its first block, or null when empty;
// - the blocks form a ring: the first block's previous is the last block,
//   the last block's next is the first; no block in the ring is empty;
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
    static constexpr unsigned kSlots = 13;

    struct Block {
        Block* next;
        Block* previous;
        std::uint32_t count;
        void* slots[kSlots];
    };

    // {current slot, first block of the list, current block}; the slot is
    // null at the end.
    class QOR_API Iterator {
    public:
        Iterator() = default;
        Iterator(void** position, Block* head, Block* current) : position(position), head(head), current(current) {}
        void Next();
        bool AtEnd() const { return position == nullptr; }
        void* Get() const { return *position; }

        void** position = nullptr;
        Block* head = nullptr;
        Block* current = nullptr;
    };

    PointerBlockList() = default;
    PointerBlockList(const PointerBlockList& other);
    PointerBlockList(PointerBlockList&& other) noexcept : head(other.head) { other.head = nullptr; }
    // Appends copies of other's blocks (same counts and slots) after this
    // list's last block, so every element of other follows this list's own;
    // an empty list becomes a copy. Assigning a list to itself changes
    // nothing.
    PointerBlockList& operator=(const PointerBlockList& other);
    ~PointerBlockList() { FreeAll(); }

    // Exchanges the blocks of the two lists; no element is copied.
    void Swap(PointerBlockList& other) noexcept
    {
        Block* mine = head;
        head = other.head;
        other.head = mine;
    }

    void Add(void* element);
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
    Block* head = nullptr;
};

template <class T>
class FastDynamicArray : public PointerBlockList {
public:
    void Add(T* element) { PointerBlockList::Add(element); }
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
