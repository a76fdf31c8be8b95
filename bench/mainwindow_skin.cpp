// Applying the demo interface "Default  800" to the main window: the first
// application at the window's load (its palette cells made on the way) and a
// re-application on the loaded window (F5 in design mode), both held against
// loading the same bitmaps alone, in the same order and number as the skin
// engine loads them (viewport, title, percent bar, five steps, thirteen
// buttons, then the steps, the percent bar and the background again).
// Runs offscreen, with an empty registry in a temporary folder.
#include "mainwindow/frmMainNew.h"

#include "frame/pictures/PictureLoading.h"
#include "host/ProgramFolder.h"
#include "window/Dialogs.h"

#include "RatioReporter.h"

#include <benchmark/benchmark.h>

#include <QApplication>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

const std::string kInterface = "Default  800";

std::string interfaceFolder()
{
    return std::string(DAPPLEX_BIN_DIR) + "/Interfaces/" + kInterface + "/";
}

std::vector<std::string> bitmapsAsTheSkinLoadsThem()
{
    std::vector<std::string> files = {"viewport", "title", "percentbar"};
    for (int i = 1; i <= 5; ++i)
        files.push_back("step" + std::to_string(i));
    for (const std::string_view tag : mainwindow::kButtonTags)
        files.emplace_back(tag);
    for (int i = 1; i <= 5; ++i)
        files.push_back("step" + std::to_string(i));
    files.push_back("percentbar");
    files.push_back("background");
    return files;
}

void FirstSkin(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        auto main = std::make_unique<mainwindow::frmMainNew>();
        main->CurrentInterfaceName = kInterface;
        state.ResumeTiming();
        main->Load();
        state.PauseTiming();
        main->Unload();
        main.reset();
        state.ResumeTiming();
    }
}

void ReSkin(benchmark::State& state)
{
    mainwindow::frmMainNew main;
    main.CurrentInterfaceName = kInterface;
    main.Load();
    for (auto _ : state)
        main.Skin(kInterface);
    main.Unload();
}

void LoadBitmapsAlone(benchmark::State& state)
{
    const std::string folder = interfaceFolder();
    const std::vector<std::string> files = bitmapsAsTheSkinLoadsThem();
    for (auto _ : state)
        for (const std::string& file : files) {
            window::Picture picture = frame::LoadPictureIfExists(folder + file + ".bmp");
            benchmark::DoNotOptimize(picture);
        }
}

BENCHMARK(FirstSkin)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(ReSkin)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(LoadBitmapsAlone)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    const std::filesystem::path registry = std::filesystem::temp_directory_path() / "dapplex-bench-registry";
    std::filesystem::create_directories(registry);
    ::setenv("DAPPLEX_REGISTRY_DIR", registry.c_str(), 1);
    host::overrideProgramFolder(std::string(DAPPLEX_BIN_DIR) + "/");
    window::installDialogs(std::make_unique<window::ScriptedDialogService>());
    QApplication app(argc, argv);

    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\nratio (ours / baseline):\n");
    reporter.PrintRatio("first Skin / loading its bitmaps alone", "FirstSkin/real_time", "LoadBitmapsAlone/real_time");
    reporter.PrintRatio("re-skin / loading its bitmaps alone", "ReSkin/real_time", "LoadBitmapsAlone/real_time");
    benchmark::Shutdown();
    std::error_code ignored;
    std::filesystem::remove_all(registry, ignored);
    return 0;
}
