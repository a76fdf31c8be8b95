// The jobs scheduler: order on the one worker, the hand-back to the thread
// that calls Update, parents and their children, adds from many threads, and
// jobs that throw.
#include "Qor/Tarvik/diagnostics/ExceptionHandler.h"
#include "Qor/Tarvik/jobs/Jobs.h"
#include "Qor/Tarvik/settings/Options.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

using namespace Qor;
using namespace std::chrono_literals;

namespace {

// What the jobs saw, shared between the worker and the main thread.
struct Record {
    std::mutex lock;
    std::vector<int> processed;
    std::vector<int> dispatched;
    std::vector<std::thread::id> processThreads;
    std::vector<std::thread::id> dispatchThreads;
};

class RecordingJob : public Job {
public:
    RecordingJob(Record& record, int number, Job* parent = nullptr) : Job(parent), record(record), number(number) {}
    const char* GetName() const override { return "Recording"; }
    void Process() override
    {
        std::lock_guard<std::mutex> g(record.lock);
        record.processed.push_back(number);
        record.processThreads.push_back(std::this_thread::get_id());
    }
    void Dispatch() override
    {
        Job::Dispatch();
        std::lock_guard<std::mutex> g(record.lock);
        record.dispatched.push_back(number);
        record.dispatchThreads.push_back(std::this_thread::get_id());
    }

private:
    Record& record;
    int number;
};

// Updates until `count` jobs have been dispatched or five seconds passed;
// with `throws`, counting the throws that reach Update.
bool UpdateUntil(Jobs& jobs, Record& record, std::size_t count, int* throws = nullptr)
{
    const auto end = std::chrono::steady_clock::now() + 5s;
    while (std::chrono::steady_clock::now() < end) {
        try {
            jobs.Update();
        } catch (const std::runtime_error&) {
            if (!throws)
                throw;
            ++*throws;
        }
        std::lock_guard<std::mutex> g(record.lock);
        if (record.dispatched.size() >= count)
            return true;
    }
    return false;
}

} // namespace

TEST(Jobs, RunInOrderOnOneWorkerAndComeBackOnTheCallingThread)
{
    Jobs jobs;
    ASSERT_TRUE(jobs.Init(nullptr));
    Record record;
    for (int i = 0; i < 50; ++i)
        jobs.Add(new RecordingJob(record, i));
    ASSERT_TRUE(UpdateUntil(jobs, record, 50));
    std::vector<int> expected;
    for (int i = 0; i < 50; ++i)
        expected.push_back(i);
    EXPECT_EQ(record.processed, expected);
    EXPECT_EQ(record.dispatched, expected);
    for (auto id : record.processThreads) {
        EXPECT_EQ(id, record.processThreads[0]);
        EXPECT_NE(id, std::this_thread::get_id());
    }
    for (auto id : record.dispatchThreads)
        EXPECT_EQ(id, std::this_thread::get_id());
    jobs.Done();
    EXPECT_FALSE(jobs.IsActive());
}

TEST(Jobs, UpdateWithNothingFinishedReturnsAtOnce)
{
    Jobs jobs;
    ASSERT_TRUE(jobs.Init(nullptr));
    const auto start = std::chrono::steady_clock::now();
    jobs.Update();
    EXPECT_LT(std::chrono::steady_clock::now() - start, 100ms);
}

TEST(Jobs, AParentWhoseChildrenWereDispatchedFinishesRightAfterItRuns)
{
    Jobs jobs;
    ASSERT_TRUE(jobs.Init(nullptr));
    Record record;
    auto* parent = new RecordingJob(record, 0);
    jobs.Add(new RecordingJob(record, 1, parent));
    jobs.Add(new RecordingJob(record, 2, parent));
    ASSERT_TRUE(UpdateUntil(jobs, record, 2));
    EXPECT_TRUE(parent->IsDone());
    jobs.Add(parent);
    ASSERT_TRUE(UpdateUntil(jobs, record, 3));
    EXPECT_EQ(record.dispatched, (std::vector<int>{1, 2, 0}));
}

