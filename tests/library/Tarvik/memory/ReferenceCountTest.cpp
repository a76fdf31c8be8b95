// Reference counts, the handles that hold them, and shared memory.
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
    int ready[2], go[2];
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(go), 0);

    Qor::SharedMemory creator(name.c_str(), 4096);
    ASSERT_TRUE(creator.ProcessAttach());
    std::strcpy(static_cast<char*>(creator.Data()), created);
    const pid_t holder = testing_support::startInChild([&] {
        Qor::SharedMemory block(name.c_str(), 4096);
        if (!block.ProcessAttach() || std::strcmp(static_cast<const char*>(block.Data()), created) != 0)
            return 1;
        std::strcpy(static_cast<char*>(block.Data()), kept);
        char signal = 'r';
        if (::write(ready[1], &signal, 1) != 1 || ::read(go[0], &signal, 1) != 1)
            return 2;
        return block.ProcessDetach() ? 0 : 3;
    });
    // Only the holder writes to `ready` and reads from `go`: a holder that
    // stops early then ends the read below instead of leaving it waiting.
    ::close(ready[1]);
    ::close(go[0]);
    char signal = 0;
    ASSERT_EQ(::read(ready[0], &signal, 1), 1) << "the holder stopped before it held the block";
    EXPECT_TRUE(creator.ProcessDetach());

    const int reader = testing_support::runInChild([&] {
        Qor::SharedMemory block(name.c_str(), 4096);
        if (!block.ProcessAttach())
            return 1;
        return std::strcmp(static_cast<const char*>(block.Data()), kept) == 0 ? 0 : 2;
    });
    EXPECT_EQ(reader, 0) << "a process that attached after the creator let go did not get the holder's bytes";

    EXPECT_EQ(::write(go[1], &signal, 1), 1);
    EXPECT_EQ(testing_support::waitForChild(holder), 0);
    errno = 0;
    EXPECT_EQ(::shm_open(("/" + name).c_str(), O_RDONLY, 0), -1);
    EXPECT_EQ(errno, ENOENT) << "the name outlived the last process that held it";
    for (int fd : {ready[0], go[1]})
        ::close(fd);
}
