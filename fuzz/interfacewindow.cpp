// Interface files are written by interface authors, and "AlwaysLoad" applies
// one at every start: whatever the bytes of "Interface.txt", the real main
// window (offscreen) must lay itself out from them, or refuse them, and keep
// running, with neither the window nor any of its picture boxes larger than
// the largest bitmap the program reads. The interface's bitmaps are small
// and fixed; the fuzzed bytes are the file itself.
#include "mainwindow/frmMainNew.h"

#include "mainwindow/core/InterfaceFile.h"

#include "host/Bmp.h"
#include "host/ProgramFolder.h"
#include "window/Dialogs.h"
#include "window/PictureBox.h"
#include "FuzzScratch.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

// The system's font configuration library keeps its caches until the process
// ends and never frees them.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}

namespace {

constexpr const char* kInterface = "Fuzzed";

std::string baseFolder;
std::string interfaceFolder;
window::ScriptedDialogService* dialogs = nullptr;

void writeBitmap(const std::string& name, int width, int height, std::uint32_t pixel)
{
    host::writeBmp24(interfaceFolder + name + ".bmp", host::Image(width, height, pixel));
}

// A program folder and a registry of their own in a fresh temporary folder;
// the interface's bitmaps, each a few frames of a few pixels.
void prepareFolders()
{
    baseFolder = fuzz_support::scratchFolder("window");
    std::string base = baseFolder + '/';
    ::setenv("DAPPLEX_REGISTRY_DIR", (base + "registry").c_str(), 1);
    host::overrideProgramFolder(base + "program/");
    interfaceFolder = base + "program/Interfaces/" + kInterface + "/";
    std::filesystem::create_directories(interfaceFolder);
    writeBitmap("title", 64, 8, 0x202020);
    writeBitmap("viewport", 40, 30, 0x303030);
    writeBitmap("percentbar", 20, 4, 0x00ff00);
    writeBitmap("background", 64, 48, 0x404040);
    for (int s = 0; s < mainwindow::kStepCount; ++s)
        writeBitmap(std::string(mainwindow::kStepTags[s]), 12, 6, 0x100000u * std::uint32_t(s + 1));
    for (int b = 0; b < mainwindow::kButtonCount; ++b)
        writeBitmap(std::string(mainwindow::kButtonTags[b]), 16, 4, 0x1000u * std::uint32_t(b + 1));
}

bool withinBounds(const QWidget& widget)
{
    return widget.width() <= mainwindow::kLargestInterfaceSide && widget.height() <= mainwindow::kLargestInterfaceSide;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static QApplication* application = new QApplication(*argc, *argv);
    (void)application;
    prepareFolders();
    dialogs = new window::ScriptedDialogService;
    window::installDialogs(std::unique_ptr<window::DialogService>(dialogs));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    {
        std::ofstream file(interfaceFolder + "Interface.txt", std::ios::binary | std::ios::trunc);
        file.write(reinterpret_cast<const char*>(data), std::streamsize(size));
    }
    dialogs->shown.clear();
    auto main = std::make_unique<mainwindow::frmMainNew>();
    main->CurrentInterfaceName = kInterface;
    main->Load();
    main->RenderAllSkinnedSteps();
    if (!withinBounds(*main))
        __builtin_trap();
    for (const window::PictureBox* box : main->findChildren<window::PictureBox*>())
        if (!withinBounds(*box))
            __builtin_trap();
    main->Unload();
    main.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return 0;
}
