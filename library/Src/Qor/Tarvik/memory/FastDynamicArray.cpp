// The out-of-line operations of the pointer list.
#include "Qor/Tarvik/memory/FastDynamicArray.h"

#include "Qor/Tarvik/memory/Alloc.h"

#include <cstring>

namespace Qor {

namespace {

PointerBlockList::Block* NewBlock()
{
    auto* b = static_cast<PointerBlockList::Block*>(Alloc::NewOrThrow(sizeof(PointerBlockList::Block)));
    b->next = b->previous = b;
    b->count = 0;
    return b;
}

// Links `b` in as the new last block of the ring that starts at `head`.
void LinkLast(PointerBlockList::Block*& head, PointerBlockList::Block* b)
{
    if (!head) {
        b->next = b->previous = b;
        head = b;
        return;
    }
    PointerBlockList::Block* last = head->previous;
    b->previous = last;
    b->next = head;
    last->next = b;
    head->previous = b;
}

} // namespace

void PointerBlockList::Iterator::Next()
{
    if (!position)
        return;
    ++position;
    if (position < current->slots + current->count)
        return;
    current = current->next;
    position = current == head ? nullptr : current->slots;
}

PointerBlockList::PointerBlockList(const PointerBlockList& other)
{
    *this = other;
}

PointerBlockList& PointerBlockList::operator=(const PointerBlockList& other)
{
    if (this == &other || !other.head)
        return *this;
    const Block* b = other.head;
    do {
        Block* copy = NewBlock();
        copy->count = b->count;
        std::memcpy(copy->slots, b->slots, sizeof(void*) * b->count);
        LinkLast(head, copy);
        b = b->next;
    } while (b != other.head);
    return *this;
}

void PointerBlockList::Add(void* element)
{
    Block* last = head ? head->previous : nullptr;
    if (!last || last->count == kSlots) {
        last = NewBlock();
        LinkLast(head, last);
    }
    last->slots[last->count++] = element;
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
    out = Iterator(head ? head->slots : nullptr, head, head);
}

void PointerBlockList::Remove(Iterator& out, const Iterator& at)
{
    Block* b = at.current;
    if (!at.position || !b) {
        out = Iterator(nullptr, head, b);
        return;
    }
    const std::size_t index = std::size_t(at.position - b->slots);
    std::memmove(b->slots + index, b->slots + index + 1, sizeof(void*) * (b->count - index - 1));
    --b->count;
    Block* following = b->next;
    // The block after b wraps around to the start: b is the last block.
    const bool last = following == head;
    if (b->count == 0) {
        if (following == b) {
            head = nullptr;
        } else {
            b->previous->next = following;
            following->previous = b->previous;
            if (b == head)
                head = following;
        }
        Alloc::Delete(b);
    } else if (index < b->count) {
        out = Iterator(b->slots + index, head, b);
        return;
    }
    out = last || !head ? Iterator(nullptr, head, following) : Iterator(following->slots, head, following);
}

void PointerBlockList::FreeAll()
{
    if (!head)
        return;
    Block* b = head;
    do {
        Block* next = b->next;
        Alloc::Delete(b);
        b = next;
    } while (b != head);
    head = nullptr;
}

PointerBlockList::Iterator PointerBlockList::Find(const void* element) const
{
    for (Iterator it = Begin(); !it.AtEnd(); it.Next())
        if (it.Get() == element)
            return it;
    return Iterator(nullptr, head, nullptr);
}

} // namespace Qor
