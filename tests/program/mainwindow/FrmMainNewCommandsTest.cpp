// The main window's commands and life: the seams the other roads plug into,
// the close question, Return to Interface Selector, keys without a document,
// F5 in design mode, Always on Top on activation, the game folder and an
// empty interface name.
#include "MainWindowFixture.h"

#include "mainwindow/LayerDialogs.h"
#include "mainwindow/MainWindowLauncher.h"
#include "mainwindow/SkinProjectRoads.h"

#include "document/frmDocument.h"

#include "frame/core/seams/MainWindowHandOver.h"
#include "frame/state/ProgramState.h"
#include "frame/core/singleinstance/SingleInstance.h"
#include "frame/chooser/frmIntro.h"
#include "frame/windowtools/mdlFloodPctBar.h"
#include "host/Registry.h"
#include "window/Display.h"
#include "window/InputCodes.h"
#include "window/WindowState.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QTimer>

namespace {

using namespace mainwindow_test;

// Both recording fakes push into one shared, ordered log. cancelSaveQuestion chooses the answer
// AskSaveChanges gives.
struct Calls {
    std::vector<std::string> names;
    bool cancelSaveQuestion = false;
};

// Stands in for the save, new and open roads, so a test sees which road a button reached without
// any dialog or file work.
class RecordingRoads : public mainwindow::SkinProjectRoads {
public:
    explicit RecordingRoads(Calls& calls) : calls_(calls) {}
    void SaveSkin(mainwindow::frmMainNew&) override { calls_.names.push_back("SaveSkin"); }
    void CreateNew(mainwindow::frmMainNew&) override { calls_.names.push_back("CreateNew"); }
    void OpenExistingSkin(mainwindow::frmMainNew&) override { calls_.names.push_back("OpenExistingSkin"); }
    // Answers Cancelled only when the test sets the flag, which lets a test stop a close at the
    // save question.
    mainwindow::RoadResult AskSaveChanges(mainwindow::frmMainNew&) override
    {
        calls_.names.push_back("AskSaveChanges");
        return calls_.cancelSaveQuestion ? mainwindow::RoadResult::Cancelled : mainwindow::RoadResult::Done;
    }

private:
    // A reference: the fixture's Calls must outlive the installed fakes, and TearDown uninstalls
    // them.
    Calls& calls_;
};

class RecordingDialogs : public mainwindow::LayerDialogs {
public:
    explicit RecordingDialogs(Calls& calls) : calls_(calls) {}
    // The step is recorded at the moment the dialog is asked for, so a test can tell which step
    // the command made current first.
    void addText(mainwindow::frmMainNew& main) override { calls_.names.push_back("addText " + std::to_string(main.CurrentStep)); }
    void addLogo(mainwindow::frmMainNew& main) override { calls_.names.push_back("addLogo " + std::to_string(main.CurrentStep)); }
    // Edits are not recorded; these tests only follow adds.
    void editText(mainwindow::frmMainNew&, document::clsFontProperties&) override {}
    void editLogo(mainwindow::frmMainNew&, document::clsImageProperties&, const std::string&) override {}

private:
    Calls& calls_;
};

class Commands : public MainWindowTest {
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        // The fakes are installed after the base setup, and the interface "Test" is written with
        // no extra lines.
        mainwindow::setSkinProjectRoads(std::make_unique<RecordingRoads>(calls));
        mainwindow::setLayerDialogs(std::make_unique<RecordingDialogs>(calls));
        writeInterface("Test", {});
    }
    void TearDown() override
    {
        // The flag is cleared before the base teardown, so any save question asked while tearing
        // down answers Done and is not cancelled.
        calls.cancelSaveQuestion = false;
        MainWindowTest::TearDown();
        // The fakes stay installed through the base teardown, so anything it triggers still
        // reaches them.
        mainwindow::setSkinProjectRoads(nullptr);
        mainwindow::setLayerDialogs(nullptr);
        // Design mode is program-wide state; without this reset the F5 test would leak it into
        // later tests.
        frame::InterfaceDesignMode = false;
    }
    // Sends a left press and then a release at local point (2, 2), with the global position mapped
    // from the widget. The release carries NoButton as held, because the button is up by then.
    void clickOn(QWidget& w)
    {
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(2, 2), QPointF(w.mapToGlobal(QPoint(2, 2))), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&w, &press);
        QMouseEvent release(QEvent::MouseButtonRelease, QPointF(2, 2), QPointF(w.mapToGlobal(QPoint(2, 2))),
                            Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&w, &release);
    }
    // Sends only a key press, always to the main window, with no release.
    void key(Qt::Key k, Qt::KeyboardModifiers mods, const QString& text = {})
    {
        QKeyEvent press(QEvent::KeyPress, k, mods, text);
        QCoreApplication::sendEvent(main.get(), &press);
    }
    Calls calls;
};

