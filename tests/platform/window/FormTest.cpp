// Forms: load before show, unload that may be refused, the last form ending
// the program (and a hand-over that keeps it running), modal show, key
// preview, the dialog keys, the placement at each show, controls found by
// name, what a picture box shows of its picture, and no lock on the event
// loop left behind by the application.
#include "window/ControlArray.h"
#include "window/Form.h"
#include "window/PictureBox.h"
#include "window/StandardControls.h"

#include "QtTestApplication.h"

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QGuiApplication>
#include <QImage>
#include <QKeyEvent>
#include <QScreen>
#include <QTimer>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using window::Form;
using window::UnloadMode;

class TestForm : public Form {
public:
    explicit TestForm(std::string name, std::vector<std::string>* log = nullptr) : Form(std::move(name)), log_(log) {}

    bool refuseQuery = false;
    bool refuseUnload = false;
    int loads = 0;
    int swallowKeyCode = -1;
    std::vector<std::string> keys;

protected:
    void onLoad() override
    {
        ++loads;
        note("load " + formName());
    }
    void onQueryUnload(bool& cancel, UnloadMode) override
    {
        note("query " + formName());
        cancel = refuseQuery;
    }
    void onUnload(bool& cancel) override
    {
        note("unload " + formName());
        cancel = refuseUnload;
    }
    void onKeyDown(int& keyCode, int shift) override
    {
        keys.push_back("down " + std::to_string(keyCode) + " " + std::to_string(shift));
        if (keyCode == swallowKeyCode)
            keyCode = 0;
    }
    void onKeyPress(int& keyAscii) override { keys.push_back("press " + std::to_string(keyAscii)); }
    void onKeyUp(int& keyCode, int) override { keys.push_back("up " + std::to_string(keyCode)); }

private:
    void note(const std::string& line)
    {
        if (log_)
            log_->push_back(line);
    }
    std::vector<std::string>* log_;
};

// A key pressed and released on `widget`, as the keyboard sends it.
void keyClick(QWidget* widget, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier, const QString& text = {})
{
    QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
    QApplication::sendEvent(widget, &press);
    QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
    QApplication::sendEvent(widget, &release);
}

class Forms : public ::testing::Test {
protected:
    void SetUp() override
    {
        testing_support::qtTestApplication();
        previous = Form::setLastFormUnloadedHandler([this] { ++programEnds; });
    }
    void TearDown() override { Form::setLastFormUnloadedHandler(std::move(previous)); }

    int programEnds = 0;
    std::function<void()> previous;
};

TEST_F(Forms, LoadRunsOnceBeforeTheFirstShow)
{
    std::vector<std::string> log;
    TestForm form("frmA", &log);
    EXPECT_FALSE(form.isLoaded());
    form.Load();
    EXPECT_TRUE(form.isLoaded());
    EXPECT_FALSE(form.isVisible()); // loading does not show
    form.Show();
    form.Hide();
    form.Show();
    EXPECT_EQ(form.loads, 1);
    EXPECT_TRUE(form.isVisible());
    EXPECT_TRUE(form.Unload());
    EXPECT_FALSE(form.isVisible());
    form.Show(); // a new load after an unload
    EXPECT_EQ(form.loads, 2);
    form.Unload();
}

TEST_F(Forms, UnloadMayBeRefusedAtEitherStep)
{
    std::vector<std::string> log;
    TestForm form("frmA", &log);
    form.Show();
    form.refuseQuery = true;
    EXPECT_FALSE(form.Unload());
    EXPECT_TRUE(form.isLoaded());
    form.refuseQuery = false;
    form.refuseUnload = true;
    EXPECT_FALSE(form.Unload());
    EXPECT_TRUE(form.isLoaded());
    EXPECT_TRUE(form.isVisible());
    form.refuseUnload = false;
    EXPECT_TRUE(form.Unload());
    EXPECT_EQ(log, (std::vector<std::string>{"load frmA", "query frmA", "query frmA", "unload frmA", "query frmA",
                                             "unload frmA"}));

    // Closing the window asks the same; a refusal keeps it open.
    form.Show();
    form.refuseQuery = true;
    EXPECT_FALSE(form.close());
    EXPECT_TRUE(form.isVisible());
    form.refuseQuery = false;
    EXPECT_TRUE(form.close());
    EXPECT_FALSE(form.isLoaded());
}

