// The library's process-wide state (the asset list, the product registry,
// the substitutions a search registers) at the process's exit and at the
// library's unload. At the exit another thread of the host may still be
// inside the library's calls: the exit handlers leave the state standing,
// so the thread's calls go on giving what they should until the process
// ends, and the exit ends the process cleanly. Each child loads the library
// as the program does, starts a thread that calls one family round and
// round and, once the thread is under way, calls exit(). At the unload by
// dlclose the state still goes.
#include "ChildProcess.h"
#include "FileBytes.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <algorithm>
#include <functional>
#include <string>
#include <thread>

namespace {

const std::string& libraryPath()
{
    static const std::string path = std::string(DAPPLEX_BIN_DIR) + "/libdapplex.so";
    return path;
}

template <class Function>
Function bound(void* library, const char* name)
{
    return reinterpret_cast<Function>(::dlsym(library, name));
}

// A round of calls on the library's handle, bound by plain names, which
// answers whether the calls gave what they should; null when a function is
// missing.
using Round = std::function<bool()>;
using Binder = std::function<Round(void* library)>;

// The rounds the child's calling thread has made.
std::atomic<unsigned> rounds{0};

// An exit handler of the host's own, registered before the library's first
// call, so that it runs after the exit handlers of the library's objects,
// as the handlers of a host's other parts do: it lets the calling thread go
// round twice more before the process ends. A thread that stopped going
// round ends the process with 5.
void letTheThreadGoOn()
{
    const unsigned now = rounds.load();
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (rounds.load() < now + 2)
        if (std::chrono::steady_clock::now() > until)
            ::_exit(5);
}

// In a child: 0 when the process ended through exit() with the thread
// still calling and each round right; a wrong round ends it with 6, a
// crash by a signal (or, in the sanitizer build, by the sanitizer's own
// exit status).
int exitWhileCalling(const Binder& bind)
{
    std::atexit(&letTheThreadGoOn);
    void* library = ::dlopen(libraryPath().c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library)
        return 3;
    const Round round = bind(library);
    if (!round)
        return 4;
    std::thread([round] {
        for (;;) {
            if (!round())
                ::_exit(6);
            rounds.fetch_add(1);
        }
    }).detach();
    while (rounds.load() < 2)
        std::this_thread::yield();
    std::exit(0);
}

// The children of `bind` that did not end cleanly, of `children`.
int uncleanExits(const Binder& bind, int children)
{
    // The parent's buffered output is not written again by each child's
    // exit.
    std::fflush(nullptr);
    int unclean = 0;
    for (int child = 0; child < children; ++child)
        unclean += testing_support::runInChild([&] { return exitWhileCalling(bind); }) != 0;
    return unclean;
}

// `count` items under `root`/items, each with a "config.txt".
void writeItems(const testing_support::TempFolder& root, int count)
{
    for (int item = 0; item < count; ++item)
        ASSERT_TRUE(testing_support::writeFile(root / ("items/" + std::to_string(item) + "/config.txt"),
                                               "kuid <kuid:1:" + std::to_string(100 + item) + ">\r\nusername \"item\"\r\n"));
}

// A search (which registers a substitution for its root) and the getters.
TEST(ProcessWideState, TheAssetSearchAndItsGettersGoOnThroughTheProcessExit)
{
    testing_support::TempFolder root;
    writeItems(root, 8);
    const std::string folder = root.path();
    const Binder assets = [&](void* library) -> Round {
        auto reset = bound<void (*)()>(library, "AssetReset");
        auto search = bound<void (*)(const char*, const char*)>(library, "SearchFolderAssets");
        auto count = bound<int (*)()>(library, "CountAssets");
        auto username = bound<void (*)(int, char*)>(library, "GetAssetUsername");
        if (!reset || !search || !count || !username)
            return nullptr;
        return [=] {
            reset();
            search(folder.c_str(), "items");
            bool right = count() == 8;
            char out[512];
            for (int i = 0, n = count(); i < n; ++i) {
                username(i, out);
                right = right && std::string(out) == "item";
            }
            return right;
        };
    };
    EXPECT_EQ(uncleanExits(assets, 20), 0);
}

// A round ends with a program listed and its record open, which the
// registry holds in texts and a list of its own; most of a round asks for
// groups that name none, which takes no file.
TEST(ProcessWideState, TheProductRegistryGoesOnThroughTheProcessExit)
{
    testing_support::TempFolder registry;
    const std::string folder = registry.path();
    const Binder products = [&](void* library) -> Round {
        auto add = bound<bool (*)(const char*, const char*)>(library, "VNL_AddThisProduct");
        auto setName = bound<bool (*)(const char*)>(library, "VNL_SetProductName");
        auto name = bound<void (*)(char*)>(library, "VNL_GetProductName");
        auto query = bound<int (*)(const char*, const char*)>(library, "VNL_QueryProducts");
        auto open = bound<void (*)(int)>(library, "VNL_OpenIndexedProduct");
        if (!add || !setName || !name || !query || !open)
            return nullptr;
        ::setenv("DAPPLEX_REGISTRY_DIR", folder.c_str(), 1);
        add("Exit", "Test");
        setName("the product");
        const std::string shorter(40, 'g'), longer(400, 'g');
        return [=] {
            bool right = true;
            for (int i = 0; i < 100; ++i)
                right = right && query(((i % 2 ? longer : shorter) + "\\\\").c_str(), (i % 2 ? shorter : longer).c_str()) == 0;
            right = right && query("Exit", "Test") == 1;
            open(0);
            char out[512] = "";
            name(out);
            return right && std::string(out) == "the product";
        };
    };
    EXPECT_EQ(uncleanExits(products, 30), 0);
}

// A round sets the content root, which reads its base and its aliases
// again into the generator's state, and asks for the local user.
TEST(ProcessWideState, TheContentRootsStateGoesOnThroughTheProcessExit)
{
    testing_support::TempFolder game;
    ASSERT_TRUE(testing_support::writeFile(game / "settings/kuid.txt", "base-kuid <kuid:321:99>\r\n"));
    std::string aliases;
    for (int i = 1; i <= 64; ++i)
        aliases += "<kuid:1:" + std::to_string(i) + "> <kuid:2:" + std::to_string(i) + ">\r\n";
    ASSERT_TRUE(testing_support::writeFile(game / "settings/kuid-alias.txt", aliases));
    const std::string root = game.path();
    const Binder generator = [&](void* library) -> Round {
        auto setRoot = bound<void (*)(const char*)>(library, "MKB_SetBrantelBuildPath");
        auto myKUID = bound<int (*)()>(library, "GetMyKUID");
        if (!setRoot || !myKUID)
            return nullptr;
        return [=] {
            setRoot(root.c_str());
            return myKUID() == 321;
        };
    };
    EXPECT_EQ(uncleanExits(generator, 20), 0);
}

// The sanitizer builds link the library to stay loaded after dlclose.
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)

