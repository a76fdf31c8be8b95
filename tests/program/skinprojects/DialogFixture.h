// What the tests of the skin projects' dialogs stand on: a stand-in for the
// main window as the save road sees it (for the dialogs that need one and
// none of its document), and a fixture with the demo game and scripted
// message boxes.
#pragma once

#include "skinprojects/SaveRoadWindow.h"

#include "DemoGame.h"
#include "QtTestApplication.h"

#include "window/Dialogs.h"
#include "window/Form.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace testing_support {

class StandInWindow : public skinprojects::SaveRoadWindow {
public:
    std::string TrainsPath() const override { return trainsPath; }
    void setTrainsPath(const std::string& f) override { trainsPath = f; }
    std::string CurrentSkinName() const override { return {}; }
    void setCurrentSkinName(const std::string&) override {}
    std::string CurrentSkinDirectory() const override { return {}; }
    std::string CurrentSkinTemplateDirectory() const override { return {}; }
    std::string CurrentSkinDirectoryKUID() const override { return {}; }
    std::string CurrentSkinTemplateDirectoryKUID() const override { return {}; }
    bool Saved() const override { return saved; }
    void setSaved(bool s) override { saved = s; }
    bool OperationCancelled() const override { return false; }
    void setOperationCancelled(bool) override {}
    document::clsFontLayers& FontList() override { return fonts; }
    document::clsImageLayers& ImageList() override { return images; }
    document::frmDocument* ActiveForm() override { return nullptr; }
    void closeDocument() override {}
    window::Form& mainForm() override
    {
        if (!owner)
            owner = std::make_unique<window::Form>("owner");
        return *owner;
    }
    bool alwaysOnTop() const override { return false; }

    std::string trainsPath;
    bool saved = false;
    document::clsFontLayers fonts;
    document::clsImageLayers images;
    std::unique_ptr<window::Form> owner;
};

class DialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        testing_support::qtTestApplication();
        dialogs = new window::ScriptedDialogService;
        window::installDialogs(std::unique_ptr<window::DialogService>(dialogs));
    }
    void TearDown() override { window::installDialogs(nullptr); }

    DemoGame demo;
    window::ScriptedDialogService* dialogs = nullptr;
    StandInWindow main;
};

} // namespace testing_support
