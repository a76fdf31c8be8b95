// The skin-project roads as the real main window runs them: the program's
// roads installed, the demo interface and the demo game, the dialogs
// answered by script.
#include "skinprojects/MainWindowRoads.h"
#include "skinprojects/core/AssetConfigLines.h"
#include "skinprojects/frmSave.h"

#include "mainwindow/frmMainNew.h"

#include "document/frmDocument.h"

#include "DemoGame.h"
#include "QtTestApplication.h"

#include "window/Dialogs.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTimer>

#include <filesystem>
#include <functional>

namespace {

using namespace skinprojects;
namespace fs = std::filesystem;

template <class F> F* loadedForm(const std::string& name)
{
    for (window::Form* form : window::Form::loadedForms())
        if (form->formName() == name)
            return static_cast<F*>(form);
    return nullptr;
}

class MainWindowRoadsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        testing_support::qtTestApplication();
        dialogs = new window::ScriptedDialogService;
        window::installDialogs(std::unique_ptr<window::DialogService>(dialogs));
        mainwindow::setSkinProjectRoads(std::make_unique<MainWindowRoads>());
        main = std::make_unique<mainwindow::frmMainNew>();
        main->CurrentInterfaceName = "Default  800";
        main->Load();
        main->RenderAllSkinnedSteps();
    }
    void TearDown() override
    {
        if (main->isLoaded())
            main->Unload();
        main.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        mainwindow::setSkinProjectRoads(nullptr);
        window::installDialogs(nullptr);
    }

    // The demo skin open as a create leaves it.
    void createDemoDocument()
    {
        main->CurrentSkinDirectory = demo.base;
        main->CurrentSkinTemplateDirectory = demo.templ;
        main->CurrentSkinDirectoryKUID = GetKuidFromDirectory(demo.base + "train/");
        main->CurrentSkinTemplateDirectoryKUID = GetKuidFromDirectory(demo.templ);
        main->CreateNewFromTemplate(demo.base, demo.templ);
        ASSERT_NE(main->ActiveForm, nullptr);
    }

    // Names the skin in the save dialog once it shows and presses Save.
    static void answerSaveDialog(const std::string& name)
    {
        QTimer::singleShot(0, [name] {
            auto* dialog = loadedForm<frmSave>("frmSave");
            ASSERT_NE(dialog, nullptr);
            dialog->txtName.setCaption(name);
            dialog->SaveCheck();
            if (dialog->isVisible())
                dialog->cmdCancel.click();
        });
    }

    testing_support::DemoGame demo;
    window::ScriptedDialogService* dialogs = nullptr;
    std::unique_ptr<mainwindow::frmMainNew> main;
};

TEST_F(MainWindowRoadsTest, SaveButtonSavesTheOpenSkinIntoTheGame)
{
    createDemoDocument();
    main->Saved = false;
    // The first answer installs the content set into the unprepared game.
    answerSaveDialog("Blue Line");
    main->runButtonCommand("save");
    const std::string project = demo.trains + "Blue Line/";
    EXPECT_TRUE(fs::exists(project + "skin.dat"));
    EXPECT_TRUE(fs::exists(project + "colormap.dat"));
    EXPECT_TRUE(fs::exists(project + "main.bmp"));
    EXPECT_EQ(main->CurrentSkinName, project);
    EXPECT_EQ(main->TrainsPath, demo.game);
    EXPECT_TRUE(main->Saved);
    EXPECT_FALSE(main->OperationCancelled);
    EXPECT_NE(main->ActiveForm, nullptr);
}

TEST_F(MainWindowRoadsTest, SaveQuestionOfTheCloseCommandHonoursCancel)
{
    createDemoDocument();
    main->Saved = false;
    dialogs->answers = {window::MessageAnswer::Cancel};
    main->OperationCancelled = false;
    main->AskSaveChanges();
    EXPECT_TRUE(main->OperationCancelled);
    EXPECT_NE(main->ActiveForm, nullptr);

    dialogs->answers = {window::MessageAnswer::No};
    main->OperationCancelled = false;
    main->AskSaveChanges();
    EXPECT_FALSE(main->OperationCancelled);
    EXPECT_EQ(main->ActiveForm, nullptr);
}

} // namespace
