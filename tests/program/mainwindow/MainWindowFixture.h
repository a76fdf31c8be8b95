// A main window over a small interface written by the test: every element
// bitmap holds its frames in colours of their own, so one pixel tells which
// frame an element shows. The registry lives in a temporary folder and the
// dialogs are scripted.
#pragma once

#include "mainwindow/frmMainNew.h"

#include "document/core/ViewIndex.h"

#include "QtTestApplication.h"
#include "TempFolder.h"

#include "host/Bmp.h"
#include "host/ProgramFolder.h"
#include "window/Dialogs.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <cstdlib>
#include <fstream>

namespace mainwindow_test {

// Frame k of step s is stepFrame(s, k); of button b, buttonFrame(b, k).
constexpr std::uint32_t stepFrame(int s, int k) { return 0x00100000u * std::uint32_t(s + 1) + 0x40u * std::uint32_t(k + 1); }
constexpr std::uint32_t buttonFrame(int b, int k) { return 0x00001000u * std::uint32_t(b + 1) + 0x10u * std::uint32_t(k + 1); }

class MainWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        testing_support::qtTestApplication();
        ::setenv("DAPPLEX_REGISTRY_DIR", registry.path().c_str(), 1);
        host::overrideProgramFolder(program.path());
        dialogs = new window::ScriptedDialogService;
        window::installDialogs(std::unique_ptr<window::DialogService>(dialogs));
    }
    void TearDown() override
    {
        if (main && main->isLoaded()) {
            main->Unload();
        }
        main.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        window::installDialogs(nullptr);
        host::overrideProgramFolder("");
        ::unsetenv("DAPPLEX_REGISTRY_DIR");
    }

    static void bitmap(const std::string& path, int w, int h, const std::vector<std::uint32_t>& frames)
    {
        host::Image image(w * int(frames.size()), h);
        for (int f = 0; f < int(frames.size()); ++f)
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                    image.at(f * w + x, y) = frames[std::size_t(f)];
        ASSERT_TRUE(host::writeBmp24(path, image));
    }

    // The interface "Test" with the given extra lines after the standard ones.
    void writeInterface(const std::string& name, const std::vector<std::string>& lines, const char* version = "1.6")
    {
        const std::string folder = program.path() + "Interfaces/" + name + "/";
        std::filesystem::create_directories(folder);
        std::ofstream file(folder + "Interface.txt", std::ios::binary);
        file << "version=" << version << "\r\nresolution=640x480\r\ntitle=0,0\r\nviewport=200,30\r\n"
             << "percentbar=300,4\r\ncolorpalette=10,200,6,5,16,\r\nbackcolor=40,250,20,20,\r\n"
             << "forecolor=30,240,20,20,\r\n";
        for (int s = 0; s < 5; ++s)
            file << "step" << s + 1 << "=10," << 30 + 34 * s << "\r\n";
        for (int b = 0; b < 13; ++b)
            file << std::string(mainwindow::kButtonTags[b]) << "=" << 60 + 10 * b << ",100" << (b == 8 ? ",showalways" : "")
                 << "\r\n";
        for (const std::string& line : lines)
            file << line << "\r\n";
        file.close();
        bitmap(folder + "title.bmp", 640, 20, {0x202020});
        bitmap(folder + "viewport.bmp", 400, 300, {0x303030});
        bitmap(folder + "percentbar.bmp", 100, 10, {0x111111, 0x00FF00});
        bitmap(folder + "background.bmp", 640, 480, {0x404040});
        for (int s = 0; s < 5; ++s)
            bitmap(folder + "step" + std::to_string(s + 1) + ".bmp", 40, 30,
                   {stepFrame(s, 0), stepFrame(s, 1), stepFrame(s, 2)});
        for (int b = 0; b < 13; ++b)
            bitmap(folder + std::string(mainwindow::kButtonTags[b]) + ".bmp", 8, 6,
                   {buttonFrame(b, 0), buttonFrame(b, 1), buttonFrame(b, 2), buttonFrame(b, 3)});
    }

    void open(const std::string& interfaceName)
    {
        main = std::make_unique<mainwindow::frmMainNew>();
        main->CurrentInterfaceName = interfaceName;
        main->Load();
        main->RenderAllSkinnedSteps();
    }

    // A base skin of five white views 300 x 200 and masks of two regions
    // (left half A, right half B).
    void writeSkin()
    {
        for (int i = 0; i < document::kViewCount; ++i) {
            const std::string name(document::viewFileName(i));
            ASSERT_TRUE(host::writeBmp24(skin / (name + ".bmp"), host::Image(300, 200, 0xFFFFFF)));
            host::Image mask(300, 200, 0x400000);
            for (int y = 0; y < 200; ++y)
                for (int x = 150; x < 300; ++x)
                    mask.at(x, y) = 0x004000;
            ASSERT_TRUE(host::writeBmp24(templ / (name + "_mask.bmp"), mask));
        }
    }

    static std::uint32_t pixelOf(window::PictureBox& box, int x, int y) { return box.surface().image().at(x, y) & 0xFFFFFF; }

    testing_support::TempFolder registry, program, skin, templ;
    window::ScriptedDialogService* dialogs = nullptr;
    std::unique_ptr<mainwindow::frmMainNew> main;
};

} // namespace mainwindow_test
