// Reference counts and shared memory.
#include "Qor/Tarvik/memory/ReferenceCount.h"
#include "Qor/Tarvik/memory/SharedMemory.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <unistd.h>

namespace {

struct Counted : Qor::ReferenceCount {
    explicit Counted(bool* gone) : gone(gone) {}
    ~Counted() override { *gone = true; }
    bool* gone;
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
