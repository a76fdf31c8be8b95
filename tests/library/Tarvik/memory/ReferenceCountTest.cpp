// Reference counts, the handles that hold them, and shared memory: one name
// between processes, processes attaching one new name at once, an object its
// creator left empty, an attach that meets another object of the name while
// it waits, and a block that a forked child inherited.
#include "Qor/Tarvik/memory/CountedHandle.h"
#include "Qor/Tarvik/memory/ReferenceCount.h"
#include "Qor/Tarvik/memory/SharedMemory.h"

#include "ChildProcess.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <utility>
#include <vector>
#include <sys/file.h>
#include <sys/mman.h>
#include <unistd.h>

namespace {

struct Counted : Qor::ReferenceCount {
    explicit Counted(bool* gone) : gone(gone) {}
    ~Counted() override { *gone = true; }
    bool* gone;
};

struct CountedRef : Qor::CountedHandle<CountedRef, Counted> {
    CountedRef() = default;
    Counted* get() const { return held; }
};

// Attaches a block of 4096 bytes of `name` in a child process: 0 when it
// holds the text `expected`, 1 when the attach fails, 2 when it holds
// something else.
int attachInChild(const std::string& name, const char* expected)
{
    return testing_support::runInChild([&] {
        Qor::SharedMemory block(name.c_str(), 4096);
        if (!block.ProcessAttach())
            return 1;
        return std::strcmp(static_cast<const char*>(block.Data()), expected) == 0 ? 0 : 2;
    });
}

} // namespace

TEST(ReferenceCount, TheLastReleaseDestroysTheObject)
{
    bool gone = false;
    auto* object = new Counted(&gone);
    EXPECT_EQ(object->RefCount(), 1);
    object->AddRef();
    EXPECT_FALSE(object->Release());
    EXPECT_FALSE(gone);
    EXPECT_TRUE(object->Release());
    EXPECT_TRUE(gone);
}

// Every way a handle takes, shares or lets go of its reference, a handle
// assigned to itself included, leaves the count at the handles that hold it.
TEST(CountedHandle, EachHandleHoldsOneReference)
{
    bool gone = false;
    bool otherGone = false;
    {
        CountedRef a = CountedRef::Adopt(new Counted(&gone));
        Counted* object = a.get();
        CountedRef& self = a;  // the only reference, assigned to itself
        a = self;
        a = std::move(self);
        EXPECT_FALSE(gone);
        EXPECT_EQ(a.get(), object);
        EXPECT_EQ(object->RefCount(), 1);
        CountedRef b = a;
        EXPECT_EQ(object->RefCount(), 2);

        CountedRef c = std::move(b);
        EXPECT_EQ(b.get(), nullptr);
        EXPECT_EQ(object->RefCount(), 2);
        CountedRef other = CountedRef::Adopt(new Counted(&otherGone));
        c = other;  // lets the first object go: one reference is left, a's
        EXPECT_EQ(object->RefCount(), 1);
        other = CountedRef();
        EXPECT_FALSE(otherGone);

        Counted* detached = a.Detach();
        EXPECT_EQ(a.get(), nullptr);
        EXPECT_EQ(detached->RefCount(), 1);
        a = CountedRef::Adopt(detached);
        EXPECT_FALSE(gone);
    }
    EXPECT_TRUE(gone);
    EXPECT_TRUE(otherGone);
}

TEST(SharedMemory, TwoAttachmentsOfOneNameShareTheirBytes)
{
    const std::string name = "Qor\\test/" + std::to_string(::getpid());
    Qor::SharedMemory first(name.c_str(), 4096);
    Qor::SharedMemory second(name.c_str(), 4096);
    EXPECT_EQ(first.Data(), nullptr);
    ASSERT_TRUE(first.ProcessAttach());
    ASSERT_TRUE(second.ProcessAttach());
    std::memcpy(first.Data(), "shared", 7);
    EXPECT_STREQ(static_cast<const char*>(second.Data()), "shared");
    EXPECT_TRUE(second.ProcessDetach());
    EXPECT_TRUE(first.ProcessDetach());
    EXPECT_EQ(first.Data(), nullptr);

    Qor::SharedMemory empty("", 16);
    EXPECT_FALSE(empty.ProcessAttach());
}

