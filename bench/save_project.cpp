// Holds the save of a skin project whose bitmaps are 2048 x 2048 against
// "cp -r" of the finished project folder (the same files, just copied). The
// save does more than copy: it recolours each export bitmap through its mask
// and the colour map, edits config.txt through the content library and
// writes every file through a temporary and a rename, so the ratio
// (save / cp -r) is what that work costs on top of moving the bytes.
#include "skinprojects/core/CoreExporter.h"
#include "skinprojects/core/SkinProjectSave.h"

#include "dapplex_config.h"
#include "dapplex_start.h"

#include "host/AtomicFile.h"
#include "host/Bmp.h"

#include "RatioReporter.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;
constexpr int kSide = 2048;

const std::string& Scratch()
{
    // /dev/shm is used when it is writable, so the files sit in memory and the disk weighs less on
    // both timings; the process id keeps concurrent runs apart, and the trailing slash lets
    // callers append.
    static const std::string path = std::string(::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp") +
                                    "/dapplex-bench-save-" + std::to_string(::getpid()) + "/";
    return path;
}

std::string Product() { return Scratch() + "product/"; }
std::string Base() { return Scratch() + "base/loco/"; }
std::string Template() { return Scratch() + "base/loco_template/"; }

void EnsureSources()
{
    // Both benchmarks call this, and the static flag makes the source files once per process.
    static bool made = false;
    if (made)
        return;
    made = true;
    // Grey shading bitmaps; the mask is 0x400000 on its left half and 0x004000 on its right.
    host::Image shading(kSide, kSide, 0x808080), mask(kSide, kSide, 0x400000);
    for (int y = 0; y < kSide; ++y)
        for (int x = kSide / 2; x < kSide; ++x)
            mask.at(x, y) = 0x004000;
    fs::create_directories(Base() + "train/loco_art");
    fs::create_directories(Template());
    fs::create_directories(Product() + "settings");
    host::replaceFileAtomically(Product() + "settings/kuid.txt", "base-kuid <kuid:382021:0>\r\n");
    // Each of the three bitmaps gets a shading copy at the base root and a "<name>_mask.bmp" mask
    // in the template folder.
    for (const char* name : {"main", "preview", "consist"}) {
        host::writeBmp24(Base() + name + ".bmp", shading);
        host::writeBmp24(Template() + name + "_mask.bmp", mask);
    }
    host::writeBmp24(Base() + "train/main.bmp", shading);
    host::writeBmp24(Base() + "train/loco_art/preview.bmp", shading);
    host::writeBmp24(Base() + "train/loco_art/consist.bmp", shading);
    // The company and origin tags hold placeholder values for the save to edit.
    host::replaceFileAtomically(Base() + "train/config.txt",
                                "kuid <kuid:294117:101>\r\nusername \"loco\"\r\nkind \"traincar\"\r\n"
                                "company \"painted_company\"\r\norigin \"painted_origin\"\r\n");
}

// The library linked in, called as the program calls it through its binding.
class LinkedLibrary : public skinprojects::ContentLibrary {
public:
    // Each override forwards to the library's global function of the same name and returns true
    // whatever that function does.
    bool MKB_SetBrantelBuildPath(const std::string& folder) override
    {
        ::MKB_SetBrantelBuildPath(folder.c_str());
        return true;
    }
    bool SetConfigValue(const std::string& path, const std::string& tag, const std::string& text) override
    {
        ::SetConfigValue(path.c_str(), tag.c_str(), text.c_str());
        return true;
    }
    bool SaveNewAssetKUID(const std::string& path) override
    {
        ::SaveNewAssetKUID(path.c_str());
        return true;
    }
};

skinprojects::SaveRequest Request()
{
    skinprojects::SaveRequest r;
    r.TrainsPath = Product();
    r.skinName = "Blue Line";
    r.company = "Kelmor Rail";
    r.origin = "GB - UNITED KINGDOM";
    r.eras = "1990,2000";
    r.CurrentSkinDirectory = Base();
    r.CurrentSkinTemplateDirectory = Template();
    r.colourMap = {"64\t0\t0\t200\t0\t0", "0\t64\t0\t0\t0\t200"};
    return r;
}

const std::string& Project()
{
    // The folder the save makes under TrainsPath for the skin name "Blue Line"; it is removed
    // after each timed save and is the source of cp -r.
    static const std::string path = Product() + "World/Custom/Trains/Blue Line";
    return path;
}

void BM_SaveSkinProject(benchmark::State& state)
{
    EnsureSources();
    LinkedLibrary library;
    skinprojects::CoreExporter exporter;
    exporter.colourMap.add("64\t0\t0\t200\t0\t0");
    exporter.colourMap.add("0\t64\t0\t0\t0\t200");
    for (auto _ : state) {
        // A failed save marks the benchmark as errored but the loop goes on.
        if (!skinprojects::SaveSkinProject(Request(), library, exporter).ok())
            state.SkipWithError("save failed");
        // The removal is left out of the timing, so every timed save writes into a project folder
        // that no longer exists.
        state.PauseTiming();
        fs::remove_all(Project());
        state.ResumeTiming();
    }
}

void BM_CopyWithCpR(benchmark::State& state)
{
    EnsureSources();
    LinkedLibrary library;
    skinprojects::CoreExporter exporter;
    // One untimed save makes the folder that is copied, and its result is not checked.
    skinprojects::SaveSkinProject(Request(), library, exporter);
    // The quotes are needed because the project path holds a space.
    const std::string command = "cp -r '" + Project() + "' '" + Scratch() + "copy'";
    for (auto _ : state) {
        if (std::system(command.c_str()) != 0)
            state.SkipWithError("cp failed");
        state.PauseTiming();
        // The copy is removed before the next pass, since cp -r into an existing "copy" folder
        // would nest the project inside it instead of making it again.
        fs::remove_all(Scratch() + "copy");
        state.ResumeTiming();
    }
}

// MinTime adds the "/min_time:3.000" suffix to each benchmark name, which is why main asks for the
// ratio under those names.
BENCHMARK(BM_SaveSkinProject)->Unit(benchmark::kMillisecond)->MinTime(3.0);
BENCHMARK(BM_CopyWithCpR)->Unit(benchmark::kMillisecond)->MinTime(3.0);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\nratio (save of a project with 2048 x 2048 bitmaps / cp -r of the saved folder):\n");
    reporter.PrintRatio("save / cp -r", "BM_SaveSkinProject/min_time:3.000", "BM_CopyWithCpR/min_time:3.000");
    // The error_code overload keeps a failed cleanup from throwing at exit.
    std::error_code ignored;
    fs::remove_all(Scratch(), ignored);
    benchmark::Shutdown();
    return 0;
}
