// The frame loop: priority order, the tasks' answers, suspending and
// resuming, a task deleting itself, the order of Done, and the frame-rate
// limit and locked time steps against a clock the test drives. Its own
// executable, since locking time to fixed steps is one-way for the process.
#include "Qor/Tarvik/plugins/DynamicLibrary.h"
#include "Qor/Tarvik/base/Time.h"
#include "Qor/Tarvik/diagnostics/ExceptionHandler.h"
#include "Qor/Tarvik/settings/Options.h"
#include "Qor/Tarvik/tasks/OS.h"
#include "Qor/Tarvik/tasks/TaskManager.h"
#include "Qor/Tarvik/window/SdlLibrary.h"
#include "Qor/Tarvik/window/Window.h"

#include "host/ProgramFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

using namespace Qor;

namespace {

std::vector<std::string>* trace = nullptr;

class Probe : public Task {
public:
    Probe(const char* name, float priority, bool active = true) : Task(name, priority, active) {}
    std::function<UpdateCode(Probe&, float)> onUpdate;
    std::vector<float> frames;
    UpdateCode Update(float seconds) override
    {
        trace->push_back(GetName());
        frames.push_back(seconds);
        return onUpdate ? onUpdate(*this, seconds) : Continue;
    }
    void Done() override { trace->push_back(std::string("done ") + GetName()); }
};

// A counter that moves on by a fixed step each time it is read, and sleeps
// by moving on too.
struct FakeClock {
    std::int64_t ticks = 0;
    std::int64_t stepPerRead = 0;
    std::vector<unsigned long> delays;
    static std::int64_t Counter(void* c)
    {
        auto* f = static_cast<FakeClock*>(c);
        f->ticks += f->stepPerRead;
        return f->ticks;
    }
    static void Delay(void* c, unsigned long ms)
    {
        auto* f = static_cast<FakeClock*>(c);
        f->delays.push_back(ms);
        f->ticks += std::int64_t(ms) * 1000;
    }
    TaskManager::Clock Get() { return {Counter, Delay, this, 1000000}; }
};

class TaskManagerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        trace = &log;
        Task::taskManager = &manager;
        UnlockFrames();
    }
    void TearDown() override
    {
        manager.Stop();
        Task::taskManager = nullptr;
        trace = nullptr;
        UnlockFrames();
    }
    // The frame lock is the process's clock: a test that switches it on
    // leaves it off again, so the tests hold in any order.
    static void UnlockFrames()
    {
        Time::frameLock = false;
        Time::frameLockTime = 0.0;
        Time::frameLockDelta = 0.0;
        Time::frameLockCount = 0;
    }
    std::vector<std::string> Frame()
    {
        log.clear();
        manager.Update(0.01f);
        return log;
    }
    std::vector<std::string> log;
    OS os{"Test", ""};
    TaskManager manager;
};

using Names = std::vector<std::string>;

} // namespace

TEST_F(TaskManagerTest, TasksRunInPriorityOrderAndANewEqualGoesFirst)
{
    Probe two("two", 2), one("one", 1), three("three", 3);
    ASSERT_TRUE(manager.Start(&os));
    EXPECT_EQ(Frame(), (Names{"one", "two", "three"}));
    EXPECT_EQ(Frame(), (Names{"one", "two", "three"}));
    Probe later("later", 2);
    EXPECT_EQ(Frame(), (Names{"one", "later", "two", "three"}));
    // Starting twice makes no second frame-end task.
    EXPECT_TRUE(manager.Start(&os));
    EXPECT_EQ(manager.GetUpdateCount(), 5u);
    EXPECT_STREQ(manager.GetTask("Frame End")->GetName(), "Frame End");
    EXPECT_EQ(manager.GetTask("missing"), nullptr);
}

TEST_F(TaskManagerTest, LeavingTheListSuspendResumeAndInactiveTasks)
{
    Probe once("once", 1), idle("idle", 2, false);
    once.onUpdate = [](Probe&, float) { return Task::LeaveList; };
    ASSERT_TRUE(manager.Start(&os));
    EXPECT_EQ(Frame(), (Names{"once"}));
    EXPECT_EQ(Frame(), Names{});
    once.onUpdate = nullptr;
    once.Resume();
    idle.Resume();
    EXPECT_EQ(Frame(), (Names{"once", "idle"}));
    once.Suspend();
    EXPECT_EQ(Frame(), (Names{"idle"}));
}

