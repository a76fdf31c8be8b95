// The interface chooser offscreen: which interfaces it lists, what it keeps
// in the settings store, when it continues by itself, its keys, and the way
// back from the main window with a list built afresh.
#include "frame/core/seams/MainWindowHandOver.h"
#include "frame/state/ProgramState.h"
#include "frame/core/singleinstance/SingleInstance.h"
#include "frame/chooser/frmIntro.h"
#include "program/frame/FrameProgramTest.h"

#include "TempFolder.h"
#include "host/Bmp.h"
#include "host/ProgramFolder.h"
#include "window/Dialogs.h"
#include "window/Display.h"
#include "window/ImageBox.h"
#include "window/ListView.h"
#include "window/Settings.h"
#include "window/StandardControls.h"

#include <gtest/gtest.h>

#include "QtTestApplication.h"

#include <QKeyEvent>

#include <cstdlib>
#include <unistd.h>
#include <filesystem>
#include <fstream>

namespace {

// Stands in for the main window: it records each name it is asked to open and reports success. It
// holds a reference to the fixture's vector, so TearDown removes it before the fixture goes.
struct RecordingLauncher : frame::MainWindowLauncher {
    explicit RecordingLauncher(std::vector<std::string>& opened) : opened(opened) {}
    bool openMainWindow(const std::string& name) override
    {
        opened.push_back(name);
        return true;
    }
    std::vector<std::string>& opened;
};

std::string setting(const char* key)
{
    return window::getSetting("Brantel Dapplex", "Settings", key, "<none>");
}

class Chooser : public frame_testing::FrameProgramTest {
protected:
    // The chooser tests take the single-instance lock in a runtime folder of their own.
    Chooser() : FrameProgramTest(Lock::OwnRuntimeFolder) {}
    void SetUp() override
    {
        FrameProgramTest::SetUp();
        // A 1024 x 768 monitor decides which interfaces fit: 1024x768 itself does, 1280x1024 does
        // not.
        window::overrideMonitorSize(QSize(1024, 768));
        frame::setMainWindowLauncher(std::make_unique<RecordingLauncher>(opened));
    }
    void TearDown() override
    {
        frame::setMainWindowLauncher(nullptr);
        window::overrideMonitorSize(std::nullopt);
        FrameProgramTest::TearDown();
    }

    // Writes in binary so the \r\n line ends stay as given; fileName lets a test vary the header
    // file's name or its case.
    void addInterface(const std::string& name, const std::string& text, const std::string& fileName = "Interface.txt")
    {
        const std::string folder = program / ("Interfaces/" + name + "/");
        std::filesystem::create_directories(folder);
        std::ofstream(folder + fileName, std::ios::binary) << text;
    }
    void addScreenshot(const std::string& name)
    {
        // An 8 x 6 image, whose width the preview is checked against.
        host::Image image(8, 6);
        for (int y = 0; y < 6; ++y)
            for (int x = 0; x < 8; ++x)
                image.row(y)[x] = 0x00FF00;
        std::ofstream(program / ("Interfaces/" + name + "/screenshot.bmp"), std::ios::binary) << host::encodeBmp24(image);
    }
    std::vector<std::string> listed(const frame::frmIntro& chooser) const
    {
        std::vector<std::string> names;
        for (int i = 0; i < chooser.LVInterfaces().itemCount(); ++i)
            names.push_back(chooser.LVInterfaces().itemText(i));
        return names;
    }
    // Empty when no row is selected.
    std::string selected(const frame::frmIntro& chooser) const
    {
        const int position = chooser.LVInterfaces().selectedPosition();
        return position < 0 ? std::string() : chooser.LVInterfaces().itemText(position);
    }
    // Sends a press and then a release, as a real keystroke does.
    void key(QWidget* widget, int code, const QString& text = {})
    {
        QKeyEvent press(QEvent::KeyPress, code, Qt::NoModifier, text);
        QApplication::sendEvent(widget, &press);
        QKeyEvent release(QEvent::KeyRelease, code, Qt::NoModifier, text);
        QApplication::sendEvent(widget, &release);
    }
    // Lets the 1 ms continue timer run.
    void settle()
    {
        // Twenty rounds of up to 5 ms of event processing and 2 ms of sleep give the timer time to
        // fire.
        for (int i = 0; i < 20; ++i) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            ::usleep(2000);
        }
    }

