// Locks and events, alone and through waits on several objects. These run
// under the thread sanitizer too (scripts/test).
#include "Qor/Tarvik/threads/CriticalSection.h"
#include "Qor/Tarvik/threads/MultiLock.h"
#include "Qor/Tarvik/threads/Mutex.h"
#include "Qor/Tarvik/threads/Semaphore.h"
#include "Qor/Tarvik/threads/SingleLock.h"
#include "Qor/Tarvik/threads/WEvent.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

using namespace Qor;
using namespace std::chrono_literals;

// Two Lock(0) calls from the same thread both succeed, so the section counts nested entries, and a
// zero timeout does not turn a held section into a failed try.
TEST(CriticalSection, IsReentrantAndIgnoresTheTimeOut)
{
    CriticalSection section;
    EXPECT_TRUE(section.Lock(0));
    EXPECT_TRUE(section.Lock(0));
    std::atomic<bool> entered{false};
    // SingleLock with true locks on construction, so this thread blocks until the main thread has
    // left both nested entries.
    std::thread other([&] {
        SingleLock hold(&section, true);
        entered = true;
    });
    // The 20 ms pause gives the other thread time to reach the lock; entered still being false
    // shows it is waiting.
    std::this_thread::sleep_for(20ms);
    EXPECT_FALSE(entered);
    EXPECT_TRUE(section.Unlock());
    EXPECT_TRUE(section.Unlock());
    // Joining is needed before reading entered again; the other thread's SingleLock releases the
    // section when it leaves its lambda.
    other.join();
    EXPECT_TRUE(entered);
    // The section has no waitable handle, which is why MultiLock refuses it in the
    // null-or-unwaitable test.
    EXPECT_EQ(static_cast<void*>(section), nullptr);
    // Unlocking a section no thread holds fails.
    EXPECT_FALSE(section.Unlock(1u));
}

TEST(WEvent, AutoAndManualResetAndIsLocked)
{
    // The first argument picks manual reset and the second the initial state, as the manual event
    // below shows; here it is auto-reset and starts signalled.
    WEvent automatic(false, true);
    EXPECT_FALSE(automatic.IsLocked()); // consumes the signal
    // The signal was taken by IsLocked, so a zero wait finds the event unset, and IsLocked now
    // answers true, meaning a wait would block.
    EXPECT_FALSE(automatic.Lock(0));
    EXPECT_TRUE(automatic.IsLocked());

    WEvent manual(true, false);
    EXPECT_FALSE(manual.Lock(0));
    manual.Set();
    // A manual-reset event stays signalled after a successful wait, so the second zero wait also
    // succeeds.
    EXPECT_TRUE(manual.Lock(0));
    EXPECT_TRUE(manual.Lock(0));
    manual.Reset();
    // After Reset even a 5 ms wait fails.
    EXPECT_FALSE(manual.Lock(5));
}

TEST(WEvent, PulseReleasesWaitersAndLeavesTheEventReset)
{
    // Manual reset releases both waiters (released is 2); auto reset releases only one (released
    // is 1).
    for (bool manualReset : {true, false}) {
        WEvent event(manualReset, false);
        std::atomic<int> released{0};
        std::thread a([&] { released += event.Lock(2000) ? 1 : 0; });
        // The shorter 300 ms timeout lets the waiter that misses out in the auto-reset case
        // finish, so both joins return.
        std::thread b([&] { released += event.Lock(300) ? 1 : 0; });
        // 100 ms gives both threads time to start waiting before Pulse, because a Pulse with no
        // waiters releases nobody.
        std::this_thread::sleep_for(100ms);
        event.Pulse();
        a.join();
        b.join();
        EXPECT_EQ(released, manualReset ? 2 : 1) << manualReset;
        EXPECT_FALSE(event.Lock(0)) << manualReset;
    }
}

TEST(MultiLock, WaitForAnyTakesTheSignalledObjectOnly)
{
    // The default-built events start unset and reset themselves, because after the second event's
    // wait succeeds, the repeated 10 ms wait times out.
    WEvent first, second, third;
    SyncObject* objects[] = {&first, &second, &third};
    MultiLock lock(objects, 3);
    second.Set();
    EXPECT_EQ(lock.Lock(0, false), 0x10000001u);
    // Only the signalled object is marked held; the other two were not taken.
    EXPECT_FALSE(lock.IsLocked(0));
    EXPECT_TRUE(lock.IsLocked(1));
    EXPECT_FALSE(lock.IsLocked(2));
    EXPECT_EQ(lock.Lock(10, false), unsigned(MultiLock::TimedOut));

    std::thread setter([&] {
        std::this_thread::sleep_for(20ms);
        third.Set();
    });
    // An infinite wait returns once the setter thread signals the third event 20 ms later.
    EXPECT_EQ(lock.Lock(SyncObject::Infinite, false), 0x10000002u);
    setter.join();
    EXPECT_TRUE(lock.Unlock());
}

