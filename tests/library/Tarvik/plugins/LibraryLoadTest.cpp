// Load and unload of the library: the entry routine's answers, the section
// init list and the kernel exit list, and the shared library itself loaded,
// made to read files and unloaded twice in one process, its exit list run
// at unload.
#include "Qor/Tarvik/plugins/LibraryLoad.h"

#include "ChildProcess.h"
#include "FileBytes.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <csignal>
#include <dlfcn.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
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

// Whether dlclose really unloads the shared library: the sanitizer builds
// link it to stay loaded.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool unloads = false;
#else
constexpr bool unloads = true;
#endif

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

// A thread that runs `work` and then waits, still alive, until it is let go.
class WaitingThread {
public:
    explicit WaitingThread(std::function<void()> work)
        : thread_([this, work = std::move(work)] {
              work();
              std::unique_lock<std::mutex> hold(lock_);
              worked_ = true;
              changed_.notify_all();
              changed_.wait(hold, [this] { return released_; });
          })
    {
        std::unique_lock<std::mutex> hold(lock_);
        changed_.wait(hold, [this] { return worked_; });
    }
    ~WaitingThread() { Release(); }
    // Lets the thread end and waits for its end.
    void Release()
    {
        {
            std::lock_guard<std::mutex> hold(lock_);
            released_ = true;
        }
        changed_.notify_all();
        if (thread_.joinable())
            thread_.join();
    }

private:
    std::mutex lock_;
    std::condition_variable changed_;
    bool worked_ = false;
    bool released_ = false;
    std::thread thread_;
};

// Each round loads the library, reads files through its exported calls (the
// content root's settings and an asset search), writes files through them
// on this thread (the local user and a new KUID in the settings, a tag of an
// asset's tag file, a tag container of its own) and on a thread that is
// still alive at the unload (a tag of another asset's tag file), and
// unloads it again. The normal build really unloads it: no mapping of it is
// left, its exit list ran, the thread ends after it without a fault, and the
// next load finds its lists empty and no local user. The sanitizer builds
// link it to stay loaded after dlclose (their leak check must still see the
// library's process-long state at exit), so there the same rounds show
// that it stays mapped and keeps what the first round found.
TEST(LibraryLoad, TheSharedLibraryUnloadsAfterReadingAndWritingFilesAndLoadsAfresh)
{
    testing_support::TempFolder root;
    ASSERT_TRUE(testing_support::writeFile(root / "items/one/config.txt",
                                           "kuid <kuid:1:100>\r\nusername \"one\"\r\nkind \"traincar\"\r\n"));
    ASSERT_TRUE(testing_support::writeFile(root / "items/two/config.txt",
                                           "kuid <kuid:1:200>\r\nusername \"two\"\r\nkind \"traincar\"\r\n"));
    ASSERT_TRUE(std::filesystem::create_directories(root / "settings"));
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
        auto myUser = reinterpret_cast<int (*)()>(::dlsym(library, "GetMyKUID"));
        auto setMyUser = reinterpret_cast<void (*)(int)>(::dlsym(library, "SetMyKUID"));
        auto newKUID = reinterpret_cast<int (*)()>(::dlsym(library, "GetNewUniqueKUID"));
        auto setConfig = reinterpret_cast<void (*)(const char*, const char*, const char*)>(::dlsym(library, "SetConfigValue"));
        auto create = reinterpret_cast<void* (*)()>(::dlsym(library, "TDB_CreateTagContainer"));
        auto setText = reinterpret_cast<void (*)(void*, const char*, const char*)>(::dlsym(library, "TDB_SetNamedTagAsString"));
        auto write = reinterpret_cast<bool (*)(void*, const char*)>(::dlsym(library, "TDB_WriteTagContainer"));
        auto close = reinterpret_cast<void (*)(void*)>(::dlsym(library, "TDB_CloseTagContainer"));
        ASSERT_TRUE(init && setRoot && search && countAssets && add && count);
        ASSERT_TRUE(myUser && setMyUser && newKUID && setConfig && create && setText && write && close);
        init();
        // The library's own lists start empty at every load that is a
        // load of its own, and no content root gives it a local user.
        EXPECT_EQ(count(), unloads || round == 0 ? 0u : 1u);
        EXPECT_EQ(countAssets(), unloads || round == 0 ? 0 : 2);
        EXPECT_EQ(myUser(), unloads || round == 0 ? -1 : 321);
        setRoot(root.path().c_str());
        search(root.path().c_str(), "items");
        EXPECT_EQ(countAssets(), 2);

        setMyUser(321);
        EXPECT_EQ(myUser(), 321);
        EXPECT_GT(newKUID(), 100000);
        setConfig((root / "items/one/config.txt").c_str(), "username", round == 0 ? "first" : "second");
        void* tags = create();
        setText(tags, "round", round == 0 ? "first" : "second");
        EXPECT_TRUE(write(tags, (root / "written.txt").c_str()));
        close(tags);
        WaitingThread writer(
            [&] { setConfig((root / "items/two/config.txt").c_str(), "username", round == 0 ? "first" : "second"); });
        for (const char* file : {"items/one/config.txt", "items/two/config.txt", "written.txt"})
            EXPECT_NE(testing_support::fileBytes(root / file).find(round == 0 ? "first" : "second"), std::string::npos)
                << file;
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
        writer.Release();
    }
}

// A host that loads the library and then sets a fault handler of its own (a
// crash reporter) keeps it when the library unloads; a signal the host left
// gets back the action it had before the load. In a child: the signal
// actions are the process's.
TEST(LibraryLoad, UnloadingLeavesTheFaultHandlerTheHostSetAfterTheLoad)
{
    using Action = void (*)(int, siginfo_t*, void*);
    static const Action hostReporter = [](int, siginfo_t*, void*) {};
    auto current = [](int signalNumber) {
        struct sigaction action{};
        ::sigaction(signalNumber, nullptr, &action);
        return reinterpret_cast<void*>(action.sa_sigaction);
    };
    const std::string path = std::string(DAPPLEX_BIN_DIR) + "/libdapplex.so";
    const int status = testing_support::runInChild([&] {
        void* const before = current(SIGBUS);
        void* library = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!library)
            return 3;
        struct sigaction host{};
        host.sa_sigaction = hostReporter;
        host.sa_flags = SA_SIGINFO;
        sigemptyset(&host.sa_mask);
        ::sigaction(SIGSEGV, &host, nullptr);
        if (::dlclose(library) != 0)
            return 3;
        if (current(SIGSEGV) != reinterpret_cast<void*>(hostReporter))
            return 1;
        return !unloads || current(SIGBUS) == before ? 0 : 2;
    });
    EXPECT_EQ(status, 0) << "1: the host's handler was replaced at the unload; 2: the library's own stayed";
}

} // namespace
