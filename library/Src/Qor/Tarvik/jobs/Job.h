// Qor::Job, one work item of the jobs scheduler: processed on the worker
// thread, then handed back and dispatched (and deleted) on the main thread.
// A job may be the parent of other jobs; it counts as done only when each
// of its children has been dispatched.
//
// Invariants:
// - the lock count is the number of children not yet dispatched; it is an
//   atomic, since the main thread lowers it while the worker reads it;
// - a child raises its parent's count once at construction and lowers it
//   once, in its default `Dispatch`;
// - times are milliseconds of a 64-bit monotonic clock, so they never wrap.
#pragma once

#include "Qor/Tarvik/base/QorApi.h"
#include "Qor/Tarvik/memory/Alloc.h"
#include "Qor/Tarvik/memory/ListNode.h"

#include <atomic>
#include <cstdint>

namespace Qor {

class QOR_API Job : public DLListNode {
public:
    explicit Job(Job* parent = nullptr);
    virtual ~Job();
    Job(const Job&) = delete;
    Job& operator=(const Job&) = delete;

    virtual const char* GetName() const { return "Unknown"; }
    // The work, on the worker thread.
    virtual void Process() {}
    // On the main thread once the job is handed back, before it is deleted.
    virtual void Dispatch();

    float GetProgress() const { return progress.load(std::memory_order_relaxed); }
    void SetProgress(float value) { progress.store(value, std::memory_order_relaxed); }
    Job* GetParent() const { return parent; }

    void Lock() { lockCount.fetch_add(1, std::memory_order_acq_rel); }
    void Unlock() { lockCount.fetch_sub(1, std::memory_order_acq_rel); }
    bool IsDone() const { return lockCount.load(std::memory_order_acquire) == 0; }
    int GetLockCount() const { return lockCount.load(std::memory_order_acquire); }

    void StartProcessing();
    void EndProcessing();
    std::uint64_t GetCreationTime() const { return creationTime; }
    std::uint64_t GetStartTime() const { return startTime; }
    std::uint64_t GetEndTime() const { return endTime; }

    // Milliseconds of the monotonic clock, 64-bit.
    static std::uint64_t NowMs();

    QOR_ALLOCATED_CLASS

private:
    std::atomic<float> progress{0.0f};
    Job* parent;
    std::atomic<int> lockCount{0};
    std::uint64_t creationTime;
    std::uint64_t startTime;
    std::uint64_t endTime;
};

} // namespace Qor