    std::vector<std::string> opened;
};

TEST_F(Chooser, ListsTheInterfacesThatFitTheMonitorWithTheirHeader)
{
    // Of these, only Default  800, Spaced (exactly the monitor's size) and Lower (header file
    // named in another case) fit and have a header. Big is too large, NoFile has no Interface.txt,
    // and LastLineWins takes its later 2000x2000. NoResolution, Malformed and Commented have no
    // usable resolution.
    addInterface("Default  800", "// a comment line\r\n  author = Someone Made Up \r\nRESOLUTION=800x600\r\nversion=1.6\r\n");
    addScreenshot("Default  800");
    addInterface("Big", "resolution=1280x1024\r\n");
    addInterface("Spaced", "Resolution = 1024 x 768\r\n");
    addInterface("Lower", "resolution=640x480\r\n", "interface.TXT");
    addInterface("NoFile", "resolution=640x480\r\n", "readme.txt");
    addInterface("NoResolution", "author=x\r\n");
    addInterface("LastLineWins", "resolution=640x480\r\nresolution=2000x2000\r\n");
    addInterface("Malformed", "resolution=800by600\r\n");
    addInterface("Commented", "//resolution=800x600\r\n");

    frame::frmIntro chooser;
    chooser.Load();
    EXPECT_EQ(listed(chooser), (std::vector<std::string>{"Default  800", "Lower", "Spaced"}));
    // Each item's key is the interface's folder path, ending in a slash.
    EXPECT_EQ(chooser.LVInterfaces().itemKey(0), program / "Interfaces/Default  800/");
    EXPECT_TRUE(chooser.isVisible());
    EXPECT_EQ(selected(chooser), "Default  800"); // "LastInterface" unset
    EXPECT_EQ(chooser.lblRes().caption(), "800x600");
    // Header values are trimmed of surrounding spaces.
    EXPECT_EQ(chooser.lblAuthor().caption(), "Someone Made Up");
    EXPECT_EQ(chooser.lblVer().caption(), "1.6");
    EXPECT_EQ(chooser.picPreview().picture().width(), 8);
    EXPECT_EQ(chooser.lblVersion().caption(), "Brantel Dapplex 1.6 build 33");

    // Another selection shows its own header and nothing of the one before:
    // no author, version or screenshot where it has none.
    chooser.LVInterfaces().selectPosition(2);
    EXPECT_EQ(chooser.lblRes().caption(), "1024 x 768");
    EXPECT_EQ(chooser.lblAuthor().caption(), "");
    EXPECT_EQ(chooser.lblVer().caption(), "");
    EXPECT_TRUE(chooser.picPreview().picture().empty());
    // Nor where its "Interface.txt" can no longer be read.
    chooser.LVInterfaces().selectPosition(0);
    ASSERT_EQ(chooser.lblAuthor().caption(), "Someone Made Up");
    // Removing Lower's header after the list was built leaves its row in place, but selecting it
    // gives blank captions.
    std::filesystem::remove(program / "Interfaces/Lower/interface.TXT");
    chooser.LVInterfaces().selectPosition(1);
    EXPECT_EQ(chooser.lblRes().caption(), "");
    EXPECT_EQ(chooser.lblAuthor().caption(), "");
    EXPECT_EQ(chooser.lblVer().caption(), "");
    EXPECT_TRUE(opened.empty());
    chooser.Unload();
}