TEST_F(Forms, TheProgramEndsWhenTheLastLoadedFormIsUnloaded)
{
    TestForm a("frmA"), b("frmB");
    a.Show();
    b.Load(); // loaded and hidden keeps the program alive
    a.Unload();
    EXPECT_EQ(programEnds, 0);
    b.refuseQuery = true;
    b.Unload();
    EXPECT_EQ(programEnds, 0);
    b.refuseQuery = false;
    b.Unload();
    EXPECT_EQ(programEnds, 1);
    EXPECT_TRUE(Form::loadedForms().empty());

    // A hand-over: the last form goes before the next is loaded.
    a.Show();
    {
        window::HandOver toB;
        a.Unload();
        EXPECT_EQ(programEnds, 1);
        b.Load();
    }
    EXPECT_EQ(programEnds, 1);
    // A hand-over that ends with nothing loaded ends the program then.
    {
        window::HandOver toNothing;
        b.Unload();
        EXPECT_EQ(programEnds, 1);
    }
    EXPECT_EQ(programEnds, 2);
}

TEST_F(Forms, ModalShowReturnsWhenTheFormGoes)
{
    TestForm dialog("frmDialog");
    dialog.setTag("");
    QTimer::singleShot(0, [&] {
        EXPECT_TRUE(dialog.isShownModal());
        dialog.setTag("chosen");
        dialog.Hide();
    });
    dialog.Show(window::ShowMode::Modal);
    EXPECT_EQ(dialog.tag(), "chosen");
    EXPECT_FALSE(dialog.isShownModal());
    EXPECT_TRUE(dialog.isLoaded()); // hidden, still loaded

    QTimer::singleShot(0, [&] { dialog.Unload(); });
    dialog.Show(window::ShowMode::Modal);
    EXPECT_FALSE(dialog.isLoaded());
}

