// What the tests of the skin projects' dialogs stand on: a stand-in for the
// main window as the save road sees it (for the dialogs that need one and
// none of its document), one for the owner of the layer dialogs, and a fixture with the demo game and scripted
// message boxes.
#pragma once

#include "skinprojects/SaveRoadWindow.h"

#include "document/LayerDialogOwner.h"

#include "DemoGame.h"
#include "QtTestApplication.h"

#include "host/ProgramFolder.h"
#include "window/Dialogs.h"
#include "window/Form.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace testing_support {

class StandInWindow : public skinprojects::SaveRoadWindow {
public:
    document::OpenSkin& skin() override { return model; }
    document::frmDocument* ActiveForm() override { return nullptr; }
    void closeDocument() override {}
    window::Form& mainForm() override
    {
        if (!owner)
            owner = std::make_unique<window::Form>("owner");
        return *owner;
    }
    bool alwaysOnTop() const override { return false; }

    document::OpenSkin model;
    std::unique_ptr<window::Form> owner;
};

// The owner of a layer dialog with no document open.
class StandInLayerOwner : public document::LayerDialogOwner {
public:
    document::OpenSkin& skin() override { return model; }
    document::frmDocument* ActiveForm() override { return nullptr; }
    std::string AppPath() const override { return host::programFolder(); }
    bool alwaysOnTop() const override { return false; }
    std::optional<std::uint32_t> chooseColour(std::uint32_t) override { return std::nullopt; }

    document::OpenSkin model;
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
