// The per-thread list of held kernel locks, newest first.
#include "Qor/Tarvik/diagnostics/HeldLocks.h"

namespace Qor {

namespace {

thread_local HeldLock* heldByThisThread = nullptr;

} // namespace

void HeldLock::NoteEntered()
{
    if (entries++ == 0) {
        nextHeld = heldByThisThread;
        heldByThisThread = this;
    }
}

void HeldLock::NoteLeaving()
{
    if (entries == 0 || --entries > 0)
        return;
    for (HeldLock** link = &heldByThisThread; *link; link = &(*link)->nextHeld) {
        if (*link == this) {
            *link = nextHeld;
            break;
        }
    }
    nextHeld = nullptr;
}

void HeldLocks::Take(Mark& mark)
{
    mark.count = 0;
    mark.complete = true;
    for (HeldLock* lock = heldByThisThread; lock; lock = lock->nextHeld) {
        if (mark.count == kMarked) {
            mark.complete = false;
            break;
        }
        mark.locks[mark.count] = lock;
        mark.entries[mark.count] = lock->entries;
        ++mark.count;
    }
}

void HeldLocks::GiveBackTo(const Mark& mark)
{
    for (HeldLock* lock = heldByThisThread; lock;) {
        // Read before the lock is left: another thread may take it then.
        HeldLock* const next = lock->nextHeld;
        bool marked = false;
        unsigned keep = 0;
        for (int i = 0; i < mark.count && !marked; ++i)
            if (mark.locks[i] == lock) {
                marked = true;
                keep = mark.entries[i];
            }
        if (marked || mark.complete) {
            // Counted while the lock is still ours: once the last leave has
            // unlocked it, `entries` is the next owner's count, and a loop
            // that read it again would note that owner's entries away and
            // leave a lock this thread no longer holds.
            const unsigned leaves = lock->entries > keep ? lock->entries - keep : 0;
            for (unsigned i = 0; i < leaves; ++i) {
                lock->NoteLeaving();
                lock->LeaveAbandoned();
            }
        }
        lock = next;
    }
}

} // namespace Qor