TEST_F(Commands, ButtonsAndStepsReachTheirSeams)
{
    open("Test");
    // Buttons 0, 1 and 7 are expected to reach CreateNew, OpenExistingSkin and SaveSkin, in that
    // order.
    clickOn(main->picSkinnedButtons(0));
    clickOn(main->picSkinnedButtons(1));
    clickOn(main->picSkinnedButtons(7));
    clickOn(main->picSkinnedButtons(2)); // no document: nothing, the step stays
    EXPECT_EQ(main->CurrentStep, 0);
    EXPECT_EQ(calls.names, (std::vector<std::string>{"CreateNew", "OpenExistingSkin", "SaveSkin"}));

    writeSkin();
    // A document is needed for the step commands; clearing the log keeps the calls made before it
    // out of the next check.
    main->CreateNewFromTemplate(skin.path(), templ.path());
    calls.names.clear();
    // Step 2 asks for a text with step 2 current, and button 6 asks for a logo with step 3
    // current. Clicking step 4 reaches SaveSkin.
    clickOn(main->picSkinnedSteps(2));
    clickOn(main->picSkinnedSteps(2)); // the current step again runs its action again
    clickOn(main->picSkinnedButtons(6));
    clickOn(main->picSkinnedSteps(4));
    EXPECT_EQ(calls.names, (std::vector<std::string>{"addText 2", "addText 2", "addLogo 3", "SaveSkin"}));

    main->setPrimaryColour(0x123456);
    main->setSecondaryColour(0x654321);
    // Button 10 swaps the two colours: primary 0x123456 and secondary 0x654321 trade places.
    clickOn(main->picSkinnedButtons(10));
    EXPECT_EQ(main->primaryColour(), 0x654321u);
    EXPECT_EQ(main->secondaryColour(), 0x123456u);
    // Button 11 resets them to 0 (black) and 16777215, which is 0xFFFFFF (white).
    clickOn(main->picSkinnedButtons(11));
    EXPECT_EQ(main->primaryColour(), 0u);
    EXPECT_EQ(main->secondaryColour(), 16777215u);
    // Button 12 opens help; the fixture's dialogs record the page they were asked to open.
    clickOn(main->picSkinnedButtons(12));
    ASSERT_EQ(dialogs->helpShown.size(), 1u);
    // Where the desktop cannot open the page, a message says where it is.
    dialogs->helpOpens = false;
    // The count taken before the click lets the check see exactly one new message.
    const std::size_t asked = dialogs->shown.size();
    clickOn(main->picSkinnedButtons(12));
    ASSERT_EQ(dialogs->shown.size(), asked + 1);
    // The new message must contain the place of the help page recorded on the first click.
    EXPECT_NE(dialogs->shown.back().text.find(dialogs->helpShown.back()), std::string::npos);
}

TEST_F(Commands, TheCloseQuestionCanKeepTheWindowAndReturnToTheChooser)
{
    open("Test");
    // A second loaded form shows whether a completed return unloads every window, not only the
    // main one.
    window::Form other("frmOther");
    other.Load();
    // With the save question cancelled, the return stops and both windows stay loaded.
    calls.cancelSaveQuestion = true;
    main->ReturnToInterfaceSelector();
    EXPECT_TRUE(main->isLoaded()) << "cancelled at the save question";
    EXPECT_TRUE(other.isLoaded());
    calls.cancelSaveQuestion = false;
    // A font layer is added so that reopening has to start with an empty list again.
    main->skin().FontList.Add("a", "text", "");
    main->ReturnToInterfaceSelector();
    EXPECT_FALSE(main->isLoaded());
    EXPECT_FALSE(other.isLoaded()) << "every other window goes with it";

    // Shown again: new empty lists, step 0 and the interface then chosen.
    main->CurrentStep = 3;
    open("Test");
    // Reopening clears the font list and resets the step set to 3 just before back to 0.
    EXPECT_EQ(main->skin().FontList.Count(), 0u);
    EXPECT_EQ(main->CurrentStep, 0);
}