TEST_F(TaskManagerTest, AnswerTwoEndsTheLoopAfterThatTask)
{
    Probe a("a", 1), b("b", 2), c("c", 3);
    b.onUpdate = [](Probe&, float) { return Task::EndLoop; };
    ASSERT_TRUE(manager.Start(&os));
    log.clear();
    EXPECT_FALSE(manager.Update(0.01f));
    EXPECT_EQ(log, (Names{"a", "b"}));
    EXPECT_TRUE(TaskManager::IsShutDown());
    // The list keeps its order after the early end.
    Names order;
    for (Task* t = manager.FirstOnUpdateList(); t; t = manager.NextOnUpdateList(t))
        order.push_back(t->GetName());
    EXPECT_EQ(order, (Names{"a", "b", "c", "Frame End"}));
}

TEST_F(TaskManagerTest, ATaskDeletingItselfDuringItsUpdateIsNotUsedAgain)
{
    Probe first("first", 1), last("last", 3);
    auto* doomed = new Probe("doomed", 2);
    doomed->onUpdate = [](Probe& self, float) {
        delete &self;
        return Task::Continue;
    };
    ASSERT_TRUE(manager.Start(&os));
    EXPECT_EQ(Frame(), (Names{"first", "doomed", "last"}));
    EXPECT_EQ(Frame(), (Names{"first", "last"}));
    EXPECT_EQ(manager.GetTask("doomed"), nullptr);
    EXPECT_EQ(manager.GetUpdateCount(), 3u);
}

TEST_F(TaskManagerTest, ATaskDeletedAfterSuspendIsNotProcessedLater)
{
    Probe keep("keep", 1);
    ASSERT_TRUE(manager.Start(&os));
    Frame();
    auto* gone = new Probe("gone", 2);
    gone->Suspend();
    gone->Resume();
    delete gone;
    EXPECT_EQ(Frame(), (Names{"keep"}));
}

TEST_F(TaskManagerTest, StopCallsDoneInReverseOrderOfConstruction)
{
    Probe a("a", 3), b("b", 1), c("c", 2);
    ASSERT_TRUE(manager.Start(&os));
    Frame();
    log.clear();
    manager.Stop();
    EXPECT_EQ(log, (Names{"done c", "done b", "done a"}));
    EXPECT_FALSE(TaskManager::IsRunning());
}

// A Done that throws leaves the rest of the stop to run; the throw reaches
// the caller once the manager has stopped.
TEST_F(TaskManagerTest, ADoneThatThrowsLetsTheStopRunThrough)
{
    struct Throwing : Probe {
        using Probe::Probe;
        void Done() override
        {
            Probe::Done();
            throw std::runtime_error("done");
        }
    } a("a", 3), b("b", 1);
    ASSERT_TRUE(manager.Start(&os));
    Frame();
    log.clear();
    EXPECT_THROW(manager.Stop(), std::runtime_error);
    EXPECT_EQ(log, (Names{"done b", "done a"}));
    EXPECT_FALSE(TaskManager::IsRunning());
    EXPECT_TRUE(manager.Start(&os));
}

// A manager let go of while it runs stops on its way, every Done called; a
// Done that throws then has no caller to reach, and ends no process.
// A Thread::End inside a Done ends the thread only once the stop is through:
// cut short, the later tasks would never be done and the manager would stay
// running with no frame-end task on its list.
TEST_F(TaskManagerTest, AThreadEndInsideADoneLetsTheStopRunThrough)
{
    struct Ending : Probe {
        using Probe::Probe;
        void Done() override
        {
            Probe::Done();
            throw ThreadExit{7};
        }
    } a("a", 3), b("b", 1);
    struct Throwing : Probe {
        using Probe::Probe;
        void Done() override
        {
            Probe::Done();
            throw std::runtime_error("done");
        }
    } c("c", 2);
    ASSERT_TRUE(manager.Start(&os));
    Frame();
    log.clear();
    try {
        manager.Stop();
        ADD_FAILURE() << "Stop returned";
    } catch (const ThreadExit& exit) {
        EXPECT_EQ(exit.code, 7u);
    } catch (...) {
        ADD_FAILURE() << "another throw took the thread end's place";
    }
    EXPECT_EQ(log, (Names{"done c", "done b", "done a"}));
    EXPECT_FALSE(TaskManager::IsRunning());
}

TEST_F(TaskManagerTest, AManagerDestroyedWhileRunningStopsPastADoneThatThrows)
{
    const auto destroyRunning = [this] {
        struct Throwing : Probe {
            using Probe::Probe;
            void Done() override
            {
                Probe::Done();
                throw std::runtime_error("done");
            }
        };
        auto* running = new TaskManager;
        Task::taskManager = running;
        Throwing a("a", 1), b("b", 2);
        if (!running->Start(&os))
            return 2;
        log.clear();
        delete running;
        Task::taskManager = nullptr;
        return log == Names{"done b", "done a"} ? 0 : 1;
    };
    EXPECT_EXIT(std::exit(destroyRunning()), ::testing::ExitedWithCode(0), "");
}

