// The guard of every exported function: an exception stopped at the
// library's edge leaves an error line on the "Export" channel naming the
// function and what was thrown, and the function answers as it would have
// without the log; a thread cancelled inside the function is cancelled only
// once it has returned.
#include "content/assets/AssetList.h"
#include "content/exports/ExportBoundary.h"
#include "dapplex_assets.h"
#include "dapplex_config.h"
#include "dapplex_packages.h"
#include "dapplex_products.h"
#include "dapplex_tags.h"
#include "dapplex_verify.h"

#include "ChildProcess.h"
#include "FileBytes.h"
#include "Qor/Tarvik/base/Debugger.h"
#include "Qor/Tarvik/diagnostics/Exception.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <functional>
#include <pthread.h>
#include <cstring>
#include <stdexcept>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// The debugger output's lines while it lives.
class CapturedLog {
public:
    CapturedLog() { Qor::Debugger::SetSink(&CapturedLog::Capture, this); }
    ~CapturedLog() { Qor::Debugger::SetSink(nullptr, nullptr); }
    std::vector<std::string> lines;

private:
    static void Capture(const char* text, void* context) { static_cast<CapturedLog*>(context)->lines.emplace_back(text); }
};

TEST(ExportGuard, LogsWhatItSwallowsAndAnswersTheFallback)
{
    struct Case {
        const char* what;
        std::function<int()> body;
        const char* logged;
    };
    const Case cases[] = {
        {"a standard exception", [] { return (throw std::runtime_error("disk on fire"), 1); },
         "ReadThing stopped by an exception: disk on fire"},
        {"a kernel exception", [] { return (throw Qor::FileEx(__FILE__, __LINE__, "Open() failed"), 1); },
         "ReadThing stopped by an exception: Open() failed (File exception)"},
        {"anything else", [] { return (throw 7, 1); }, "ReadThing stopped by an exception of unknown type"},
    };
    for (const Case& c : cases) {
        CapturedLog log;
        EXPECT_EQ(dapplex::guarded(-1, c.body, "ReadThing"), -1) << c.what;
        ASSERT_EQ(log.lines.size(), 1u) << c.what;
        EXPECT_NE(log.lines[0].find("Err"), std::string::npos) << log.lines[0];
        EXPECT_NE(log.lines[0].find("Export"), std::string::npos) << log.lines[0];
        EXPECT_NE(log.lines[0].find(c.logged), std::string::npos) << log.lines[0];
    }

    CapturedLog quiet;
    EXPECT_EQ(dapplex::guarded(-1, [] { return 5; }, "ReadThing"), 5);
    dapplex::guardedVoid([] {}, "WriteThing");
    EXPECT_TRUE(quiet.lines.empty());
}

// A null text where an exported function takes one reads as the empty
// text: no byte is copied from it (a copy from a null pointer, even of no
// bytes, stops the sanitizer build). Each call answers as for "".
TEST(ExportGuard, EveryCallersTextMayBeNull)
{
    EXPECT_NE(dapplex::callerText(nullptr).data(), nullptr);
    EXPECT_TRUE(dapplex::callerText(nullptr).empty());

    SetAssetFilter("dapplex-skin");
    SetAssetFilter(nullptr);
    EXPECT_STREQ(dapplex::AssetList::Process().Filter(), "");
    SearchFolderAssets(nullptr, nullptr);
    AssetReset();

    char out[512] = "untouched";
    int kuid[3] = {};
    SetConfigValue(nullptr, nullptr, nullptr);
    SaveNewAssetKUID(nullptr);
    EXPECT_FALSE(VerifyKUID(nullptr, out, false));
    EXPECT_FALSE(VerifyKUIDType(nullptr, out));

    ClosePackage();
    CreatePackage(nullptr);
    EXPECT_FALSE(OpenPackage(nullptr, out));
    EXPECT_FALSE(AddToPackage(nullptr, nullptr, -1));
    EXPECT_FALSE(AddToPackageSpecial(nullptr, nullptr, nullptr, nullptr, out));
    EXPECT_FALSE(ScanConfig(nullptr, nullptr, out, kuid, nullptr));
    EXPECT_STREQ(out, "unknown (no username or name tag)");
    SetStringData("author", nullptr);
    SetStringData(nullptr, nullptr);
    SetStringDataForAllAssets(nullptr, nullptr);
    EXPECT_FALSE(GetStringData(nullptr, out));
    EXPECT_EQ(GetIndexFromFilename(nullptr), -1);
    EXPECT_FALSE(WritePackage());
    ClosePackage();

    VNL_SetProductName(nullptr);
    VNL_SetVersionNumber(nullptr);
    VNL_SetProductLanguage(nullptr);
    VNL_Shutdown();

    TDBHandle tags = TDB_CreateTagContainer();
    TDB_SetNamedTagAsString(tags, nullptr, nullptr);
    TDB_SetNamedTagAsString(tags, "name", nullptr);
    EXPECT_EQ(TDB_FindTagByName(tags, nullptr), -1);
    std::strcpy(out, "untouched");
    TDB_GetNamedTagAsString(tags, nullptr, out);
    EXPECT_STREQ(out, "");
    EXPECT_FALSE(TDB_WriteTagContainer(tags, nullptr));
    TDB_CloseTagContainer(tags);
    EXPECT_EQ(TDB_OpenTagContainer(nullptr), nullptr);
}

