// The skin-project roads as the real main window runs them: the program's
// roads installed, the demo interface and the demo game, the dialogs
// answered by script.
#include "skinprojects/MainWindowRoads.h"
#include "skinprojects/core/AssetConfigLines.h"
#include "skinprojects/core/SkinProjectFiles.h"
#include "skinprojects/frmOpen.h"
#include "skinprojects/frmSave.h"

#include "mainwindow/frmMainNew.h"

#include "document/frmDocument.h"
#include "frame/binding/DapplexLibrary.h"

#include "DemoGame.h"
#include "DisarmedAtExit.h"
#include "DiskFullFromStep.h"
#include "QtTestApplication.h"

#include "host/AtomicFile.h"
#include "host/Bmp.h"
#include "window/Dialogs.h"
#include "window/InputCodes.h"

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
        main->skin().CurrentSkinDirectory = demo.base;
        main->skin().CurrentSkinTemplateDirectory = demo.templ;
        main->skin().CurrentSkinDirectoryKUID = GetKuidFromDirectory(demo.base + "train/");
        main->skin().CurrentSkinTemplateDirectoryKUID = GetKuidFromDirectory(demo.templ);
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

    // Chooses the node of `key` in the open dialog once it shows; an empty
    // key cancels it.
    static void answerOpenDialog(const std::string& key)
    {
        QTimer::singleShot(0, [key] {
            auto* dialog = loadedForm<frmOpen>("frmOpen");
            ASSERT_NE(dialog, nullptr);
            if (!key.empty() && dialog->selectKey(key))
                dialog->confirm();
            if (dialog->isVisible())
                dialog->cmdCancel.click();
        });
    }

    // Two points of the front view inside two different regions of the
    // demo template's mask.
    std::pair<QPoint, QPoint> twoRegions() const
    {
        const auto mask = host::readBmp(demo.templ + "front_mask.bmp");
        EXPECT_TRUE(mask.has_value());
        QPoint first(-1, -1);
        std::uint32_t firstColour = 0;
        for (int y = 0; mask && y < mask->height; y += 3)
            for (int x = 0; x < mask->width; x += 3) {
                const std::uint32_t c = mask->at(x, y) & 0xFFFFFF;
                if (c == 0 || c == 0xFFFFFF)
                    continue;
                if (first.x() < 0) {
                    first = {x, y};
                    firstColour = c;
                } else if (c != firstColour)
                    return {first, QPoint(x, y)};
            }
        ADD_FAILURE() << "the mask holds fewer than two regions";
        return {};
    }

    std::string openKey(const std::string& project) const
    {
        return demo.templ + "\t" + demo.base + "\t" + demo.trains + project + "/";
    }

    testing_support::DemoGame demo;
    window::ScriptedDialogService* dialogs = nullptr;
    std::unique_ptr<mainwindow::frmMainNew> main;
};

TEST_F(MainWindowRoadsTest, SaveButtonSavesTheOpenSkinIntoTheGame)
{
    createDemoDocument();
    main->skin().Saved = false;
    // The first answer installs the content set into the unprepared game.
    answerSaveDialog("Blue Line");
    main->runButtonCommand("save");
    const std::string project = demo.trains + "Blue Line/";
    EXPECT_TRUE(fs::exists(project + "skin.dat"));
    EXPECT_TRUE(fs::exists(project + "colormap.dat"));
    EXPECT_TRUE(fs::exists(project + "main.bmp"));
    EXPECT_EQ(main->skin().CurrentSkinName, project);
    EXPECT_EQ(main->skin().TrainsPath, demo.game);
    EXPECT_TRUE(main->skin().Saved);
    EXPECT_NE(main->ActiveForm, nullptr);

    // The library's own asset search finds the new item in the game, under a
    // KUID of its own.
    frame::DapplexLibrary& library = frame::DapplexLibrary::instance();
    ASSERT_TRUE(library.AssetReset());
    ASSERT_TRUE(library.SearchFolderAssets(demo.game + "World/Custom/", "Trains"));
    int found = 0;
    for (int i = 0; i < library.CountAssets().value_or(0); ++i) {
        const auto paths = library.GetAssetFolderPath(i);
        if (!paths || paths->second.find("Blue Line") == std::string::npos)
            continue;
        ++found;
        const std::string kuid = library.GetAssetKUIDString(i).value_or("");
        EXPECT_EQ(kuid.rfind("<kuid", 0), 0u) << kuid;
        EXPECT_NE(kuid, demo::kTrainKuid);
        EXPECT_EQ(library.GetAssetUsername(i).value_or(""), "Blue Line");
    }
    EXPECT_EQ(found, 1);
    library.AssetReset();
}