// The road of the program itself, in its event loop: the chooser continues
// by itself to the one interface that fits (the other is too large for the
// monitor, a third has an empty "Interface.txt"), and "Return to Interface
// Selector" leads, by the chooser's load rule, straight back into the main
// window; the loop runs on until the test ends it.
TEST_F(Commands, ReturnToTheChooserWithOneFittingInterfaceOpensTheMainWindowAgain)
{
    // The runtime folder is private to the test; releaseSingleInstance at the end pairs with it.
    testing_support::TempFolder runtime;
    ::setenv("XDG_RUNTIME_DIR", runtime.path().c_str(), 1);
    // A 1024 x 768 monitor makes the 1280 x 1024 interface "Big" too large.
    window::overrideMonitorSize(QSize(1024, 768));
    for (const auto& [name, text] : {std::pair<std::string, std::string>{"Big", "resolution=1280x1024\r\n"}, {"Empty", ""}}) {
        std::filesystem::create_directories(program / ("Interfaces/" + name));
        // Binary mode writes "\r\n" unchanged.
        std::ofstream(program / ("Interfaces/" + name + "/Interface.txt"), std::ios::binary) << text;
    }
    // The real launcher makes the chooser open an actual frmMainNew rather than a fake.
    frame::setMainWindowLauncher(std::make_unique<mainwindow::frmMainNewLauncher>());

    std::vector<std::string> seen;
    // Records, at two moments, whether the main window and the chooser are visible.
    const auto note = [&](const char* when) {
        const mainwindow::frmMainNew* shown = mainwindow::MainWindow();
        seen.push_back(std::string(when) + ": main " + (shown && shown->isVisible() ? "shown" : "not shown") +
                       ", chooser " + (frame::InterfaceChooser().isVisible() ? "shown" : "hidden"));
    };
    // Each step waits for the main window to be shown, however long a loaded
    // machine takes to show it, and the loop is then given time to end by
    // itself before the test ends it.
    const auto mainShown = [] {
        const mainwindow::frmMainNew* shown = mainwindow::MainWindow();
        return shown && shown->isVisible() && !frame::InterfaceChooser().isVisible();
    };
    // start, end and limit fire once; poll repeats every 10 ms until stopped.
    QTimer start, poll, end, limit;
    for (QTimer* timer : {&start, &end, &limit})
        timer->setSingleShot(true);
    poll.setInterval(10);
    bool returned = false;
    // start fires only once exec has begun, so the chooser is shown from inside the running event
    // loop.
    QObject::connect(&start, &QTimer::timeout, [&] {
        frame::showInterfaceChooser(false);
        poll.start();
    });
    // The first time the main window is shown, poll triggers Return. The second time, it stops and
    // arms end.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (!mainShown())
            return;
        if (!returned) {
            note("opened");
            returned = true;
            // The unload that goes first is done before the trigger returns, so
            // a main window shown after it is the one shown again.
            mainwindow::MainWindow()->cmdReturn->action().trigger();
            return;
        }
        poll.stop();
        // The 400 ms give the loop a chance to end by itself before end exits with 7.
        end.start(400);
    });
    QObject::connect(&end, &QTimer::timeout, [&] {
        note("returned");
        QCoreApplication::exit(7);
    });
    // After 60 s, limit exits with 8, so a hang fails the status check instead of blocking the
    // test run.
    QObject::connect(&limit, &QTimer::timeout, [] { QCoreApplication::exit(8); });
    start.start(0);
    limit.start(60000);
    // exec returns the code passed to QCoreApplication::exit: 7 from end, 8 from limit.
    const int status = QCoreApplication::exec();

    EXPECT_EQ(status, 7) << "the event loop ended by itself";
    EXPECT_EQ(seen, (std::vector<std::string>{"opened: main shown, chooser hidden", "returned: main shown, chooser hidden"}));
    ASSERT_NE(mainwindow::MainWindow(), nullptr);
    EXPECT_EQ(mainwindow::MainWindow()->CurrentInterfaceName, "Test");
    // The return asks the save question exactly once.
    EXPECT_EQ(std::count(calls.names.begin(), calls.names.end(), "AskSaveChanges"), 1);

    // The cleanup undoes every global change this test made (window, launcher, monitor override,
    // single instance, program state and environment), so later tests start clean.
    mainwindow::MainWindow()->Unload();
    mainwindow::destroyMainWindow();
    frame::setMainWindowLauncher(nullptr);
    window::overrideMonitorSize(std::nullopt);
    frame::releaseSingleInstance();
    frame::resetProgramState();
    ::unsetenv("XDG_RUNTIME_DIR");
}

