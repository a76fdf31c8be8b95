// The save road from the main window's side: a real document made from the
// demo base skin and template, a stand-in for the main window, the save
// dialog answered by script, and the demo game as the product.
#include "skinprojects/SaveRoad.h"
#include "skinprojects/core/AssetConfigLines.h"
#include "skinprojects/core/OriginList.h"
#include "skinprojects/frmSave.h"

#include "document/frmDocument.h"

#include "CloneLayers.h"
#include "DemoGame.h"
#include "QtTestApplication.h"
#include "program/DocumentHostStandIn.h"

#include "host/Bmp.h"
#include "host/Paths.h"
#include "host/StagingArea.h"
#include "skinprojects/core/SkinProjectSave.h"
#include "window/Dialogs.h"
#include "window/Settings.h"

#include <gtest/gtest.h>

#include <QTimer>

#include <fcntl.h>
#include <filesystem>
#include <sys/file.h>
#include <unistd.h>

namespace {

using namespace skinprojects;
namespace fs = std::filesystem;

class StandInMainWindow : public SaveRoadWindow, public testing_support::DocumentHostStandIn {
public:
    // Both
    document::OpenSkin& skin() override { return model; }

    // SaveRoadWindow
    document::frmDocument* ActiveForm() override { return document.get(); }
    void closeDocument() override { document.reset(); }
    window::Form& mainForm() override { return *document; }
    bool alwaysOnTop() const override { return false; }

    // DocumentHost
    int CurrentStep() const override { return document::StepSave; }
    std::uint32_t primaryColour() const override { return 0; }
    std::uint32_t secondaryColour() const override { return 0xFFFFFF; }
    void setPrimaryColour(std::uint32_t) override {}
    void setSecondaryColour(std::uint32_t) override {}
    void FloodShow(int, const std::string&) override {}
    void editImageLayer(document::clsImageProperties&, const std::string&) override {}

    document::OpenSkin model{.TrainsPath = "/"};
    std::unique_ptr<document::frmDocument> document;
};

const std::string kSaveRoadFixtures = std::string(DAPPLEX_SOURCE_ROOT) + "/tests/program/skinprojects/fixtures/";

class SaveRoad : public ::testing::Test {
protected:
    void SetUp() override
    {
        testing_support::qtTestApplication();
        // installDialogs takes ownership of the service, while the raw pointer kept in `dialogs`
        // lets the tests script answers and read `shown` and `beeps` afterwards.
        dialogs = new window::ScriptedDialogService;
        window::installDialogs(std::unique_ptr<window::DialogService>(dialogs));
        main.model.CurrentSkinDirectory = demo.base;
        main.model.CurrentSkinTemplateDirectory = demo.templ;
        // The base skin's KUID is read from its train/ subfolder, but the template's KUID comes
        // from the template folder itself.
        main.model.CurrentSkinDirectoryKUID = GetKuidFromDirectory(demo.base + "train/");
        main.model.CurrentSkinTemplateDirectoryKUID = GetKuidFromDirectory(demo.templ);
        // The document is built on `main`, so it works on the same model and host that SaveSkin is
        // later given. Load runs before CreateDocument, which is handed the two directories just
        // stored in the model.
        main.document = std::make_unique<document::frmDocument>(main);
        main.document->Load();
        main.document->CreateDocument(main.model.CurrentSkinDirectory, main.model.CurrentSkinTemplateDirectory);
        // Two colour map entries, each of six tab-separated numbers, must turn into colour views
        // for the setup to go on.
        main.document->AddColourStringToColourMap("64\t0\t0\t0\t32\t160");
        main.document->AddColourStringToColourMap("0\t64\t0\t200\t200\t0");
        ASSERT_TRUE(main.document->ColourViewsFromColourMap());
        testing_support::addCloneLayers(main.model.FontList, main.model.ImageList);
    }
    // The document is dropped while the dialog service is still installed, and only then is the
    // service removed.
    void TearDown() override
    {
        main.document.reset();
        window::installDialogs(nullptr);
    }