TEST_F(MainWindowRoadsTest, AFullDiskDuringTheSavesBitmapExportIsNamedToTheUser)
{
    createDemoDocument();
    main->skin().Saved = false;
    // The disk fills once the save reaches the document's bitmaps.
    testing_support::DisarmedAtExit steps(saveStepFault()), writes(host::atomicWriteFault());
    skinprojectstest::fillTheDiskFromSaveStep(5);
    answerSaveDialog("Blue Line");
    main->runButtonCommand("save");
    ASSERT_FALSE(dialogs->shown.empty());
    EXPECT_NE(dialogs->shown.back().text.find("is full"), std::string::npos) << dialogs->shown.back().text;
    EXPECT_FALSE(main->skin().Saved);
    EXPECT_FALSE(fs::exists(demo.trains + "Blue Line"));
    main->CloseDocument(); // unsaved: no question at the end of the test
}

TEST_F(MainWindowRoadsTest, SaveQuestionOfTheCloseCommandHonoursCancel)
{
    createDemoDocument();
    main->skin().Saved = false;
    dialogs->answers = {window::MessageAnswer::Cancel};
    EXPECT_EQ(main->AskSaveChanges(), mainwindow::RoadResult::Cancelled);
    EXPECT_NE(main->ActiveForm, nullptr);

    dialogs->answers = {window::MessageAnswer::No};
    EXPECT_EQ(main->AskSaveChanges(), mainwindow::RoadResult::Done);
    EXPECT_EQ(main->ActiveForm, nullptr);
}