TEST(Jobs, AParentWaitsForItsChildrenAndFinishesWithNoFurtherJob)
{
    Jobs jobs;
    ASSERT_TRUE(jobs.Init(nullptr));
    Record record;
    auto* parent = new RecordingJob(record, 0);
    auto* first = new RecordingJob(record, 1, parent);
    auto* second = new RecordingJob(record, 2, parent);
    EXPECT_EQ(parent->GetLockCount(), 2);
    // The parent runs first and has to wait; once both children have been
    // dispatched it comes back without another job being added.
    jobs.Add(parent);
    jobs.Add(first);
    jobs.Add(second);
    ASSERT_TRUE(UpdateUntil(jobs, record, 3));
    EXPECT_EQ(record.processed, (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(record.dispatched, (std::vector<int>{1, 2, 0}));
}

TEST(Jobs, ManyJobsFromSeveralThreadsAreEachRunAndDispatchedOnce)
{
    Jobs jobs;
    ASSERT_TRUE(jobs.Init(nullptr));
    Record record;
    constexpr int kThreads = 4, kEach = 200;
    std::vector<std::thread> adders;
    for (int t = 0; t < kThreads; ++t)
        adders.emplace_back([&, t] {
            for (int i = 0; i < kEach; ++i)
                jobs.Add(new RecordingJob(record, t * kEach + i));
        });
    const bool all = UpdateUntil(jobs, record, kThreads * kEach);
    for (auto& a : adders)
        a.join();
    ASSERT_TRUE(all || UpdateUntil(jobs, record, kThreads * kEach));
    std::vector<int> seen(kThreads * kEach, 0);
    std::vector<int> lastOfThread(kThreads, -1);
    for (int n : record.processed) {
        ++seen[n];
        // Each adder's jobs run in the order it added them.
        EXPECT_GT(n, lastOfThread[n / kEach]);
        lastOfThread[n / kEach] = n;
    }
    for (int s : seen)
        EXPECT_EQ(s, 1);
    EXPECT_EQ(record.processed, record.dispatched);
}

TEST(Jobs, TheConsoleShowsTheLogAndBothLists)
{
    struct Console : JobsConsole {
        std::mutex lock;
        std::string log;
        int opened = 0, closed = 0;
        void Open(Pane, int, int, int, int) override { ++opened; }
        void Close(Pane) override { ++closed; }
        void Write(Pane pane, const char* text) override
        {
            std::lock_guard<std::mutex> g(lock);
            if (pane == Log)
                log += text;
        }
    } console;
    JobsConsole::Set(&console);
    Options options;
    options.ProcessRaw("-JobsConsole=true");
    {
        Jobs jobs;
        ASSERT_TRUE(jobs.Init(&options));
        Record record;
        jobs.Add(new RecordingJob(record, 0));
        ASSERT_TRUE(UpdateUntil(jobs, record, 1));
        jobs.Done();
    }
    JobsConsole::Set(nullptr);
    EXPECT_EQ(console.opened, 3);
    EXPECT_EQ(console.closed, 3);
    EXPECT_EQ(console.log.rfind("Jobs Started!\n", 0), 0u) << console.log;
    EXPECT_NE(console.log.find("Processing Job: Recording\n"), std::string::npos);
    EXPECT_NE(console.log.find("Job Complete: Recording ("), std::string::npos);
    EXPECT_NE(console.log.find("Job Thread Ended.\n"), std::string::npos);
    EXPECT_NE(console.log.find("Jobs Done.\n"), std::string::npos);
}

TEST(Jobs, JobsStillHeldAtTheEndAreDeleted)
{
    static std::atomic<int> alive{0};
    struct Counted : Job {
        Counted() { ++alive; }
        ~Counted() override { --alive; }
    };
    {
        Jobs jobs;
        ASSERT_TRUE(jobs.Init(nullptr));
        for (int i = 0; i < 5; ++i)
            jobs.Add(new Counted);
    }
    EXPECT_EQ(alive.load(), 0);
}

namespace {

// A recording job that throws from the step its kind names, or ends the
// worker thread from Process ("end"); it counts the live ones.
class FailingJob : public RecordingJob {
public:
    enum Kind { InProcess, InDispatch, EndsThread };
    static inline std::atomic<int> alive{0};
    FailingJob(Record& record, int number, Kind kind) : RecordingJob(record, number), kind(kind) { ++alive; }
    ~FailingJob() override { --alive; }
    void Process() override
    {
        RecordingJob::Process();
        if (kind == InProcess)
            throw std::runtime_error("process");
        if (kind == EndsThread)
            Thread::End(5);
    }
    void Dispatch() override
    {
        RecordingJob::Dispatch();
        if (kind == InDispatch)
            throw std::runtime_error("dispatch");
    }

private:
    Kind kind;
};

// Whether `done` holds within five seconds.
template <class Done> bool WaitFor(Done done)
{
    const auto end = std::chrono::steady_clock::now() + 5s;
    while (!done())
        if (std::chrono::steady_clock::now() > end)
            return false;
        else
            std::this_thread::sleep_for(1ms);
    return true;
}

} // namespace

// A job whose Process or Dispatch throws is dispatched and deleted like any
// other, its throw reaches Update once, and the worker and the finished list
// go on with the jobs after it.
TEST(Jobs, AJobThatThrowsIsFinishedAndTheJobsAfterItRun)
{
    for (FailingJob::Kind kind : {FailingJob::InProcess, FailingJob::InDispatch}) {
        SCOPED_TRACE(int(kind));
        Jobs jobs;
        ASSERT_TRUE(jobs.Init(nullptr));
        Record record;
        jobs.Add(new FailingJob(record, 0, kind));
        jobs.Add(new RecordingJob(record, 1));
        int throws = 0;
        EXPECT_TRUE(UpdateUntil(jobs, record, 2, &throws));
        jobs.Add(new RecordingJob(record, 2));
        EXPECT_TRUE(UpdateUntil(jobs, record, 3, &throws)) << "the jobs after it are stuck";
        EXPECT_EQ(throws, 1);
        EXPECT_EQ(record.dispatched, (std::vector<int>{0, 1, 2}));
        EXPECT_EQ(FailingJob::alive.load(), 0);
        EXPECT_TRUE(WaitFor([&] { return !jobs.IsActive(); }));
    }
}

// The thread's own end inside a job's Process ends the worker, not the job
// alone: the job is still handed back, dispatched and deleted.
TEST(Jobs, AThreadEndInsideAJobEndsTheWorkerAndTheJobIsStillDispatched)
{
    Jobs jobs;
    ASSERT_TRUE(jobs.Init(nullptr));
    Record record;
    jobs.Add(new FailingJob(record, 0, FailingJob::EndsThread));
    int throws = 0;
    EXPECT_TRUE(UpdateUntil(jobs, record, 1, &throws));
    EXPECT_EQ(throws, 0);
    EXPECT_EQ(FailingJob::alive.load(), 0);
    EXPECT_TRUE(WaitFor([&] { return !jobs.IsActive(); }));
}

// A child whose Dispatch lowers its waiting parent's count and then meets
// the thread's own end: the worker is woken on the way out all the same, so
// the parent comes back without another job being added.
class EndingChild : public RecordingJob {
public:
    using RecordingJob::RecordingJob;
    void Dispatch() override
    {
        RecordingJob::Dispatch();
        throw ThreadExit{5};
    }
};

TEST(Jobs, AThreadEndInsideADispatchStillWakesTheWorkerForTheWaitingParent)
{
    Jobs jobs;
    ASSERT_TRUE(jobs.Init(nullptr));
    Record record;
    auto* parent = new RecordingJob(record, 0);
    auto* child = new EndingChild(record, 1, parent);
    jobs.Add(parent);
    jobs.Add(child);
    // Both have run and the worker has looked at the waiting parent (its
    // count still 1) before the child is dispatched.
    ASSERT_TRUE(WaitFor([&] {
        std::lock_guard<std::mutex> g(record.lock);
        return record.processed.size() == 2;
    }));
    std::this_thread::sleep_for(50ms);
    bool ended = false;
    const auto end = std::chrono::steady_clock::now() + 5s;
    while (!ended && std::chrono::steady_clock::now() < end) {
        try {
            jobs.Update();
        } catch (const ThreadExit& e) {
            EXPECT_EQ(e.code, 5u);
            ended = true;
        }
    }
    ASSERT_TRUE(ended);
    EXPECT_TRUE(UpdateUntil(jobs, record, 2)) << "the parent was never woken";
    EXPECT_EQ(record.dispatched, (std::vector<int>{1, 0}));
}
