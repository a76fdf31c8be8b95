// The kernel locks that each thread holds, kept so that the fatal-error
// handler can give back what a run it abandons had entered. A fault leaves
// the run by a jump back to the handler's Main, past the scoped holders that
// would have left the locks; without this record the faulting thread would
// keep them for ever and every other thread would wait on them.
//
// Invariants:
// - a lock is on the list of the thread that holds it exactly while that
//   thread's entries are above 0; the list and the count are touched only by
//   the holding thread, between its entry and its leave;
// - the list is kept per thread in a plain pointer (no thread_local object
//   with a destructor, so the library can still be unloaded);
// - a mark keeps the first kMarked locks held when it is taken; a lock held
//   then beyond those is left as it is when the mark is given back to.
#pragma once

#include "Qor/Tarvik/base/QorApi.h"

namespace Qor {

class QOR_API HeldLock {
public:
    HeldLock(const HeldLock&) = delete;
    HeldLock& operator=(const HeldLock&) = delete;

protected:
    HeldLock() = default;
    ~HeldLock() = default;

    // After each entry by the calling thread, and before each leave.
    void NoteEntered();
    void NoteLeaving();
    // Leaves once: the lock's own release, without a note.
    virtual void LeaveAbandoned() = 0;

private:
    friend class HeldLocks;
    HeldLock* nextHeld = nullptr;
    unsigned entries = 0;
};

class QOR_API HeldLocks {
public:
    static constexpr int kMarked = 8;
    struct Mark {
        HeldLock* locks[kMarked];
        unsigned entries[kMarked];
        int count = 0;
        bool complete = true;
    };

    // What the calling thread holds now.
    static void Take(Mark& mark);
    // Leaves every lock the calling thread entered since `mark` was taken,
    // down to the entries it had then.
    static void GiveBackTo(const Mark& mark);
};

} // namespace Qor