TEST_F(MainWindowRoadsTest, CreatePaintSaveCloseAndOpenAgainGivesTheSameSkin)
{
    // Create from the demo template.
    answerOpenDialog(demo.templ);
    main->runButtonCommand("create");
    document::frmDocument* doc = main->ActiveForm;
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(doc->caption(), "Skin 1");
    EXPECT_EQ(main->skin().CurrentSkinName, "");
    EXPECT_EQ(main->skin().CurrentSkinDirectory, demo.base);
    EXPECT_EQ(main->skin().CurrentSkinTemplateDirectory, demo.templ);
    EXPECT_EQ(main->skin().CurrentSkinDirectoryKUID, demo::kTrainKuid);
    EXPECT_EQ(main->skin().CurrentSkinTemplateDirectoryKUID, demo::kTemplateKuid);
    EXPECT_TRUE(main->skin().Saved);

    // Paint two regions (a first click selects the view), then a text and
    // its clone on the other side.
    main->CurrentStep = document::StepPaint;
    const auto [a, b] = twoRegions();
    main->setPrimaryColour(0x2040C0);
    main->setSecondaryColour(0x10A010);
    emit doc->pane(document::ViewFront).MouseUp(window::kLeftButton, 0, float(a.x()), float(a.y()));
    emit doc->pane(document::ViewFront).MouseUp(window::kLeftButton, 0, float(a.x()), float(a.y()));
    emit doc->pane(document::ViewFront).MouseUp(window::kRightButton, 0, float(b.x()), float(b.y()));
    ASSERT_EQ(doc->lstColourMap().items().size(), 2u);
    const std::vector<std::string> colourMap = doc->lstColourMap().items();
    EXPECT_FALSE(main->skin().Saved);
    auto& text = *main->skin().FontList.Add("t1", "BLUE LINE");
    text.DisplayView = 0;
    text.FontName = "Arial";
    text.FontSize = 24;
    text.FontColor = 0xFFFFFF;
    text.X = 40;
    text.Y = 12;
    auto& clone = *main->skin().FontList.Add("t1", "BLUE LINE");
    clone.DisplayView = 4;
    clone.FontName = "Arial";
    clone.FontSize = 24;
    clone.FontColor = 0xFFFFFF;
    clone.X = 30.5f;
    clone.Y = 12;
    clone.MirrorStyle = 1;
    text.LinkedLayer = &clone;
    clone.LinkedLayer = &text;

    answerSaveDialog("Blue Line");
    main->runButtonCommand("save");
    const std::string project = demo.trains + "Blue Line/";
    const std::string firstExport = testing_support::DemoGame::read(project + "main.bmp");
    ASSERT_NE(firstExport, "<missing>");
    EXPECT_TRUE(main->skin().Saved);

    // Close, and open it again.
    main->CloseDocument();
    main->skin().FontList.Clear();
    EXPECT_EQ(main->ActiveForm, nullptr);
    answerOpenDialog(openKey("Blue Line"));
    main->runButtonCommand("open");
    doc = main->ActiveForm;
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(doc->caption(), "Skin 2");
    EXPECT_EQ(main->skin().CurrentSkinName, project);
    EXPECT_EQ(main->skin().CurrentSkinDirectory, demo.base);
    EXPECT_EQ(main->skin().CurrentSkinTemplateDirectory, demo.templ);
    EXPECT_EQ(main->skin().CurrentSkinDirectoryKUID, demo::kBaseSkinKuid);
    EXPECT_EQ(doc->lstColourMap().items(), colourMap);
    ASSERT_EQ(main->skin().FontList.Count(), 2u);
    auto* first = main->skin().FontList.Item(1);
    auto* second = main->skin().FontList.Item(2);
    EXPECT_EQ(first->LinkedLayer, second);
    EXPECT_EQ(second->LinkedLayer, first);
    EXPECT_EQ(second->X, 30.5f);
    EXPECT_EQ(second->MirrorStyle, 1);

    // Saved again over itself, it exports the same bitmap.
    answerSaveDialog("Blue Line");
    main->runButtonCommand("save");
    EXPECT_EQ(testing_support::DemoGame::read(project + "main.bmp"), firstExport);
}

TEST_F(MainWindowRoadsTest, OpenRoadHonoursCancelAndRefusesAProjectWithoutItsSources)
{
    createDemoDocument();
    main->skin().Saved = false;
    // Cancel to the save question: nothing changes.
    dialogs->answers = {window::MessageAnswer::Cancel};
    main->runButtonCommand("open");
    EXPECT_NE(main->ActiveForm, nullptr);
    EXPECT_EQ(main->skin().CurrentSkinDirectory, demo.base);

    // No: the document goes; the dialog cancelled leaves none.
    dialogs->answers = {window::MessageAnswer::No};
    answerOpenDialog("");
    main->runButtonCommand("open");
    EXPECT_EQ(main->ActiveForm, nullptr);
    EXPECT_EQ(main->skin().CurrentSkinDirectory, demo.base);

    // Projects whose base skin the folder cache does not know, with or
    // without their template: a document over no base skin would have no
    // views to paint and could not be saved, so the open says so instead.
    const struct {
        std::string kuids, key;
    } strays[] = {
        {"<kuid:1:1>\\<kuid:1:2>", "/\t/\t"},
        {std::string(demo::kTemplateKuid) + "\\<kuid:1:2>", demo.templ + "\t/\t"},
    };
    for (const auto& stray : strays) {
        fs::create_directories(demo.trains + "Stray");
        ASSERT_TRUE(host::replaceFileAtomically(demo.trains + "Stray/skin.dat", "1.6\r\n" + stray.kuids + "\r\n"));
        ASSERT_TRUE(host::replaceFileAtomically(demo.trains + "Stray/colormap.dat", "1.6\r\n"));
        const std::size_t shownBefore = dialogs->shown.size();
        answerOpenDialog(stray.key + demo.trains + "Stray/");
        main->runButtonCommand("open");
        EXPECT_EQ(main->ActiveForm, nullptr) << stray.kuids;
        ASSERT_EQ(dialogs->shown.size(), shownBefore + 1) << stray.kuids;
        EXPECT_NE(dialogs->shown.back().text.find("not found"), std::string::npos);
        EXPECT_EQ(main->skin().CurrentSkinName, "");
    }
}