TEST_F(TaskManagerTest, AFailedInitEndsTheLoop)
{
    struct Failing : Probe {
        Failing() : Probe("failing", 1) {}
        bool Init(OS*) override { return false; }
    } failing;
    ASSERT_TRUE(manager.Start(&os));
    EXPECT_FALSE(manager.Update(0.01f));
}

// A task that throws keeps its place and the rest of the frame is updated;
// the throw reaches the caller of Update once the pass is through, and Main
// stops before it lets the throw on. A throwing Init fails as a false one.
TEST_F(TaskManagerTest, ATaskThatThrowsKeepsItsPlaceAndTheFrameGoesOn)
{
    Probe a("a", 1), b("b", 2), c("c", 3);
    b.onUpdate = [](Probe& self, float) -> Task::UpdateCode {
        if (self.frames.size() == 1)
            throw std::runtime_error("task");
        return Task::Continue;
    };
    ASSERT_TRUE(manager.Start(&os));
    log.clear();
    EXPECT_THROW(manager.Update(0.01f), std::runtime_error);
    EXPECT_EQ(log, (Names{"a", "b", "c"}));
    EXPECT_EQ(Frame(), (Names{"a", "b", "c"}));
    Names order;
    for (Task* t = manager.FirstOnUpdateList(); t; t = manager.NextOnUpdateList(t))
        order.push_back(t->GetName());
    EXPECT_EQ(order, (Names{"a", "b", "c", "Frame End"}));

    b.onUpdate = [](Probe&, float) -> Task::UpdateCode { throw std::runtime_error("task"); };
    EXPECT_THROW(manager.Main(&os), std::runtime_error);
    EXPECT_FALSE(TaskManager::IsRunning());
}