TEST_F(Chooser, KeepsLastInterfaceAndAlwaysLoadInTheSettings)
{
    addInterface("Default  800", "resolution=800x600\r\n");
    addInterface("Second", "resolution=800x600\r\n");
    {
        frame::frmIntro chooser;
        chooser.Load();
        EXPECT_EQ(setting("AlwaysLoad"), "<none>");
        EXPECT_EQ(chooser.chkAlways().value(), 0);
        // Each click saves AlwaysLoad at once: 1 when checked and 0 when cleared.
        chooser.chkAlways().click();
        EXPECT_EQ(setting("AlwaysLoad"), "1");
        chooser.chkAlways().click();
        EXPECT_EQ(setting("AlwaysLoad"), "0");

        chooser.LVInterfaces().selectPosition(1);
        // LoadCommand hands the selected name to the launcher, saves it as LastInterface and hides
        // the chooser.
        EXPECT_TRUE(chooser.LoadCommand());
        EXPECT_EQ(opened, std::vector<std::string>{"Second"});
        EXPECT_EQ(setting("LastInterface"), "Second");
        EXPECT_FALSE(chooser.isVisible());
        EXPECT_TRUE(chooser.isLoaded()); // hidden, not unloaded
        chooser.Unload();
    }
    // A fresh chooser reselects the saved LastInterface.
    frame::frmIntro again;
    again.Load();
    EXPECT_EQ(selected(again), "Second");
    EXPECT_TRUE(again.isVisible());
    again.Unload();
}

TEST_F(Chooser, AlwaysLoadContinuesOnlyWithSomethingToLoad)
{
    // These settings are written before any chooser loads: AlwaysLoad set, and LastInterface
    // naming Second.
    window::saveSetting("Brantel Dapplex", "Settings", "AlwaysLoad", "1");
    window::saveSetting("Brantel Dapplex", "Settings", "LastInterface", "Second");
    {
        // Nothing listed: the chooser shows itself rather than leave no window.
        frame::frmIntro chooser;
        chooser.Load();
        settle();
        EXPECT_TRUE(chooser.isVisible());
        EXPECT_FALSE(chooser.LoadCommand());
        EXPECT_TRUE(opened.empty());
        chooser.Unload();
    }
    addInterface("Default  800", "resolution=800x600\r\n");
    addInterface("Second", "resolution=800x600\r\n");
    {
        frame::frmIntro chooser;
        chooser.Load();
        // With interfaces listed and AlwaysLoad set, Load keeps the chooser hidden, and the
        // continue timer opens LastInterface once events run.
        EXPECT_FALSE(chooser.isVisible());
        EXPECT_EQ(chooser.chkAlways().value(), 1);
        settle();
        EXPECT_EQ(opened, std::vector<std::string>{"Second"});
        EXPECT_FALSE(chooser.tmrContinue().isActive()); // the load command runs once
        chooser.Unload();
    }
    {
        // ForceShow skips the shortcut once.
        frame::frmIntro chooser;
        // opened stays at 1 below because the shortcut was skipped, and ForceShow is cleared after
        // its one use.
        chooser.ForceShow = true;
        chooser.Load();
        settle();
        EXPECT_TRUE(chooser.isVisible());
        EXPECT_FALSE(chooser.ForceShow);
        EXPECT_EQ(opened.size(), 1u);
        chooser.Unload();
    }
}

TEST_F(Chooser, OneFittingInterfaceContinuesEvenWhenAskedToShow)
{
    addInterface("Only", "resolution=800x600\r\n");
    addInterface("Big", "resolution=1280x1024\r\n");
    frame::frmIntro chooser;
    chooser.ForceShow = true;
    // Big does not fit, so Only is the one choice and is opened despite ForceShow.
    chooser.Load();
    EXPECT_FALSE(chooser.isVisible());
    settle();
    EXPECT_EQ(opened, std::vector<std::string>{"Only"});
    chooser.Unload();
}

