// Load and unload of the library: the entry routine's answers, the section
// init list and the kernel exit list, and the shared library itself loaded,
// used and unloaded twice in one process, its exit list run at unload.
#include "Qor/Tarvik/plugins/LibraryLoad.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <string>
#include <vector>

namespace {

std::vector<int> calls;
void First() { calls.push_back(1); }
void Second() { calls.push_back(2); }
void Third() { calls.push_back(3); }

TEST(LibraryLoad, TheEntryAnswersTheFourNotificationsOnly)
{
    for (unsigned reason = 0; reason <= 3; ++reason)
        EXPECT_TRUE(Qor::LibraryEntry(reason)) << reason;
    EXPECT_FALSE(Qor::LibraryEntry(4));
    EXPECT_FALSE(Qor::LibraryEntry(0xFFFFFFFFu));
}

TEST(LibraryLoad, TheInitListCallsItsEntriesInOrderAndSkipsNulls)
{
    calls.clear();
    Qor::RunInitList(nullptr, nullptr);
    const Qor::InitFunction none[1] = {nullptr};
    Qor::RunInitList(none, none);
    Qor::RunInitList(none, none + 1);
    EXPECT_TRUE(calls.empty());
    const Qor::InitFunction list[] = {&Second, nullptr, &First, &Third};
    Qor::RunInitList(list, list + 4);
    EXPECT_EQ(calls, (std::vector<int>{2, 1, 3}));
}

TEST(LibraryLoad, TheExitListRunsLastRegisteredFirstAndKeepsItsCapacity)
{
    Qor::RunExitList();
    calls.clear();
    Qor::RunExitList();
    EXPECT_TRUE(calls.empty());
    ASSERT_TRUE(Qor::AddExitFunction(&First));
    ASSERT_TRUE(Qor::AddExitFunction(&Second));
    ASSERT_TRUE(Qor::AddExitFunction(&Third));
    EXPECT_FALSE(Qor::AddExitFunction(nullptr));
    Qor::RunExitList();
    EXPECT_EQ(calls, (std::vector<int>{3, 2, 1}));
    EXPECT_EQ(Qor::ExitListCount(), 0u);

    for (unsigned i = 0; i < Qor::ExitListCapacity; ++i)
        ASSERT_TRUE(Qor::AddExitFunction(&First));
    EXPECT_FALSE(Qor::AddExitFunction(&Second));
    calls.clear();
    Qor::RunExitList();
    EXPECT_EQ(calls.size(), std::size_t(Qor::ExitListCapacity));
}

// Left out of the sanitizer builds, which keep libdapplex.so loaded after
// dlclose.
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
int unloadCalls = 0;
void AtUnload() { ++unloadCalls; }

TEST(LibraryLoad, TheSharedLibraryLoadsAndUnloadsTwiceRunningItsExitList)
{
    const std::string path = std::string(DAPPLEX_BIN_DIR) + "/libdapplex.so";
    for (int round = 0; round < 2; ++round) {
        void* library = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        ASSERT_TRUE(library) << ::dlerror();
        auto init = reinterpret_cast<void (*)()>(::dlsym(library, "InitMKB"));
        auto add = reinterpret_cast<bool (*)(Qor::InitFunction)>(::dlsym(library, "_ZN3Qor15AddExitFunctionEPFvvE"));
        auto count = reinterpret_cast<unsigned (*)()>(::dlsym(library, "_ZN3Qor13ExitListCountEv"));
        ASSERT_TRUE(init && add && count);
        init();
        // The library's own lists start empty at every load.
        EXPECT_EQ(count(), 0u);
        ASSERT_TRUE(add(&AtUnload));
        unloadCalls = 0;
        ASSERT_EQ(::dlclose(library), 0);
        EXPECT_EQ(::dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD), nullptr) << "still loaded";
        EXPECT_EQ(unloadCalls, 1);
    }
}
#endif

} // namespace