    // Fills the save dialog once it shows and presses Save; `then` runs
    // after the check when the dialog stays open.
    void answerSaveDialog(const std::string& name, std::function<void(frmSave&)> then = {})
    {
        // A zero-delay single shot runs only once control reaches the event loop, which here is
        // the loop run while SaveSkin waits on the save dialog. That is how a test answers a
        // dialog that blocks its own call.
        QTimer::singleShot(0, [this, name, then] {
            frmSave* dialog = nullptr;
            // Every loaded form is scanned by its form name; if several match, the last one wins.
            for (window::Form* form : window::Form::loadedForms())
                if (form->formName() == "frmSave")
                    dialog = static_cast<frmSave*>(form);
            // A failed ASSERT here returns from the lambda only, not from the test, so SaveSkin
            // can still be left waiting.
            ASSERT_NE(dialog, nullptr);
            // The name the dialog proposed is recorded before it is overwritten; the second save
            // in the first test checks it.
            proposed = dialog->txtName.caption();
            dialog->txtName.setCaption(name);
            dialog->txtCompany.setCaption("Kelmor Rail");
            dialog->cmboCountry.setListIndex(dialog->cmboCountry.findText("GB - UNITED KINGDOM"));
            dialog->txtEra.setCaption("1990,2000");
            // SaveCheck hides the dialog when it accepts the input. If the dialog is still
            // visible, the input was refused: `then` may look at it, and Cancel is pressed so
            // SaveSkin's wait ends.
            dialog->SaveCheck();
            if (dialog->isVisible()) {
                if (then)
                    then(*dialog);
                // This is checked again because `then` may already have closed the dialog.
                if (dialog->isVisible())
                    dialog->cmdCancel.click();
            }
        });
    }

    std::string fixture(const std::string& name) { return testing_support::DemoGame::read(kSaveRoadFixtures + name); }

