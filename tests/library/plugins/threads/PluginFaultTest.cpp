// A plug-in library whose entry point faults while a lookup inside the
// fatal-error handler loads it: the report is answered Continue, the library
// is given up and unloaded, and the plug-in system's lock is free again for
// the other threads. Each run is a child process of its own, so a lock left
// held ends in the time limit instead of hanging the suite.
#include "../PluginTestSupport.h"
#include "ChildProcess.h"
#include "Qor/Tarvik/cipher/Encrypt.h"
#include "Qor/Tarvik/codecs/Compress.h"
#include "Qor/Tarvik/diagnostics/ExceptionHandler.h"
#include "Qor/Tarvik/plugins/PluginRegistry.h"
#include "Qor/Tarvik/plugins/PluginSystem.h"
#include "Qor/Tarvik/plugins/PluginType.h"

#include <atomic>
#include <thread>

namespace {

using Qor::ExceptionHandler;
using Qor::PluginBase;
using Qor::UId;

std::atomic<int> faultReports{0};

int ContinueAfterReport(const char*, const char*)
{
    ++faultReports;
    return ExceptionHandler::AnswerContinue;
}

// What a run under Main answers: 100 plus the lookup's code, so that a run
// abandoned by the fault (0) stands apart from one that went on.
template <class Lookup> int UnderMain(Lookup lookup)
{
    return ExceptionHandler::Main([](void* run) { return 100 + int((*static_cast<Lookup*>(run))().Code()); }, &lookup);
}

class PluginFaultTest : public PluginFolder {
protected:
    void SetUp() override
    {
        PluginFolder::SetUp();
        WriteIni(StandardIni() + "+Plugin=FaultingPlugin:Faulty:" FAULTING_ID ":" COMPRESS_GROUP_ID "\n");
        CopyLibrary("CodecPlugins.so");
        CopyLibrary("FaultingPlugin.so");
    }
};

struct FaultingLookup {
    const char* name;
    bool byName;
    unsigned expected;
};

void PrintTo(const FaultingLookup& c, std::ostream* out)
{
    *out << c.name;
}

class PluginFaultLookupTest : public PluginFaultTest, public ::testing::WithParamInterface<FaultingLookup> {};

TEST_P(PluginFaultLookupTest, IsReportedAndTheLibraryGivenUpWithTheLockFree)
{
    const FaultingLookup c = GetParam();
    const int status = testing_support::runInChild(
        [&] {
            ExceptionHandler::SetReportSink(ContinueAfterReport);
            // The system lives through the whole run, so the failure is kept.
            const Qor::PluginCollection held(UId(COMPRESS_GROUP_ID));
            auto lookup = [&] {
                Qor::PluginType* type = nullptr;
                return c.byName ? PluginBase::LookupPluginType(type, UId(COMPRESS_GROUP_ID), Qor::PString("Faulty"))
                                : PluginBase::LookupPluginType(type, UId(FAULTING_ID));
            };
            const int answered = UnderMain(lookup);
            // Another thread's lookups, by id and by name, go through the
            // system's lock and load the codec library under it.
            std::atomic<bool> found{false};
            std::thread other([&] {
                Qor::Compress* compressor = Qor::Compress::CreateInstance(UId(STORE_ID));
                Qor::Encrypt* cipher = Qor::Encrypt::CreateInstance(Qor::PString("Xor"));
                found = compressor && cipher;
                if (compressor)
                    compressor->Release();
                if (cipher)
                    cipher->Release();
            });
            other.join();
            if (!found)
                return 1;
            if (answered != int(100 + c.expected) || faultReports != 1)
                return 2;
            const auto* entry = PluginBase::System()->EntryById(UId(FAULTING_ID));
            if (!entry)
                return 3;
            const Qor::PluginLibrary* record = entry->GetLibrary();
            if (record->IsLoaded() || !record->HasFailed())
                return 3;
            // Failed: not tried again, so no second report.
            Qor::PluginType* again = nullptr;
            if (PluginBase::LookupPluginType(again, UId(FAULTING_ID)) != PluginBase::RES_PLUGINIDNOTFOUND
                || faultReports != 1)
                return 4;
            return 0;
        },
        5);
    EXPECT_EQ(status, 0) << "-1: the other thread's lookup waited for a lock that stayed held; 1: it found "
                            "nothing; 2: the run was abandoned or not reported once; 3: the faulting library "
                            "lost its entry, stayed loaded or was not marked failed; 4: it was tried again";
}

INSTANTIATE_TEST_SUITE_P(Lookups, PluginFaultLookupTest,
                         ::testing::Values(FaultingLookup{"ById", false, PluginBase::RES_PLUGINIDNOTFOUND},
                                           FaultingLookup{"ByName", true, PluginBase::RES_PLUGINLIBRARYNOTFOUND}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