TEST_F(Commands, KeysWithoutADocumentAndF5InDesignModeOnly)
{
    open("Test");
    // These keys are sent with no document open; the test only needs them to return without acting
    // on anything.
    key(Qt::Key_Z, Qt::ControlModifier);
    key(Qt::Key_Space, Qt::NoModifier, " ");
    window::PictureBox& undo = main->picSkinnedButtons(3);
    // Moving the undo button to (1, 1) makes a re-applied interface visible as a move back.
    undo.Move(1, 1, undo.width(), undo.height());
    key(Qt::Key_F5, Qt::NoModifier);
    EXPECT_EQ(undo.pos(), QPoint(1, 1)) << "F5 outside design mode does nothing";
    frame::InterfaceDesignMode = true;
    key(Qt::Key_F5, Qt::NoModifier);
    EXPECT_EQ(undo.pos(), QPoint(90, 100)) << "the interface applied again";
}

TEST_F(Commands, AlwaysOnTopIsReappliedOnlyWhenLost)
{
    open("Test");
    main->show();
    main->cmdOnTop->action().trigger();
    ASSERT_TRUE(window::isTopmost(*main));
    // The native window id is kept so that recreating the window, as a topmost change might, would
    // show up.
    const WId before = main->winId();
    // Activation is both sent directly and requested through activateWindow, with events processed
    // after it.
    QEvent activation(QEvent::ActivationChange);
    QCoreApplication::sendEvent(main.get(), &activation);
    main->activateWindow();
    QCoreApplication::processEvents();
    EXPECT_EQ(main->winId(), before) << "already on top: the window is left alone";
    // Topmost is taken away behind the program's back; the next activation should put it back.
    window::setTopmost(*main, false);
    main->activateWindow();
    QCoreApplication::processEvents();
    // The platform may not activate the window (for example offscreen), so the check runs only
    // when it did.
    if (main->isActiveWindow()) {
        EXPECT_TRUE(window::isTopmost(*main));
    }
}

TEST_F(Commands, NoGameFolderIsNoGameAndAnEmptyInterfaceNameGivesAFrame)
{
    // An empty interface name gives no game folder, a caption bar and no message.
    open("");
    EXPECT_EQ(main->skin().TrainsPath, "");
    EXPECT_TRUE(window::hasCaptionBar(*main));
    EXPECT_TRUE(dialogs->shown.empty());
    main->Unload();

    // The game folder comes from the "Path" value of the registered App Paths entry. The program
    // adds a trailing "/" to it, as the expected TrainsPath shows.
    ASSERT_TRUE(host::Registry::setString(host::Hive::LocalMachine,
                                          "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\malvek.exe", "Path",
                                          "/games/brantel"));
    open("Test");
    EXPECT_EQ(main->skin().TrainsPath, "/games/brantel/");
    // AppPath is the program folder the fixture set up.
    EXPECT_EQ(main->AppPath, program.path());
}

TEST_F(Commands, TheDocumentsProgressDrawsInThePercentBar)
{
    open("Test");
    document::DocumentHost& host = main->documentHost();
    // 10 is the total; FloodUpdate(10) then fills the whole bar.
    host.FloodShow(10, "Colouring");
    EXPECT_FALSE(main->tbFlood->isHidden());
    host.FloodUpdate(10);
    // The bar is 100 pixels wide in this interface, so x = 99 is its last column.
    EXPECT_EQ(pixelOf(*main->tbFlood, 99, 0), 0x00FF00u) << "the full half of percentbar.bmp";
    host.FloodHide();
    EXPECT_TRUE(main->tbFlood->isHidden());
}

} // namespace