TEST_F(MainWindowRoadsTest, OpenOfASkinWhoseTemplateMaskCannotBeReadWarnsAndLeavesNoDocument)
{
    createDemoDocument();
    main->skin().Saved = false;
    answerSaveDialog("Blue Line");
    main->runButtonCommand("save");
    ASSERT_TRUE(main->skin().Saved);
    main->CloseDocument();

    // The view's mask cut short, as a copy broken off gives it: the views
    // are made, and their colouring finds no mask to read.
    const std::string mask = demo.templ + "left_mask.bmp";
    ASSERT_GT(fs::file_size(mask), 1000u);
    fs::resize_file(mask, 1000);
    const std::size_t shownBefore = dialogs->shown.size();
    answerOpenDialog(openKey("Blue Line"));
    main->runButtonCommand("open");
    ASSERT_EQ(dialogs->shown.size(), shownBefore + 1);
    EXPECT_EQ(dialogs->shown.back().text, "Template file for this skin not found!.\r\n\r\nOpen has been aborted");
    ASSERT_EQ(main->ActiveForm, nullptr) << "a half-built document is not left open to be painted and saved";

    // With no document, closing the program asks nothing.
    EXPECT_EQ(main->AskSaveChanges(), mainwindow::RoadResult::Done);
    EXPECT_EQ(dialogs->shown.size(), shownBefore + 1);
}

// A project file that stands there but cannot be read (here one grown past
// its reader's bound) is no empty file: opened without it, the skin would
// be saved over its project without its colours.
TEST_F(MainWindowRoadsTest, OpenOfASkinWhoseProjectFileCannotBeReadRefusesAndLeavesNoDocument)
{
    createDemoDocument();
    const auto [a, b] = twoRegions();
    main->CurrentStep = document::StepPaint;
    main->setPrimaryColour(0x2040C0);
    document::frmDocument* doc = main->ActiveForm;
    emit doc->pane(document::ViewFront).MouseUp(window::kLeftButton, 0, float(a.x()), float(a.y()));
    emit doc->pane(document::ViewFront).MouseUp(window::kLeftButton, 0, float(a.x()), float(a.y()));
    ASSERT_FALSE(doc->lstColourMap().items().empty());
    answerSaveDialog("Blue Line");
    main->runButtonCommand("save");
    ASSERT_TRUE(main->skin().Saved);
    main->CloseDocument();

    const std::string colours = demo.trains + "Blue Line/colormap.dat";
    fs::resize_file(colours, kMostProjectFileBytes + 1);
    const std::size_t shownBefore = dialogs->shown.size();
    answerOpenDialog(openKey("Blue Line"));
    main->runButtonCommand("open");
    EXPECT_EQ(main->ActiveForm, nullptr);
    ASSERT_EQ(dialogs->shown.size(), shownBefore + 1);
    EXPECT_NE(dialogs->shown.back().text.find("colormap.dat"), std::string::npos) << dialogs->shown.back().text;
    EXPECT_EQ(fs::file_size(colours), kMostProjectFileBytes + 1);
}

} // namespace