// The process's resident bytes.
long long residentBytes()
{
    long long pages = 0, resident = 0;
    std::ifstream("/proc/self/statm") >> pages >> resident;
    return resident * ::sysconf(_SC_PAGESIZE);
}

// Each unload lets go of the asset list a search filled: the process grows
// by far less per load and unload than the loaded library took for its
// search.
TEST(ProcessWideState, TheLibrarysUnloadStillDestroysIt)
{
    constexpr int kItems = 2000, kCycles = 6, kWarmUp = 2;
    testing_support::TempFolder root;
    writeItems(root, kItems);
    long long start = 0, taken = 0;
    for (int cycle = 0; cycle < kCycles; ++cycle) {
        if (cycle == kWarmUp)
            start = residentBytes();
        void* library = ::dlopen(libraryPath().c_str(), RTLD_NOW | RTLD_LOCAL);
        ASSERT_TRUE(library) << ::dlerror();
        auto search = bound<void (*)(const char*, const char*)>(library, "SearchFolderAssets");
        auto count = bound<int (*)()>(library, "CountAssets");
        ASSERT_TRUE(search && count);
        const long long loaded = residentBytes();
        search(root.path().c_str(), "items");
        EXPECT_EQ(count(), kItems);
        taken = std::max(taken, residentBytes() - loaded);
        ASSERT_EQ(::dlclose(library), 0);
        ASSERT_EQ(::dlopen(libraryPath().c_str(), RTLD_NOW | RTLD_NOLOAD), nullptr) << "still loaded";
    }
    const long long perCycle = (residentBytes() - start) / (kCycles - kWarmUp);
    EXPECT_LT(perCycle, taken / 4) << "taken by the search: " << taken;
}

#endif

} // namespace
