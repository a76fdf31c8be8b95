// Timed events: firing in due order, equal times newest first,
// periodic events, removal (also of itself while firing), ids, and events
// that throw or end their thread.
#include "Qor/Tarvik/jobs/Events.h"
#include "Qor/Tarvik/threads/Thread.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <stdexcept>
#include <vector>

using namespace Qor;

namespace {

std::vector<int>* fired = nullptr;

// Records its tag; answers `finish`, and moves on by its period.
class Tagged : public Events::Event {
public:
    Tagged(int tag, std::uint64_t time, std::uint32_t period = 0, bool finish = true, int* alive = nullptr)
        : Event(time, period), tag(tag), finish(finish), alive(alive)
    {
        if (alive)
            ++*alive;
    }
    ~Tagged() override
    {
        if (alive)
            --*alive;
    }
    bool Update() override
    {
        fired->push_back(tag);
        UpdateNext();
        return finish;
    }

private:
    int tag;
    bool finish;
    int* alive;
};

class EventsTest : public ::testing::Test {
protected:
    void SetUp() override { fired = &log; }
    void TearDown() override { fired = nullptr; }
    std::vector<int> log;
};

} // namespace

TEST_F(EventsTest, FireInDueOrderAndEqualTimesNewestFirst)
{
    Events events;
    events.Add(new Tagged(3, 300));
    events.Add(new Tagged(1, 100));
    events.Add(new Tagged(21, 200));
    events.Add(new Tagged(22, 200));
    events.Add(new Tagged(23, 200));
    events.Update(99);
    EXPECT_TRUE(log.empty());
    events.Update(100);
    EXPECT_EQ(log, (std::vector<int>{1}));
    events.Update(1000);
    EXPECT_EQ(log, (std::vector<int>{1, 23, 22, 21, 3}));
    EXPECT_EQ(events.Count(), 0u);

    // A periodic event that stays scheduled goes back in front of the
    // events already waiting for its new time.
    events.Add(new Tagged(4, 2000));
    events.Add(new Tagged(5, 1990, 10, false));
    events.Update(1990);
    events.Update(2000);
    EXPECT_EQ(log, (std::vector<int>{1, 23, 22, 21, 3, 5, 5, 4}));
}

TEST_F(EventsTest, TimesBeyondThirtyTwoBitsKeepTheirOrder)
{
    Events events;
    const std::uint64_t late = 0x100000010ull;
    events.Add(new Tagged(2, late));
    events.Add(new Tagged(1, 0xFFFFFFF0ull));
    events.Update(0xFFFFFFFFull);
    EXPECT_EQ(log, (std::vector<int>{1}));
    events.Update(late);
    EXPECT_EQ(log, (std::vector<int>{1, 2}));
}

TEST_F(EventsTest, APeriodicEventFiresOncePerUpdateAndStaysScheduled)
{
    Events events;
    events.Add(new Tagged(7, 10, 10, false));
    events.Update(100); // due at 10; next at 20, still due, but only after this pass
    EXPECT_EQ(log.size(), 1u);
    events.Update(100);
    EXPECT_EQ(log.size(), 2u);
    EXPECT_EQ(events.Count(), 1u);
}

TEST_F(EventsTest, FinishedEventsAreFreedOnlyWithAutoDelete)
{
    int alive = 0;
    {
        Events events(true);
        events.Add(new Tagged(1, 5, 0, true, &alive));
        events.Update(5);
        EXPECT_EQ(alive, 0);
    }
    Tagged* kept = new Tagged(2, 5, 0, true, &alive);
    {
        Events events(false);
        events.Add(kept);
        events.Update(5);
        EXPECT_EQ(events.Count(), 0u);
        EXPECT_EQ(alive, 1);
    }
    delete kept;
    EXPECT_EQ(alive, 0);
}

