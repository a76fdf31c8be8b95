// Load and unload of the library: the entry routine's answers, the section
// init list and the kernel exit list, and the shared library itself loaded,
// made to read files and unloaded twice in one process, its exit list run
// at unload.
#include "Qor/Tarvik/plugins/LibraryLoad.h"

#include "FileBytes.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <filesystem>
#include <fstream>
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

int unloadCalls = 0;
void AtUnload() { ++unloadCalls; }

// Whether any mapping of the file at `path` is in this process.
bool Mapped(const std::string& path)
{
    std::error_code error;
    const std::string real = std::filesystem::canonical(path, error).string();
    std::ifstream maps("/proc/self/maps");
    for (std::string line; std::getline(maps, line);)
        if (line.size() >= real.size() && line.compare(line.size() - real.size(), real.size(), real) == 0)
            return true;
    return false;
}

// Each round loads the library, reads files through its exported calls (the
// content root's settings and an asset search) and unloads it again. The
// normal build really unloads it: no mapping of it is left, its exit list
// ran, and the next load finds its lists empty. The sanitizer builds link
// it to stay loaded after dlclose (their leak check must still see the
// library's process-long state at exit), so there the same rounds show
// that it stays mapped and keeps what the first round found.
TEST(LibraryLoad, TheSharedLibraryUnloadsAfterReadingFilesAndLoadsAfresh)
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    constexpr bool unloads = false;
#else
    constexpr bool unloads = true;
#endif
    testing_support::TempFolder root;
    ASSERT_TRUE(testing_support::writeFile(root / "items/one/config.txt",
                                           "kuid <kuid:1:100>\r\nusername \"one\"\r\nkind \"traincar\"\r\n"));
    ASSERT_TRUE(testing_support::writeFile(root / "items/two/config.txt",
                                           "kuid <kuid:1:200>\r\nusername \"two\"\r\nkind \"traincar\"\r\n"));
    const std::string path = std::string(DAPPLEX_BIN_DIR) + "/libdapplex.so";
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        void* library = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        ASSERT_TRUE(library) << ::dlerror();
        auto init = reinterpret_cast<void (*)()>(::dlsym(library, "InitMKB"));
        auto setRoot = reinterpret_cast<void (*)(const char*)>(::dlsym(library, "MKB_SetBrantelBuildPath"));
        auto search = reinterpret_cast<void (*)(const char*, const char*)>(::dlsym(library, "SearchFolderAssets"));
        auto countAssets = reinterpret_cast<int (*)()>(::dlsym(library, "CountAssets"));
        auto add = reinterpret_cast<bool (*)(Qor::InitFunction)>(::dlsym(library, "_ZN3Qor15AddExitFunctionEPFvvE"));
        auto count = reinterpret_cast<unsigned (*)()>(::dlsym(library, "_ZN3Qor13ExitListCountEv"));
        ASSERT_TRUE(init && setRoot && search && countAssets && add && count);
        init();
        // The library's own lists start empty at every load that is a
        // load of its own.
        EXPECT_EQ(count(), unloads || round == 0 ? 0u : 1u);
        EXPECT_EQ(countAssets(), unloads || round == 0 ? 0 : 2);
        setRoot(root.path().c_str());
        search(root.path().c_str(), "items");
        EXPECT_EQ(countAssets(), 2);
        if (round == 0 || unloads) {
            ASSERT_TRUE(add(&AtUnload));
        }
        unloadCalls = 0;
        ASSERT_EQ(::dlclose(library), 0);
        void* still = ::dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
        EXPECT_EQ(still != nullptr, !unloads) << "still loaded";
        if (still)
            ::dlclose(still);
        EXPECT_EQ(Mapped(path), !unloads);
        EXPECT_EQ(unloadCalls, unloads ? 1 : 0);
    }
}

} // namespace