TEST(MultiLock, WaitForAllTakesEveryObjectAtOnce)
{
    WEvent a, b;
    // The semaphore starts with no units and allows at most 2.
    Semaphore units(0, 2);
    SyncObject* objects[] = {&a, &b, &units};
    MultiLock lock(objects, 3);
    a.Set();
    units.Unlock();
    // The second event is still unset, so the wait for all times out although the first event and
    // the semaphore are ready.
    EXPECT_EQ(lock.Lock(20, true), unsigned(MultiLock::TimedOut));
    // Nothing was taken by the failed wait.
    EXPECT_FALSE(lock.IsLocked(0));
    // The first event kept its signal through the failed wait; this check uses it up, so Set
    // restores it.
    EXPECT_TRUE(a.Lock(0));
    a.Set();

    std::thread setter([&] {
        std::this_thread::sleep_for(20ms);
        b.Set();
    });
    // With the second event set by the thread, every object is taken in the same wait.
    EXPECT_EQ(lock.Lock(SyncObject::Infinite, true), 0x10000000u);
    setter.join();
    for (unsigned long i = 0; i < 3; ++i)
        EXPECT_TRUE(lock.IsLocked(i)) << i;
    // Each object was taken by that wait, so no signal or unit is left for these zero waits.
    EXPECT_FALSE(a.Lock(0));
    EXPECT_FALSE(b.Lock(0));
    EXPECT_FALSE(units.Lock(0));
}

TEST(MultiLock, NullOrUnwaitableObjectsFailTheWait)
{
    WEvent event(true, true);
    CriticalSection section;
    SyncObject* withNull[] = {&event, nullptr};
    // A null entry makes the wait fail without waiting.
    EXPECT_EQ(MultiLock(withNull, 2).Lock(0), unsigned(MultiLock::Failed));
    SyncObject* withSection[] = {&event, &section};
    // The critical section has no handle to wait on, so the set fails as a whole, even with the
    // signalled event beside it.
    EXPECT_EQ(MultiLock(withSection, 2).Lock(0), unsigned(MultiLock::Failed));
    // A null array with a nonzero count also fails.
    EXPECT_EQ(MultiLock(nullptr, 2).Lock(0), unsigned(MultiLock::Failed));
}

TEST(Mutex, IsRecursiveAndOwnedByOneThread)
{
    // Built with true, the mutex is already owned by the constructing thread, so Lock(0) makes two
    // holds, and two Unlock calls succeed before a third fails.
    Mutex mutex(true);
    EXPECT_TRUE(mutex.Lock(0));
    std::thread other([&] {
        // Another thread can neither take nor release it while it is held.
        EXPECT_FALSE(mutex.Lock(10));
        EXPECT_FALSE(mutex.Unlock()); // not the owner
    });
    other.join();
    EXPECT_TRUE(mutex.Unlock());
    EXPECT_TRUE(mutex.Unlock());
    EXPECT_FALSE(mutex.Unlock());
    EXPECT_FALSE(mutex.IsLocked());
}

TEST(Mutex, AnAbandonedMutexIsTakenByItsNextOwner)
{
    Mutex single;
    // The thread ends still holding the mutex.
    std::thread([&] { EXPECT_TRUE(single.Lock(0)); }).join();
    // The main thread takes over the abandoned mutex and then owns it, so the next thread's try
    // fails.
    EXPECT_TRUE(single.Lock(1000));
    std::thread([&] { EXPECT_FALSE(single.Lock(10)); }).join();
    EXPECT_TRUE(single.Unlock());

    Mutex inSet;
    WEvent never;
    // This thread also ends holding the mutex, before the MultiLock waits on it.
    std::thread([&] { EXPECT_TRUE(inSet.Lock(0)); }).join();
    SyncObject* objects[] = {&never, &inSet};
    {
        MultiLock lock(objects, 2);
        // The expected code differs from the plain any-object results of the MultiLock tests,
        // because the mutex came to it abandoned.
        EXPECT_EQ(lock.Lock(1000, false), 0x20000001u);
        EXPECT_TRUE(lock.IsLocked(1));
        std::thread([&] { EXPECT_FALSE(inSet.Lock(10)); }).join();
    } // the holder gives it back
    std::thread([&] {
        EXPECT_TRUE(inSet.Lock(0));
        inSet.Unlock();
    }).join();
}

TEST(Semaphore, CountsUpToItsMaximum)
{
    // One unit to start, three at most.
    Semaphore units(1, 3);
    EXPECT_TRUE(units.Lock(0));
    EXPECT_FALSE(units.Lock(0));
    // Releasing 3 units at once brings the count from 0 to the maximum of 3.
    EXPECT_TRUE(units.Unlock(3u));
    EXPECT_FALSE(units.Unlock()); // would pass the maximum
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(units.Lock(0));
    EXPECT_FALSE(units.Lock(0));

    // A starting count above the maximum yields a semaphore on which both waits and releases fail.
    Semaphore broken(5, 2);
    EXPECT_FALSE(broken.Lock(0));
    EXPECT_FALSE(broken.Unlock());
}

TEST(SingleLock, UnlocksWhatItHoldsWhenItGoes)
{
    Mutex mutex;
    {
        // The lock is held from construction to the end of the block; another thread's try fails
        // inside it and succeeds after it.
        SingleLock hold(&mutex, true);
        EXPECT_TRUE(hold.IsLocked());
        std::thread([&] { EXPECT_FALSE(mutex.Lock(0)); }).join();
    }
    std::thread([&] {
        EXPECT_TRUE(mutex.Lock(0));
        mutex.Unlock();
    }).join();
    // A SingleLock over no object cannot lock, yet Unlock reports success.
    SingleLock none(nullptr);
    EXPECT_FALSE(none.Lock(0));
    EXPECT_TRUE(none.Unlock());
}