// What ends Main's frame is what reaches its caller, a Done that throws in
// the stop before it notwithstanding: the frame's throw came first, and the
// thread's own end must pass as it is (a kernel thread ends with its code).
TEST_F(TaskManagerTest, MainLetsTheFramesThrowOnPastAThrowingDone)
{
    struct DoneThrows : Probe {
        DoneThrows() : Probe("late", 2) {}
        void Done() override
        {
            Probe::Done();
            throw std::logic_error("done");
        }
    };
    // The thread's end passes at once; another throw lets the pass go on.
    const struct {
        bool threadEnd;
        Names log;
    } cases[] = {
        {false, {"early", "late", "done late", "done early"}},
        {true, {"early", "done late", "done early"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.threadEnd);
        Probe early("early", 1);
        DoneThrows late;
        early.onUpdate = [&c](Probe&, float) -> Task::UpdateCode {
            if (c.threadEnd)
                throw ThreadExit{7};
            throw std::runtime_error("frame");
        };
        log.clear();
        if (c.threadEnd) {
            try {
                manager.Main(&os);
                ADD_FAILURE() << "Main returned";
            } catch (const ThreadExit& exit) {
                EXPECT_EQ(exit.code, 7u);
            } catch (...) {
                ADD_FAILURE() << "another throw took the thread end's place";
            }
        } else {
            EXPECT_THROW(manager.Main(&os), std::runtime_error);
        }
        EXPECT_EQ(log, c.log);
        EXPECT_FALSE(TaskManager::IsRunning());
    }
}

TEST_F(TaskManagerTest, AnInitThatThrowsEndsTheLoopAndReachesTheCaller)
{
    struct Throwing : Probe {
        Throwing() : Probe("throwing", 1) {}
        bool Init(OS*) override { throw std::runtime_error("init"); }
    } throwing;
    ASSERT_TRUE(manager.Start(&os));
    EXPECT_THROW(manager.Update(0.01f), std::runtime_error);
    EXPECT_TRUE(TaskManager::IsShutDown());
    EXPECT_FALSE(manager.Update(0.01f));
}

TEST_F(TaskManagerTest, TheFrameRateLimitSleepsTheRestOfTheTargetTime)
{
    os.GetOptions()->ProcessRaw("-FrameRate=85");
    FakeClock clock;
    clock.stepPerRead = 1000; // every reading of the clock takes 1 ms
    manager.SetClock(clock.Get());
    Probe counter("counter", 1);
    counter.onUpdate = [](Probe& self, float) { return self.frames.size() == 4 ? Task::EndLoop : Task::Continue; };
    EXPECT_EQ(manager.Main(&os), 0);
    ASSERT_EQ(counter.frames.size(), 4u);
    // Target 1 / (85 * 1.08) s = 10.89 ms; 1 ms has passed when it is
    // measured, so 9 ms (truncated) are slept each frame.
    EXPECT_EQ(clock.delays, (std::vector<unsigned long>{9, 9, 9, 9}));
    // Each later frame took the 9 ms slept plus two readings of 1 ms.
    for (std::size_t i = 1; i < counter.frames.size(); ++i)
        EXPECT_NEAR(counter.frames[i], 0.011f, 1e-6f);
}

TEST_F(TaskManagerTest, WithVSyncTheFrameRateIsNotRead)
{
    os.GetOptions()->ProcessRaw("-FrameRate=85 -vSync");
    ASSERT_TRUE(manager.Start(&os));
    EXPECT_EQ(manager.GetFrameRate(), 0);
}

TEST_F(TaskManagerTest, UnusableLockedStepsAreIgnored)
{
    for (const char* text : {"-lockFPS=0", "-lockFPS=-5", "-lockFPS", "-lockFPS=x"}) {
        TaskManager other;
        Task::taskManager = &other;
        OS host("Test", "");
        host.GetOptions()->ProcessRaw(text);
        ASSERT_TRUE(other.Start(&host));
        EXPECT_EQ(other.GetFrameStep(), 0.0f) << text;
        EXPECT_FALSE(Time::frameLock) << text;
        other.Stop();
    }
    Task::taskManager = &manager;
}

// The frame lock it switches on counts every frame at one step.
TEST_F(TaskManagerTest, LockedStepsGiveEveryFrameTheSameTime)
{
    os.GetOptions()->ProcessRaw("-lockFPS=50");
    FakeClock clock;
    clock.stepPerRead = 123457; // the real time is never 20 ms a frame
    manager.SetClock(clock.Get());
    Probe counter("counter", 1);
    counter.onUpdate = [](Probe& self, float) { return self.frames.size() == 3 ? Task::EndLoop : Task::Continue; };
    EXPECT_EQ(manager.Main(&os), 0);
    EXPECT_EQ(counter.frames, (std::vector<float>{0.02f, 0.02f, 0.02f}));
    EXPECT_EQ(Time::frameLockCount, 3u);
}

namespace {

// Records where the sound server is looked for, loading nothing.
struct RecordingLibrary : DynamicLibrary {
    std::vector<std::string>* opened;
    explicit RecordingLibrary(std::vector<std::string>* opened) : opened(opened) {}
    bool Open(const char* folder, const char* name) override
    {
        opened->push_back(std::string(folder) + "|" + name);
        return false;
    }
};

struct RecordingOS : OS {
    std::vector<std::string> opened;
    RecordingOS() : OS("Test", "") {}
    DynamicLibrary* CreateDynamicLibrary() override { return new RecordingLibrary(&opened); }
};

} // namespace

TEST_F(TaskManagerTest, TheSoundServerIsLookedForInTheProgramFolderOnly)
{
    struct Case {
        const char* options;
        bool existingTask;
        bool loads;
    } cases[] = {
        {"-Orvane=on", false, true},
        {"-Orvane=Off", false, false},
        {"", false, false},
        {"-Orvane=On", true, false},
    };
    for (const Case& c : cases) {
        TaskManager other;
        Task::taskManager = &other;
        RecordingOS host;
        host.GetOptions()->ProcessRaw(c.options);
        {
            Task existing(c.existingTask ? TaskManager::kSoundServerTask : "other", 1);
            ASSERT_TRUE(other.Start(&host));
            other.Stop();
        }
        if (c.loads) {
            ASSERT_EQ(host.opened.size(), 1u) << c.options;
            EXPECT_EQ(host.opened[0], host::programFolder() + "|Orvane.so");
            EXPECT_EQ(host.opened[0][0], '/');
        } else {
            EXPECT_TRUE(host.opened.empty()) << c.options;
        }
    }
    Task::taskManager = &manager;
}

// The painting program never opens an engine window: making, closing and
// destroying one, and the pointer's count, must not load the window system.
TEST(WindowSystem, IsNotLoadedUntilAWindowOpens)
{
    OS host("Test", "");
    Window* window = host.CreateNewWindow();
    EXPECT_FALSE(window->Move(Rect(0, 0, 10, 10)));
    EXPECT_TRUE(window->HandleMessages());
    window->Close();
    delete window;
    EXPECT_EQ(MousePointer::Hide(), -1);
    EXPECT_EQ(MousePointer::Show(), 0);
    EXPECT_EQ(sdl::IfLoaded(), nullptr);
}