// The creator detaches first, while another process still holds the block:
// a third process that attaches then gets the holder's bytes, and the name
// goes with the last process that lets go.
TEST(SharedMemory, ANamedBlockLastsWhileAnyProcessHoldsIt)
{
    const std::string name = "QorSharedHeld" + std::to_string(::getpid());
    const char* const created = "written by the creator";
    const char* const kept = "kept by a holder";
    testing_support::StartGate gate;
    ASSERT_TRUE(gate.made());

    Qor::SharedMemory creator(name.c_str(), 4096);
    ASSERT_TRUE(creator.ProcessAttach());
    std::strcpy(static_cast<char*>(creator.Data()), created);
    const pid_t holder = testing_support::startInChild([&] {
        Qor::SharedMemory block(name.c_str(), 4096);
        if (!block.ProcessAttach() || std::strcmp(static_cast<const char*>(block.Data()), created) != 0)
            return 1;
        std::strcpy(static_cast<char*>(block.Data()), kept);
        if (!gate.ready() || !gate.waitForStart())
            return 2;
        return block.ProcessDetach() ? 0 : 3;
    });
    ASSERT_TRUE(gate.waitForReady(1)) << "the holder stopped before it held the block";
    EXPECT_TRUE(creator.ProcessDetach());

    EXPECT_EQ(attachInChild(name, kept), 0)
        << "a process that attached after the creator let go did not get the holder's bytes";

    EXPECT_TRUE(gate.start(1));
    EXPECT_EQ(testing_support::waitForChild(holder), 0);
    errno = 0;
    EXPECT_EQ(::shm_open(("/" + name).c_str(), O_RDONLY, 0), -1);
    EXPECT_EQ(errno, ENOENT) << "the name outlived the last process that held it";
}

// Processes that attach one new name at the same moment all attach, and all
// to one block: none finds it before it has its size, and none removes the
// name of the block that another has just made. Each round takes a new name;
// the processes live through all rounds.
TEST(SharedMemory, ProcessesAttachingOneNewNameAtOnceShareOneBlock)
{
    constexpr int kProcesses = 4;
    constexpr int kRounds = 2000;
    const std::string base = "QorSharedRace" + std::to_string(::getpid()) + "_";
    enum Step : char { Attach, Check };
    enum Outcome : char { Attached, Failed, Shared, Apart };
    int steps[kProcesses][2], outcomes[2];
    for (auto& pipe : steps)
        ASSERT_EQ(::pipe(pipe), 0);
    ASSERT_EQ(::pipe(outcomes), 0);
    std::vector<pid_t> children;
    for (int p = 0; p < kProcesses; ++p)
        children.push_back(testing_support::startInChild([&, p] {
            ::close(outcomes[0]);
            for (auto& pipe : steps)
                ::close(pipe[1]);
            for (int round = 0; round < kRounds; ++round) {
                char step;
                if (::read(steps[p][0], &step, 1) != 1 || step != Attach)
                    return 1;
                Qor::SharedMemory block((base + std::to_string(round)).c_str(), 4096);
                const bool attached = block.ProcessAttach();
                if (attached)
                    __atomic_fetch_add(static_cast<int*>(block.Data()), 1, __ATOMIC_SEQ_CST);
                char outcome = attached ? Attached : Failed;
                if (::write(outcomes[1], &outcome, 1) != 1)
                    return 2;
                // Once every process has attached: all count in one block.
                if (::read(steps[p][0], &step, 1) != 1 || step != Check)
                    return 3;
                outcome = attached && __atomic_load_n(static_cast<int*>(block.Data()), __ATOMIC_SEQ_CST) != kProcesses
                              ? Apart
                              : Shared;
                block.ProcessDetach();
                if (::write(outcomes[1], &outcome, 1) != 1)
                    return 4;
            }
            return 0;
        }));
    ::close(outcomes[1]);
    for (auto& pipe : steps)
        ::close(pipe[0]);
    int counts[4] = {};
    for (int round = 0; round < kRounds; ++round)
        for (const Step step : {Attach, Check}) {
            for (auto& pipe : steps)
                ASSERT_EQ(::write(pipe[1], &step, 1), 1);
            for (int p = 0; p < kProcesses; ++p) {
                char outcome = -1;
                ASSERT_EQ(::read(outcomes[0], &outcome, 1), 1) << "a process stopped in round " << round;
                ASSERT_TRUE(outcome >= Attached && outcome <= Apart);
                ++counts[int(outcome)];
            }
        }
    for (auto& pipe : steps)
        ::close(pipe[1]);
    ::close(outcomes[0]);
    for (const pid_t child : children)
        EXPECT_EQ(testing_support::waitForChild(child), 0);
    EXPECT_EQ(counts[Failed], 0) << "failed attaches of " << kRounds * kProcesses;
    EXPECT_EQ(counts[Apart], 0) << "attaches to a block of their own, of " << kRounds * kProcesses;
    int left = 0;
    for (int round = 0; round < kRounds; ++round) {
        const int fd = ::shm_open(("/" + base + std::to_string(round)).c_str(), O_RDONLY, 0);
        left += fd >= 0;
        if (fd >= 0) {
            ::shm_unlink(("/" + base + std::to_string(round)).c_str());
            ::close(fd);
        }
    }
    EXPECT_EQ(left, 0) << "names that outlived every process that held them";
}