TEST_F(Forms, KeyPreviewLetsTheFormSeeKeysFirst)
{
    TestForm form("frmKeys");
    window::TextBox box(form, "txtName");
    form.Show();
    QApplication::setActiveWindow(&form);
    box.setFocus();

    keyClick(&box, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
    EXPECT_TRUE(form.keys.empty()); // without preview the text box has its keys
    EXPECT_EQ(box.caption(), "a");

    form.setKeyPreview(true);
    keyClick(&box, Qt::Key_F5, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(form.keys, (std::vector<std::string>{"down 116 3", "up 116"}));

    form.keys.clear();
    keyClick(&box, Qt::Key_C, Qt::NoModifier, QStringLiteral("c"));
    EXPECT_EQ(form.keys, (std::vector<std::string>{"down 67 0", "press 99", "up 67"}));
    EXPECT_EQ(box.caption(), "ac"); // seen once by the form, then typed

    form.keys.clear();
    form.swallowKeyCode = 66; // "B" goes no further than the form
    keyClick(&box, Qt::Key_B, Qt::NoModifier, QStringLiteral("b"));
    EXPECT_EQ(box.caption(), "ac");
    EXPECT_EQ(form.keys, (std::vector<std::string>{"down 66 0", "up 66"}));
    form.Unload();
}

TEST_F(Forms, ReturnEscapeAndF1WorkFromAnyControlOfTheForm)
{
    TestForm form("frmDialog");
    window::TextBox name(form, "txtName");
    window::ListBox list(form, "lstNames");
    window::CommandButton ok(form, "cmdOk");
    window::CommandButton other(form, "cmdOther");
    window::CommandButton cancel(form, "cmdCancel");
    std::vector<std::string> pressed;
    for (window::CommandButton* b : {&ok, &other, &cancel})
        QObject::connect(b, &QPushButton::clicked, [&pressed, b] { pressed.push_back(b->name()); });
    int helps = 0;
    const auto previousHelp = Form::setHelpHandler([&] { ++helps; });
    form.setKeyPreview(true);
    form.Show();

    // Without named buttons the keys are the controls' and the form's own.
    keyClick(&name, Qt::Key_Return);
    keyClick(&name, Qt::Key_Escape);
    EXPECT_TRUE(pressed.empty());

    form.setDefaultButton(&ok);
    form.setCancelButton(&cancel);
    form.keys.clear();
    struct Case {
        QWidget* focus;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        const char* pressed; // "" for none
    };
    const Case cases[] = {
        {&name, Qt::Key_Return, Qt::NoModifier, "cmdOk"},
        {&list, Qt::Key_Enter, Qt::KeypadModifier, "cmdOk"},
        {&name, Qt::Key_Escape, Qt::NoModifier, "cmdCancel"},
        {&other, Qt::Key_Return, Qt::NoModifier, "cmdOther"}, // a focused button presses itself
        {&other, Qt::Key_Escape, Qt::NoModifier, "cmdCancel"},
        {&name, Qt::Key_Return, Qt::ControlModifier, ""},
    };
    for (const Case& c : cases) {
        pressed.clear();
        keyClick(c.focus, c.key, c.modifiers);
        EXPECT_EQ(pressed, std::string(c.pressed).empty() ? std::vector<std::string>{}
                                                          : std::vector<std::string>{c.pressed})
            << c.focus->objectName().toStdString() << " " << c.key;
    }
    // A pressed button's key is not seen again as a key down by the form.
    EXPECT_EQ(std::count(form.keys.begin(), form.keys.end(), "down 13 0"), 0);

    ok.setEnabled(false);
    pressed.clear();
    keyClick(&name, Qt::Key_Return);
    EXPECT_TRUE(pressed.empty());
    EXPECT_EQ(std::count(form.keys.begin(), form.keys.end(), "down 13 0"), 1); // the key went on

    keyClick(&list, Qt::Key_F1);
    EXPECT_EQ(helps, 1);
    keyClick(&form, Qt::Key_F1);
    EXPECT_EQ(helps, 2);
    form.swallowKeyCode = 112; // a form that keeps F1 for itself
    keyClick(&name, Qt::Key_F1);
    EXPECT_EQ(helps, 2);

    Form::setHelpHandler(previousHelp);
    form.Unload();
}

TEST_F(Forms, ReturnAndEscapeInAnOpenDropDownListStayWithTheList)
{
    TestForm form("frmDialog");
    window::ComboBox origins(form, "cmboOrigin");
    for (const char* origin : {"Africa", "Asia", "Europe"})
        origins.addEntry(origin);
    window::CommandButton ok(form, "cmdOk");
    window::CommandButton cancel(form, "cmdCancel");
    std::vector<std::string> pressed;
    for (window::CommandButton* b : {&ok, &cancel})
        QObject::connect(b, &QPushButton::clicked, [&pressed, b] { pressed.push_back(b->name()); });
    form.setDefaultButton(&ok);
    form.setCancelButton(&cancel);
    form.Show();

    for (const Qt::Key key : {Qt::Key_Escape, Qt::Key_Return}) {
        origins.showPopup();
        ASSERT_TRUE(origins.view()->isVisible());
        keyClick(origins.view(), key);
        EXPECT_TRUE(pressed.empty()) << key;
        EXPECT_FALSE(origins.view()->isVisible()) << key;
        EXPECT_TRUE(form.isVisible()) << key;
    }
    // With the list closed the keys are the dialog's again.
    keyClick(&origins, Qt::Key_Escape);
    EXPECT_EQ(pressed, std::vector<std::string>{"cmdCancel"});
    form.Unload();
}

TEST_F(Forms, EachShowCentresOnTheOwnerOrTheScreen)
{
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    TestForm owner("frmOwner");
    owner.resize(600, 400);
    owner.move(screen.left() + 40, screen.top() + 30);
    owner.Show();

    struct Case {
        window::StartUpPosition position;
        bool withOwner;
        QPoint centre; // where the dialog's centre lands
    };
    const QPoint ownerCentre = owner.frameGeometry().center();
    const Case cases[] = {
        {window::StartUpPosition::CenterOwner, true, ownerCentre},
        {window::StartUpPosition::CenterScreen, true, screen.center()},
        {window::StartUpPosition::CenterOwner, false, ownerCentre}, // the active window owns it
        {window::StartUpPosition::Manual, true, QPoint(5 + 100, 7 + 50)},
    };
    for (const Case& c : cases) {
        QApplication::setActiveWindow(&owner);
        TestForm dialog("frmDialog");
        dialog.resize(201, 101);
        dialog.move(5, 7);
        dialog.setStartUpPosition(c.position);
        dialog.Show(window::ShowMode::Modeless, c.withOwner ? &owner : nullptr);
        // Within the few pixels of frame that the platform adds at the first show.
        const QPoint centre = dialog.frameGeometry().center();
        EXPECT_LE(std::abs(centre.x() - c.centre.x()), 3) << int(c.position) << " " << c.withOwner;
        EXPECT_LE(std::abs(centre.y() - c.centre.y()), 3) << int(c.position) << " " << c.withOwner;

        // Shown again, shorter now (a dialog that hides some of its
        // controls), it is placed again at the size it has then; a form
        // already shown stays where it is.
        dialog.Hide();
        dialog.resize(201, 41);
        dialog.move(5, 7);
        dialog.Show(window::ShowMode::Modeless, c.withOwner ? &owner : nullptr);
        const QPoint again = dialog.frameGeometry().center();
        EXPECT_LE(std::abs(again.x() - c.centre.x()), 3) << int(c.position) << " shown again";
        EXPECT_LE(std::abs(again.y() - (c.position == window::StartUpPosition::Manual ? 7 + 20 : c.centre.y())), 3)
            << int(c.position) << " shown again";
        dialog.move(3, 4);
        dialog.Show(window::ShowMode::Modeless, &owner);
        EXPECT_EQ(dialog.pos(), QPoint(3, 4));
        dialog.Unload();
    }

    // An owner close to the screen's edge: the dialog stays on the screen.
    owner.move(screen.left(), screen.top());
    TestForm wide("frmWide");
    wide.resize(900, 500);
    wide.setStartUpPosition(window::StartUpPosition::CenterOwner);
    wide.Show(window::ShowMode::Modeless, &owner);
    EXPECT_GE(wide.frameGeometry().left(), screen.left());
    EXPECT_GE(wide.frameGeometry().top(), screen.top());
    wide.Unload();
    owner.Unload();
}

TEST_F(Forms, ControlsAreFoundByNameAndIndex)
{
    TestForm form("frmControls");
    window::Label title(form, "lblTitle");
    window::ControlArray<window::PictureBox> cells(
        [&](int index) { return new window::PictureBox(form, "picColor", nullptr, index); });
    cells.Load(0);
    cells.Load(2);
    EXPECT_EQ(&cells.Load(2), cells.at(2)); // loading again gives the same member

    EXPECT_EQ(form.control("LBLTITLE"), &title);
    EXPECT_EQ(form.control("picColor", 2), cells.at(2));
    EXPECT_EQ(form.control("picColor"), nullptr); // array members need their index
    EXPECT_EQ(form.controls().size(), 3u);
    EXPECT_EQ(form.controls()[2]->kind(), window::ControlKind::PictureBox);

    cells.Unload(2);
    EXPECT_EQ(form.control("picColor", 2), nullptr);
    EXPECT_EQ(cells.count(), 1);

    title.setCaption("Two\r\nlines");
    EXPECT_EQ(title.caption(), "Two\r\nlines");
    EXPECT_EQ(title.QLabel::text(), QStringLiteral("Two\nlines"));
}

TEST_F(Forms, AMenuItemCaptionedWithADashIsABareSeparator)
{
    TestForm form("frmMenus");
    window::MenuItem popup(form, "mnuPopup");
    window::MenuItem first(form, "cmdFirst", &popup);
    window::MenuItem line(form, "mnuLine", &popup);
    first.setCaption("&First");
    line.setCaption("-");
    EXPECT_TRUE(line.action().isSeparator());
    // A style draws the text of a separator as a heading: it has none.
    EXPECT_TRUE(line.action().text().isEmpty());
    EXPECT_EQ(line.caption(), "-");
    line.setCaption("&Second");
    EXPECT_FALSE(line.action().isSeparator());
    EXPECT_EQ(line.action().text(), QStringLiteral("&Second"));
}

TEST_F(Forms, APictureBoxShowsThePartOfItsPictureThatFitsWithoutTopBytes)
{
    TestForm form("frmPictures");
    window::PictureBox box(form, "picBox");
    box.setBackColour(0x00332211); // a colour value: pixel 0x112233
    // A picture wider and lower than the box, its top bytes set.
    host::Image pixels(6, 2);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 6; ++x)
            pixels.at(x, y) = 0xAB000000u | std::uint32_t(10 * y + x + 1);
    const window::Picture picture(pixels);
    const auto shown = [&] {
        std::vector<std::uint32_t> out;
        const host::Image& image = box.surface().image();
        for (int y = 0; y < image.height; ++y)
            for (int x = 0; x < image.width; ++x)
                out.push_back(image.at(x, y));
        return out;
    };
    const std::uint32_t b = 0x112233;

    box.Move(0, 0, 4, 3);
    box.setPicture(picture);
    EXPECT_EQ(shown(), (std::vector<std::uint32_t>{1, 2, 3, 4, 11, 12, 13, 14, b, b, b, b}));

    // Cleared again at the same size, after drawing over it.
    box.surface().fill(0x00445566);
    box.Cls();
    EXPECT_EQ(shown(), (std::vector<std::uint32_t>{1, 2, 3, 4, 11, 12, 13, 14, b, b, b, b}));

    // A part of the picture, stretched, without its top bytes either.
    box.paintPicture(picture, {0, 2, 4, 3}, {4, 0, 6, 1});
    EXPECT_EQ(shown(), (std::vector<std::uint32_t>{1, 2, 3, 4, 11, 12, 13, 14, 5, 5, 6, 6}));

    // A picture and a size at once: the box takes the size and shows the
    // picture as Cls() does there.
    box.setPictureAndSize(picture, 2, 2);
    EXPECT_EQ(box.geometry(), QRect(0, 0, 2, 2));
    EXPECT_EQ(shown(), (std::vector<std::uint32_t>{1, 2, 11, 12}));
    box.setPictureAndSize(picture, 7, 2);
    EXPECT_EQ(shown(), (std::vector<std::uint32_t>{1, 2, 3, 4, 5, 6, b, 11, 12, 13, 14, 15, 16, b}));
    box.setPictureAndSize({}, 2, 1);
    EXPECT_EQ(shown(), (std::vector<std::uint32_t>{b, b}));

    // Cleared and then resized before it is next drawn on, shown or read,
    // the box holds what the clear and each resize one after the other
    // leave: the picture only where every size since the clear covers it,
    // whether the box is first painted or first read.
    const auto painted = [&] {
        const QImage image = box.grab().toImage().convertToFormat(QImage::Format_RGB32);
        std::vector<std::uint32_t> out;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                out.push_back(image.pixel(x, y) & 0x00FFFFFFu);
        return out;
    };
    box.setPictureAndSize(picture, 2, 2);
    box.Move(0, 0, 5, 2);
    EXPECT_EQ(painted(), (std::vector<std::uint32_t>{1, 2, b, b, b, 11, 12, b, b, b}));
    EXPECT_EQ(shown(), (std::vector<std::uint32_t>{1, 2, b, b, b, 11, 12, b, b, b}));
    box.Cls();
    box.Move(0, 0, 3, 1);
    box.Move(0, 0, 6, 2);
    EXPECT_EQ(shown(), (std::vector<std::uint32_t>{1, 2, 3, b, b, b, b, b, b, b, b, b}));
    EXPECT_EQ(painted(), (std::vector<std::uint32_t>{1, 2, 3, b, b, b, b, b, b, b, b, b}));
    box.setBackColour(0x00030201);
    EXPECT_EQ(box.image().image().pixels,
              (std::vector<std::uint32_t>{1, 2, 3, 4, 5, 6, 11, 12, 13, 14, 15, 16}));
}

// Makes an application, leaves a form loaded and lets the application go,
// after its event loop has run or without one; then ends the process
// normally, which destroys the static objects.
[[noreturn]] void endWithAFormLoaded(bool runLoop)
{
    static int argc = 1;
    static char name[] = "forms";
    static char* argv[] = {name, nullptr};
    {
        QApplication application(argc, argv);
        static Form* left = new Form("frmLeftLoaded");
        left->Load();
        if (runLoop) {
            QTimer::singleShot(0, &application, &QCoreApplication::quit);
            application.exec();
        }
    }
    std::exit(0);
}

// Forms still loaded when the application goes (a start-up that never
// reached the event loop, a quit from the loop) leave nothing behind that
// calls into it once it is gone: the process ends normally. Each case runs
// in a new process of this program, which makes its own application.
TEST(FormsAtTheEnd, NoLockOnTheEventLoopOutlivesTheApplication)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(endWithAFormLoaded(false), ::testing::ExitedWithCode(0), "") << "without a loop";
    EXPECT_EXIT(endWithAFormLoaded(true), ::testing::ExitedWithCode(0), "") << "after the loop";
}

} // namespace
