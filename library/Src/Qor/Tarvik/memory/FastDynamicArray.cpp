// The out-of-line operations of the pointer list.
#include "Qor/Tarvik/memory/FastDynamicArray.h"

#include "Qor/Tarvik/memory/Alloc.h"
#include "Qor/Tarvik/memory/BlockRing.h"

#include <cstring>

namespace Qor {

namespace {

// Makes a block header and room for `slots` pointers in one allocation, linked to itself so that
// BlockRing::LinkLast can put it into a ring.
PointerBlockList::Block* NewBlock(unsigned slots)
{
    auto* b = static_cast<PointerBlockList::Block*>(
        Alloc::NewOrThrow(sizeof(PointerBlockList::Block) + sizeof(void*) * slots));
    b->next = b->previous = b;
    b->count = 0;
    return b;
}

} // namespace

// An iterator at the end stays there. Once the position passes the block's last slot it moves to
// the next block's first slot; coming back round to `head` means the list is done.
void PointerBlockList::Iterator::Next()
{
    if (!position)
        return;
    ++position;
    if (position < current->Slots() + current->count)
        return;
    current = current->next;
    position = current == head ? nullptr : current->Slots();
}

// Walks whole blocks from the current slot. For example, with counts 13 and 5, slot 10 of the
// first block and n = 5, offset 15 becomes slot 2 of the second block. With n = -5 from there,
// offset -3 goes back to the first block and becomes 10.
void PointerBlockList::Iterator::Move(long n)
{
    if (!position)
        return;
    long offset = long(position - current->Slots()) + n;
    while (offset >= long(current->count)) {
        offset -= long(current->count);
        current = current->next;
        if (current == head) {
            position = nullptr;
            return;
        }
    }
    while (offset < 0) {
        if (current == head) {
            position = nullptr;
            return;
        }
        current = current->previous;
        offset += long(current->count);
    }
    position = current->Slots() + offset;
}

void PointerBlockList::AppendCopies(const PointerBlockList& other, unsigned slots)
{
    // Without the self check, each copy would join the ring being walked, and the walk would never
    // get back to `other.head`.
    if (this == &other || !other.head)
        return;
    const Block* b = other.head;
    do {
        Block* copy = NewBlock(slots);
        copy->count = b->count;
        // Only the pointers are copied, so both lists point at the same elements.
        std::memcpy(copy->Slots(), b->Slots(), sizeof(void*) * b->count);
        BlockRing::LinkLast(head, copy);
        b = b->next;
    } while (b != other.head);
}

void PointerBlockList::Add(void* element, unsigned slots)
{
    Block* last = head ? head->previous : nullptr;
    // A new block is started only when there is no block yet or the last one is full.
    if (!last || last->count == slots) {
        last = NewBlock(slots);
        BlockRing::LinkLast(head, last);
    }
    last->Slots()[last->count++] = element;
}

void PointerBlockList::Insert(const Iterator& at, void* element, unsigned slots)
{
    Block* b = at.current;
    // An iterator at the end appends.
    if (!at.position || !b) {
        Add(element, slots);
        return;
    }
    const std::size_t index = std::size_t(at.position - b->Slots());
    // With 3 slots, inserting x at index 1 into [a,b,c] sends c to the new block, then gives
    // [a,x,b] and [c].
    if (b->count == slots) {
        // The block's last element moves to the front of a new block that
        // follows it, so the order stays and no block is empty.
        Block* spill = NewBlock(slots);
        spill->Slots()[0] = b->Slots()[slots - 1];
        spill->count = 1;
        // The spill block is linked right after `b` by hand, not at the ring's end, so `head`
        // stays the same.
        spill->previous = b;
        spill->next = b->next;
        b->next->previous = spill;
        b->next = spill;
        --b->count;
    }
    std::memmove(b->Slots() + index + 1, b->Slots() + index, sizeof(void*) * (b->count - index));
    b->Slots()[index] = element;
    ++b->count;
}

std::size_t PointerBlockList::Count() const
{
    std::size_t n = 0;
    if (const Block* b = head) {
        do {
            n += b->count;
            b = b->next;
        } while (b != head);
    }
    return n;
}

void PointerBlockList::Begin(Iterator& out) const
{
    out = Iterator(head ? head->Slots() : nullptr, head, head);
}

void PointerBlockList::Remove(Iterator& out, const Iterator& at)
{
    Block* b = at.current;
    if (!at.position || !b) {
        out = Iterator(nullptr, head, b);
        return;
    }
    const std::size_t index = std::size_t(at.position - b->Slots());
    std::memmove(b->Slots() + index, b->Slots() + index + 1, sizeof(void*) * (b->count - index - 1));
    --b->count;
    Block* following = b->next;
    // The block after b wraps around to the start: b is the last block.
    const bool last = following == head;
    // `last` was taken before Unlink, because Unlink may move `head` on to `following`.
    if (b->count == 0) {
        BlockRing::Unlink(head, b);
        Alloc::Delete(b);
    } else if (index < b->count) {
        out = Iterator(b->Slots() + index, head, b);
        return;
    }
    out = last || !head ? Iterator(nullptr, head, following) : Iterator(following->Slots(), head, following);
}

void PointerBlockList::FreeAll()
{
    if (!head)
        return;
    Block* b = head;
    do {
        Block* next = b->next;
        // Only the blocks are freed. `next` is read before the block that holds it is deleted.
        Alloc::Delete(b);
        b = next;
    } while (b != head);
    head = nullptr;
}

PointerBlockList::Iterator PointerBlockList::Find(const void* element) const
{
    // Matches by pointer identity and returns the first hit.
    for (Iterator it = Begin(); !it.AtEnd(); it.Next())
        if (it.Get() == element)
            return it;
    return Iterator(nullptr, head, nullptr);
}

} // namespace Qor