TEST_F(EventsTest, RemoveById)
{
    int alive = 0;
    Events events;
    auto* e = new Tagged(1, 50, 0, true, &alive);
    events.GenerateId(e);
    events.Add(e);
    EXPECT_EQ(e->GetId(), 1u);
    EXPECT_FALSE(events.Remove(99u));
    EXPECT_TRUE(events.Remove(1u));
    EXPECT_EQ(alive, 1); // freed at the next update
    events.Update(100);
    EXPECT_EQ(alive, 0);
    EXPECT_TRUE(log.empty());
}

TEST_F(EventsTest, AnEventThatRemovesItselfWhileFiringIsLeftAlone)
{
    struct SelfRemoving : Events::Event {
        Events* owner = nullptr;
        bool Update() override
        {
            fired->push_back(0);
            owner->Remove(this);
            return false;
        }
    };
    Events events;
    auto* e = new SelfRemoving;
    e->owner = &events;
    events.Add(e);
    events.Add(new Tagged(1, 0));
    events.Update(0);
    EXPECT_EQ(log, (std::vector<int>{1, 0}));
    EXPECT_EQ(events.Count(), 0u);
    delete e;
}

// An event that throws is dropped; the pass goes on, a periodic event of the
// same pass is scheduled again, and the throw reaches the caller once.
TEST_F(EventsTest, AnEventThatThrowsIsDroppedAndThePassGoesOn)
{
    struct Throwing : Events::Event {
        int* alive;
        explicit Throwing(int* alive) : Event(10), alive(alive) { ++*alive; }
        ~Throwing() override { --*alive; }
        bool Update() override
        {
            fired->push_back(0);
            throw std::runtime_error("event");
        }
    };
    int alive = 0;
    Events events;
    events.Add(new Tagged(2, 20));
    events.Add(new Tagged(1, 10, 10, false));
    events.Add(new Throwing(&alive));
    EXPECT_THROW(events.Update(20), std::runtime_error);
    EXPECT_EQ(log, (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(alive, 0);
    EXPECT_EQ(events.Count(), 1u);
    for (int pass = 0; pass < 5; ++pass)
        EXPECT_NO_THROW(events.Update(100));
    EXPECT_EQ(log, (std::vector<int>{0, 1, 2, 1, 1, 1, 1, 1}));
}

// An event whose Update ends its thread is not freed while the end passes
// on, as a job whose Process ends its thread is handed back: out of the
// schedule, it is freed by the events' next pass (or with them), and the
// thread ends with its code, the pass left where the end came.
TEST_F(EventsTest, AnEventThatEndsItsThreadIsFreedByTheNextPass)
{
    struct Ending : Events::Event {
        int* alive;
        explicit Ending(int* alive) : Event(10), alive(alive) { ++*alive; }
        ~Ending() override { --*alive; }
        bool Update() override { Thread::End(7); return true; }
    };
    struct Pass {
        Events* events;
        int* alive;
        int aliveAtEnd = -1;
        bool returned = false;
    };
    int alive = 0;
    Events events;
    events.Add(new Tagged(1, 20));
    events.Add(new Ending(&alive));
    Pass pass{&events, &alive};
    Thread thread(
        [](void* p) -> unsigned {
            auto* s = static_cast<Pass*>(p);
            struct Seen {
                Pass* s;
                ~Seen() { s->aliveAtEnd = *s->alive; }
            } seen{s};
            s->events->Update(20);
            s->returned = true;
            return 1;
        },
        &pass, true);
    ASSERT_TRUE(thread.Lock(5000));
    EXPECT_EQ(thread.Terminate(), 7u);
    EXPECT_FALSE(pass.returned);
    EXPECT_EQ(pass.aliveAtEnd, 1);
    EXPECT_EQ(alive, 1);
    EXPECT_EQ(events.Count(), 1u);
    events.Update(20);
    EXPECT_EQ(alive, 0);
    EXPECT_EQ(log, (std::vector<int>{1}));
}