TEST_F(Chooser, CharacterKeysLoadAndArrowKeysMove)
{
    addInterface("Default  800", "resolution=800x600\r\n");
    addInterface("Second", "resolution=800x600\r\n");
    frame::frmIntro chooser;
    chooser.Load();
    QWidget* list = &chooser.LVInterfaces();
    key(list, Qt::Key_Down);
    EXPECT_EQ(selected(chooser), "Second");
    key(list, Qt::Key_Up);
    EXPECT_EQ(selected(chooser), "Default  800");
    // Shift carries no text, so it neither loads nor hides.
    key(list, Qt::Key_Shift);
    EXPECT_TRUE(opened.empty());
    EXPECT_TRUE(chooser.isVisible());
    // A character key loads the current selection, Default  800, not an item starting with that
    // letter.
    key(list, Qt::Key_S, "s");
    EXPECT_EQ(opened, std::vector<std::string>{"Default  800"});
    EXPECT_FALSE(chooser.isVisible());
    chooser.Unload();
}

TEST_F(Chooser, F1OpensTheHelpPageInEveryWindowOrSaysWhereItIs)
{
    addInterface("Default  800", "resolution=800x600\r\n");
    addInterface("Second", "resolution=800x600\r\n");
    // installDialogs owns the service; the pointer is read until installDialogs(nullptr) at the
    // end.
    auto* dialogs = new window::ScriptedDialogService;
    window::installDialogs(std::unique_ptr<window::DialogService>(dialogs));
    frame::frmIntro chooser;
    chooser.Load();
    window::Form other("frmOther");
    window::TextBox box(other, "txtName");
    other.Show();
    const std::string page = program / "Dapplex.html";

    // F1 in another form's text box and in the chooser's list both open the same page,
    // program/Dapplex.html.
    key(&box, Qt::Key_F1);
    key(&chooser.LVInterfaces(), Qt::Key_F1);
    EXPECT_EQ(dialogs->helpShown, (std::vector<std::string>{page, page}));
    EXPECT_TRUE(opened.empty()); // F1 is not a key that loads
    EXPECT_TRUE(dialogs->shown.empty());

    dialogs->helpOpens = false; // no file, or no viewer on this desktop
    // With the page not opening, F1 shows one message instead.
    key(&box, Qt::Key_F1);
    ASSERT_EQ(dialogs->shown.size(), 1u);
    // The page stands on a line of its own, which the message box keeps whole.
    EXPECT_NE(dialogs->shown[0].text.find("\r\n" + page + "\r\n"), std::string::npos) << dialogs->shown[0].text;

    other.Unload();
    chooser.Unload();
    window::installDialogs(nullptr);
}

TEST_F(Chooser, ReturningShowsAListBuiltAfresh)
{
    addInterface("Default  800", "resolution=800x600\r\n");
    addInterface("Second", "resolution=800x600\r\n");
    frame::frmIntro& chooser = frame::InterfaceChooser();
    // The shared chooser is loaded. LoadCommand then opens the first item, Default  800, and saves
    // it as LastInterface, which is why it is selected again later.
    frame::showInterfaceChooser(false);
    ASSERT_TRUE(chooser.isLoaded());
    ASSERT_TRUE(chooser.LoadCommand());
    ASSERT_FALSE(chooser.isVisible());

    // An interface added while the main window was open, another removed.
    addInterface("Added", "resolution=800x600\r\n");
    std::filesystem::remove_all(program / "Interfaces/Second");
    // AlwaysLoad is set so the test shows that returning displays the chooser anyway, with a new
    // list and the last interface selected.
    window::saveSetting("Brantel Dapplex", "Settings", "AlwaysLoad", "1");
    frame::showInterfaceChooser(true);
    EXPECT_TRUE(chooser.isVisible());
    EXPECT_EQ(listed(chooser), (std::vector<std::string>{"Added", "Default  800"}));
    EXPECT_EQ(selected(chooser), "Default  800");
    EXPECT_FALSE(chooser.ForceShow);
    chooser.Unload();
}

} // namespace