// An object left empty by a creator that died before it gave it its size:
// an attach looks at it for a while, then answers false and removes it, and
// the next attach makes the block anew.
TEST(SharedMemory, AnObjectItsCreatorLeftEmptyGoesAfterAWait)
{
    const std::string name = "QorSharedEmpty" + std::to_string(::getpid());
    const int left = ::shm_open(("/" + name).c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
    ASSERT_GE(left, 0);
    ::close(left);
    Qor::SharedMemory block(name.c_str(), 4096);
    EXPECT_FALSE(block.ProcessAttach());
    ASSERT_TRUE(block.ProcessAttach());
    std::memcpy(block.Data(), "made anew", 10);
    EXPECT_TRUE(block.ProcessDetach());
}

// An attach that has waited on an object left empty by a dead creator, when
// that object gives way to one whose creator is still making it, waits for
// the new creator afresh and attaches to its block. The new object stands in
// for the old in one step (a rename in the objects' folder): the name is
// never missing, so the attach can only find one object or the other. The
// new creator gives the size after the first object's wait would have ended.
TEST(SharedMemory, AnAttachWaitsAfreshForANewObjectOfTheName)
{
    using namespace std::chrono;
    const std::string name = "QorSharedRemade" + std::to_string(::getpid());
    const std::string made = name + "_new";
    const int left = ::shm_open(("/" + name).c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
    ASSERT_GE(left, 0);
    ::close(left);
    const auto start = steady_clock::now();
    const pid_t attacher = testing_support::startInChild([&] {
        Qor::SharedMemory block(name.c_str(), 4096);
        if (!block.ProcessAttach())
            return 1;
        std::strcpy(static_cast<char*>(block.Data()), "attached");
        return 0;
    });
    ASSERT_GE(attacher, 0);
    // The new creator locks its object as a holder before the object takes
    // the name, and gives it its size only later.
    const int creator = ::shm_open(("/" + made).c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
    ASSERT_GE(creator, 0);
    ASSERT_EQ(::flock(creator, LOCK_SH), 0);
    std::this_thread::sleep_until(start + milliseconds(500));
    ASSERT_EQ(::rename(("/dev/shm/" + made).c_str(), ("/dev/shm/" + name).c_str()), 0);
    std::this_thread::sleep_until(start + milliseconds(1200));
    ASSERT_EQ(::ftruncate(creator, 4096), 0);
    EXPECT_EQ(testing_support::waitForChild(attacher, 5), 0) << "1: the attach failed";
    void* view = ::mmap(nullptr, 4096, PROT_READ | PROT_WRITE, MAP_SHARED, creator, 0);
    ASSERT_NE(view, MAP_FAILED);
    EXPECT_STREQ(static_cast<const char*>(view), "attached") << "the attach did not share the new creator's block";
    ::munmap(view, 4096);
    ::shm_unlink(("/" + name).c_str());
    ::close(creator);
}

// A child forked while its parent holds a block inherits the mapping; its
// detach lets go of it without removing the name while the parent still
// holds the block, so that a process that attaches later shares the
// parent's bytes. The parent's detach then removes the name.
TEST(SharedMemory, AChildsDetachOfAnInheritedBlockLeavesItToItsParent)
{
    const std::string name = "QorSharedForked" + std::to_string(::getpid());
    const char* const written = "written by the parent";
    Qor::SharedMemory parent(name.c_str(), 4096);
    ASSERT_TRUE(parent.ProcessAttach());
    std::strcpy(static_cast<char*>(parent.Data()), written);
    EXPECT_EQ(testing_support::runInChild([&] { return parent.ProcessDetach() ? 0 : 1; }), 0);

    EXPECT_EQ(attachInChild(name, written), 0)
        << "a process that attached after the child let go did not get the parent's bytes";
    EXPECT_TRUE(parent.ProcessDetach());
    errno = 0;
    EXPECT_EQ(::shm_open(("/" + name).c_str(), O_RDONLY, 0), -1);
    EXPECT_EQ(errno, ENOENT) << "the name outlived the last process that held it";
}