// Left out of the sanitizer builds: a sanitizer's shadow memory does not fit
// under an address-space limit.
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
// An exported call whose copy does not fit in memory: run in a child whose
// address space may grow by 16 MiB only, it is refused by the allocator
// inside the function. The child's status: 0 when the line names the
// function and the failure and the package stays without the data, 1 when
// no such line came, 2 when the data was stored after all.
TEST(ExportGuard, AnExportedCallThatThrowsInsideLeavesALogLine)
{
    const int status = testing_support::runInChild([] {
        const std::vector<char> data(64u << 20, 'x');
        CapturedLog log;
        testing_support::limitAddressSpaceGrowth(rlim_t(16) << 20);

        SetFileData("thumbnail.jpg", data.data(), unsigned(data.size()));
        bool named = false;
        for (const std::string& line : log.lines)
            named = named || (line.find("Export") != std::string::npos &&
                              line.find("SetFileData stopped by an exception: std::bad_alloc") != std::string::npos);
        void* copy = nullptr;
        unsigned size = 0;
        if (GetFileDataCopy("thumbnail.jpg", &copy, &size)) {
            ReleaseFileDataCopy(copy);
            return 2;
        }
        return named ? 0 : 1;
    }, 60);
    EXPECT_EQ(status, 0);
}
#endif

// Runs `call` on a thread of its own and then a cancellation point, in a
// child process. Its status: 0 when `call` answered 5 and the thread was
// cancelled at that point, 1 when the thread was not cancelled, 2 when it
// went on past that point, 3 when `call` answered otherwise, 4 when no
// thread could be made, -1 when the child aborted.
int statusOfACancelledCall(const std::function<int()>& call)
{
    return testing_support::runInChild([&call] {
        struct Run {
            const std::function<int()>& call;
            int answer = 0;
            bool wentOn = false;
        } run{call};
        auto body = [](void* argument) -> void* {
            auto& r = *static_cast<Run*>(argument);
            r.answer = r.call();
            ::pthread_testcancel();
            r.wentOn = true;
            return nullptr;
        };
        pthread_t thread;
        if (::pthread_create(&thread, nullptr, body, &run) != 0)
            return 4;
        void* result = nullptr;
        ::pthread_join(thread, &result);
        if (result != PTHREAD_CANCELED)
            return 1;
        return run.wentOn ? 2 : run.answer == 5 ? 0 : 3;
    });
}

// A cancel aimed at a thread inside an exported call takes effect once the
// call has returned, at the thread's next cancellation point: the call runs
// to its end through its own cancellation points (a sleep, the opens,
// writes and syncs of a file's replacement) and the process goes on.
TEST(ExportGuard, ACancelTakesEffectOnlyAfterTheExportedCallReturns)
{
    // Cancelled by another thread while it works, then it sleeps.
    EXPECT_EQ(statusOfACancelledCall([] {
                  return dapplex::guarded(-1, [] {
                      const pthread_t self = ::pthread_self();
                      std::thread([self] { ::pthread_cancel(self); }).join();
                      ::usleep(10000);
                      return 5;
                  }, "SlowThing");
              }),
              0);

    // A tag file written with a cancel pending.
    testing_support::TempFolder folder;
    const std::string path = folder / "written.txt";
    EXPECT_EQ(statusOfACancelledCall([&path] {
                  TDBHandle tags = TDB_CreateTagContainer();
                  TDB_SetNamedTagAsString(tags, "state", "written");
                  ::pthread_cancel(::pthread_self());
                  const bool written = TDB_WriteTagContainer(tags, path.c_str());
                  TDB_CloseTagContainer(tags);
                  return written ? 5 : 3;
              }),
              0);
    EXPECT_NE(testing_support::fileBytes(path).find("written"), std::string::npos);
}

} // namespace