    // `demo` is declared before `main`, so it is built first and destroyed after the document that
    // uses its paths.
    testing_support::DemoGame demo;
    StandInMainWindow main;
    window::ScriptedDialogService* dialogs = nullptr;
    std::string proposed;
};

TEST_F(SaveRoad, SaveOfTheDemoSkinGivesTheExpectedFilesByteForByte)
{
    // The product is not prepared: the first answer installs the content set.
    answerSaveDialog("Blue Line");
    // No marker exists yet, so the install question comes first; the scripted service's default
    // answer lets the install go ahead, as the marker checked below shows.
    EXPECT_EQ(SaveSkin(main), SaveOutcome::Saved);
    EXPECT_TRUE(main.model.Saved);
    EXPECT_EQ(main.model.TrainsPath, demo.game);
    const std::string project = demo.trains + "Blue Line/";
    EXPECT_EQ(main.model.CurrentSkinName, project);
    EXPECT_TRUE(fs::exists(demo.game + "World/Dapplex.qa"));
    // Exactly one beep is expected over the whole save.
    EXPECT_EQ(dialogs->beeps, 1);

    EXPECT_EQ(demo.read(project + "config.txt"), fixture("demo-save/config.txt"));
    EXPECT_EQ(demo.read(project + "skin.dat"), fixture("demo-save/skin.dat"));
    EXPECT_EQ(demo.read(project + "colormap.dat"), fixture("demo-save/colormap.dat"));
    // Every path under the project is joined one per line and compared with the stored listing, so
    // an extra or missing file fails the test.
    std::string listing;
    for (const auto& [path, bytes] : testing_support::DemoGame::tree(project))
        listing += path + "\n";
    EXPECT_EQ(listing, fixture("demo-save/listing.txt"));

    // The next save proposes the name just used, asks before overwriting,
    // and a name in another case names the same project.
    answerSaveDialog("BLUE line");
    EXPECT_EQ(SaveSkin(main), SaveOutcome::Saved);
    EXPECT_EQ(proposed, "Blue Line");
    EXPECT_EQ(dialogs->shown.back().title, "Replace existing");
    EXPECT_EQ(dialogs->shown.back().text, "BLUE line already exists. Do you want to replace it?");
    EXPECT_EQ(main.model.CurrentSkinName, project);
    EXPECT_EQ(host::listFolder(demo.trains).size(), 1u);
}

TEST_F(SaveRoad, FolderOfThatNameWithoutProjectFilesIsNotOverwritten)
{
    // Writing the marker makes the product count as prepared, so no install question is asked.
    ASSERT_TRUE(host::replaceFileAtomically(demo.game + "World/Dapplex.qa", "ready"));
    // "other" matches this folder without regard to case. Because the folder holds no project
    // files, the save is refused with a critical message and the folder stays empty.
    fs::create_directories(demo.trains + "Other");
    answerSaveDialog("other");
    EXPECT_EQ(SaveSkin(main), SaveOutcome::Cancelled);
    EXPECT_EQ(dialogs->shown.back().icon, window::MessageIcon::Critical);
    EXPECT_TRUE(host::listFolder(demo.trains + "Other").empty());
}

TEST_F(SaveRoad, DecliningTheInstallSavesNothing)
{
    // The first answer declines the install, so no marker appears and nothing is written.
    dialogs->answers = {window::MessageAnswer::No};
    answerSaveDialog("Blue Line");
    EXPECT_EQ(SaveSkin(main), SaveOutcome::Cancelled);
    EXPECT_FALSE(fs::exists(demo.game + "World/Dapplex.qa"));
    EXPECT_TRUE(host::listFolder(demo.trains).empty());
    EXPECT_EQ(dialogs->shown.back().icon, window::MessageIcon::Exclamation);
}

TEST_F(SaveRoad, InstallThatLeavesNoMarkerSavesNothing)
{
    // With the marker taken out of the install source, the install copies its content (the config
    // checked below) but leaves no marker. The save then stops with a message containing "not
    // saved".
    fs::remove(demo.program / "_inst/World/Dapplex.qa");
    dialogs->answers = {window::MessageAnswer::Yes};
    answerSaveDialog("Blue Line");
    EXPECT_EQ(SaveSkin(main), SaveOutcome::Cancelled);
    EXPECT_FALSE(fs::exists(demo.game + "World/Dapplex.qa"));
    EXPECT_TRUE(fs::exists(demo.game + "World/Custom/Dapplex/corvel_d40/config.txt"));
    EXPECT_TRUE(host::listFolder(demo.trains).empty());
    EXPECT_NE(dialogs->shown.back().text.find("not saved"), std::string::npos);
}

TEST_F(SaveRoad, SaveIsRefusedWithAMessageWhenTheSourcesAreIncomplete)
{
    // No save dialog answer is queued: the missing mask is reported before that dialog shows, so
    // exactly one message is expected.
    fs::remove(demo.templ + "main_mask.bmp");
    EXPECT_EQ(SaveSkin(main), SaveOutcome::Failed);
    ASSERT_EQ(dialogs->shown.size(), 1u);
    EXPECT_NE(dialogs->shown[0].text.find("main_mask.bmp"), std::string::npos);
    EXPECT_TRUE(main.document);  // the export never closed the document
    EXPECT_FALSE(main.model.Saved);

    // A blank template path fails with this exact text.
    main.model.CurrentSkinTemplateDirectory.clear();
    EXPECT_EQ(SaveSkin(main), SaveOutcome::Failed);
    EXPECT_EQ(dialogs->shown.back().text, "current template path is blank!?");
}

TEST_F(SaveRoad, AskSaveChangesFollowsTheCancelProtocol)
{
    // Cancel: the document stays.
    dialogs->answers = {window::MessageAnswer::Cancel};
    EXPECT_EQ(AskSaveChanges(main), mainwindow::RoadResult::Cancelled);
    EXPECT_TRUE(main.document);

    // Yes, then the save dialog cancelled: the document stays.
    dialogs->answers = {window::MessageAnswer::Yes};
    // This lambda presses Cancel on whatever save dialog is open instead of filling it in.
    QTimer::singleShot(0, [] {
        for (window::Form* form : window::Form::loadedForms())
            if (form->formName() == "frmSave")
                static_cast<frmSave*>(form)->cmdCancel.click();
    });
    EXPECT_EQ(AskSaveChanges(main), mainwindow::RoadResult::Cancelled);
    EXPECT_TRUE(main.document);

    // Yes, and the save fails: the document stays, unsaved.
    fs::remove_all(demo.base + "train");
    dialogs->answers = {window::MessageAnswer::Yes};
    EXPECT_EQ(AskSaveChanges(main), mainwindow::RoadResult::Cancelled);
    EXPECT_TRUE(main.document);
    EXPECT_FALSE(main.model.Saved);

    // No: the document is closed.
    dialogs->answers = {window::MessageAnswer::No};
    EXPECT_EQ(AskSaveChanges(main), mainwindow::RoadResult::Done);
    EXPECT_FALSE(main.document);

    // Nothing open: nothing asked.
    const std::size_t asked = dialogs->shown.size();
    EXPECT_EQ(AskSaveChanges(main), mainwindow::RoadResult::Done);
    EXPECT_EQ(dialogs->shown.size(), asked);
    EXPECT_EQ(SaveSkin(main), SaveOutcome::NoDocument);
}

TEST_F(SaveRoad, SaveDialogFields)
{
    ASSERT_TRUE(host::replaceFileAtomically(demo.game + "World/Dapplex.qa", "ready"));
    {
        // The dialog is built straight on `main`, outside SaveSkin, so that its defaults can be
        // read.
        frmSave dialog(main);
        dialog.SetupDefault();
        EXPECT_EQ(dialog.txtName.caption(), "");  // after a create
        EXPECT_FALSE(dialog.cmdSave.isEnabled());
        EXPECT_TRUE(dialog.txtEra.isReadOnly());
        EXPECT_EQ(dialog.txtEra.caption(), "2000");
        EXPECT_EQ(dialog.cmboCountry.text(), "Australasia");
        // txtPath shows the game path without its trailing slash.
        EXPECT_EQ(dialog.txtPath.caption() + "/", demo.game);
        // kOriginSeparator is used as a list index; the text expected afterwards is "Africa".
        dialog.cmboCountry.setListIndex(int(kOriginSeparator));
        EXPECT_EQ(dialog.cmboCountry.text(), "Africa");
        // A name of removed characters only: stored settings, empty result.
        dialog.txtName.setCaption("???");
        dialog.SaveCheck();
        EXPECT_EQ(dialog.txtName.caption(), "");
        // An empty tag means no name is handed back, and the dialog is hidden even so.
        EXPECT_EQ(dialog.tag(), "");
        EXPECT_FALSE(dialog.isVisible());
        dialog.Unload();
    }
    // A stored origin that is not in the list leaves the combo with no selection (index -1) and
    // empty text.
    window::saveSetting("Brantel Dapplex", "Settings", "Origin", "Atlantis");
    frmSave dialog(main);
    dialog.SetupDefault();
    EXPECT_EQ(dialog.cmboCountry.listIndex(), -1);
    EXPECT_EQ(dialog.cmboCountry.text(), "");
    dialog.Unload();
}

TEST_F(SaveRoad, SavedDocumentIsLeftToItsCallerWithoutAQuestion)
{
    main.model.Saved = true;
    EXPECT_EQ(AskSaveChanges(main), mainwindow::RoadResult::Done);
    EXPECT_TRUE(dialogs->shown.empty());
    // The empty `shown` list proves no question was asked for a saved document.
    EXPECT_TRUE(main.document);  // AskSaveChanges leaves a saved document to its caller
}

// Records, for every message shown, whether the lock of the game's staging
// area was free then: a message waits for the user, and another program's
// save or install must not wait with it.
class LockWatchingDialogs : public window::ScriptedDialogService {
public:
    explicit LockWatchingDialogs(std::string holder) : holder_(std::move(holder)) {}
    // Before each message, the lock on the holder directory is probed with a non-blocking
    // exclusive flock. If the probe gets the lock, no one held it; closing the descriptor releases
    // it again. If the open fails, the lock counts as not free.
    window::MessageAnswer messageBox(const window::MessageRequest& request) override
    {
        const int fd = ::open(holder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        const bool free = fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0;
        if (fd >= 0)
            ::close(fd);
        // One entry is pushed per message in order, so `lockFree` lines up with `shown`.
        lockFree.push_back(free);
        return ScriptedDialogService::messageBox(request);
    }
    std::vector<bool> lockFree;

private:
    std::string holder_;
};

TEST_F(SaveRoad, MaskThatTurnsUnusableDuringTheSaveIsReportedOnceTheGameIsFree)
{
    ASSERT_TRUE(host::replaceFileAtomically(demo.game + "World/Dapplex.qa", "ready"));
    // The game's staging area supplies the holder path whose flock the watching service probes.
    const host::StagingArea area = host::stagingAreaOf(demo.game);
    ASSERT_TRUE(area.found());
    auto* watching = new LockWatchingDialogs(area.holder);
    window::installDialogs(std::unique_ptr<window::DialogService>(watching));
    // `dialogs` is pointed at the new service, so the fixture's pointer names the one now
    // installed.
    dialogs = watching;
    // The template's mask is replaced by one of another size after the
    // sources were checked, as another program may replace it.
    saveStepFault().arm([this](std::size_t step) {
        if (step == 5) {
            EXPECT_TRUE(host::writeBmp24(demo.templ + "main_mask.bmp", host::Image(3, 3)));
        }
        return false;
    });
    answerSaveDialog("Blue Line");
    EXPECT_EQ(SaveSkin(main), SaveOutcome::Failed);
    // The hook is disarmed right after the save, so it does not reach code outside this test.
    saveStepFault().disarm();
    ASSERT_FALSE(watching->shown.empty());
    // Every message must have been shown while the staging lock was free.
    EXPECT_EQ(watching->lockFree, std::vector<bool>(watching->shown.size(), true));
    EXPECT_NE(watching->shown.back().text.find("main_mask.bmp"), std::string::npos);
    // The failed save must leave no project folder behind.
    EXPECT_FALSE(fs::exists(demo.trains + "Blue Line"));
}

} // namespace
