// The ring of blocks under the kernel's block lists: each block links to the
// next and the previous one through `next` and `previous`, the first block's
// previous being the last, and the list holds its first block, or null when
// empty.
#pragma once

namespace Qor::BlockRing {

// Links `b` in as the new last block of the ring that starts at `head`.
template <class Block>
void LinkLast(Block*& head, Block* b)
{
    if (!head) {
        b->next = b->previous = b;
        head = b;
        return;
    }
    Block* last = head->previous;
    b->previous = last;
    b->next = head;
    last->next = b;
    head->previous = b;
}

// Takes `b` out of the ring that starts at `head`; the ring's first block
// moves on to the next when it is `b`, and the ring is empty when `b` was its
// only block. The block itself is left to the caller.
template <class Block>
void Unlink(Block*& head, Block* b)
{
    Block* following = b->next;
    if (following == b) {
        head = nullptr;
        return;
    }
    b->previous->next = following;
    following->previous = b->previous;
    if (b == head)
        head = following;
}

} // namespace Qor::BlockRing
