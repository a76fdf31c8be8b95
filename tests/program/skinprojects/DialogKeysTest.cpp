// Every dialog of the program as a desktop dialog: the buttons that Return
// and Escape press from its first focus and from the control the user types
// into, Escape closing it as its cancel button does, and where its first
// show puts it (centred on its owner, or on the screen).
#include "skinprojects/frmChooseEra.h"
#include "skinprojects/frmChooseExisting.h"
#include "skinprojects/frmInstall.h"
#include "skinprojects/frmOpen.h"
#include "skinprojects/frmSave.h"
#include "skinprojects/core/OriginList.h"

#include "mainwindow/frmPalette.h"

#include "document/frmLogoChooser.h"
#include "document/frmTextDesigner.h"

#include "frame/upgrade/frmNeedUpdate.h"

#include "DialogFixture.h"

#include "window/Control.h"
#include "window/Dialogs.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QScreen>
#include <QTest>
#include <QWheelEvent>

#include <functional>
#include <memory>

namespace {

std::string nameOf(QAbstractButton* button)
{
    auto* control = dynamic_cast<window::Control*>(button);
    return control ? control->name() : std::string();
}

// The control that has the keys when the user types into the dialog: its
// first text box or list to be seen, else the form itself.
QWidget* typingTarget(window::Form& form)
{
    for (window::Control* control : form.controls())
        if (QWidget* widget = control->widget();
            widget && widget->isVisibleTo(&form) &&
            (qobject_cast<QLineEdit*>(widget) || qobject_cast<QAbstractItemView*>(widget)))
            return widget;
    return &form;
}

class DialogKeys : public testing_support::DialogTest {
protected:
    testing_support::StandInLayerOwner layerOwner;
};

TEST_F(DialogKeys, EachDialogNamesItsButtonsClosesOnEscapeAndOpensCentred)
{
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    window::Form owner("frmOwner");
    // Large enough that no dialog over it needs to be kept inside the screen.
    owner.resize(780, 700);
    owner.move(screen.left() + 10, screen.top() + 20);
    owner.Show();

    struct Row {
        const char* form;
        std::function<std::unique_ptr<window::Form>()> make;
        const char* defaultButton; // "" for none
        const char* cancelButton;
        window::StartUpPosition position;
    };
    using window::StartUpPosition;
    const Row rows[] = {
        {"frmSave", [&] { return std::make_unique<skinprojects::frmSave>(main); }, "cmdSave", "cmdCancel",
         StartUpPosition::CenterOwner},
        {"frmOpen", [&] { return std::make_unique<skinprojects::frmOpen>(main); }, "cmdNew", "cmdCancel",
         StartUpPosition::CenterOwner},
        {"frmChooseEra", [] { return std::make_unique<skinprojects::frmChooseEra>(); }, "cmdOk", "cmdCancel",
         StartUpPosition::CenterOwner},
        {"frmChooseExisting", [] { return std::make_unique<skinprojects::frmChooseExisting>(); }, "cmdOk",
         "cmdCancel", StartUpPosition::CenterOwner},
        // The install cannot be stopped half-way: no button takes a key.
        {"frmInstall", [] { return std::make_unique<skinprojects::frmInstall>(); }, "", "",
         StartUpPosition::CenterOwner},
        {"frmPalette",
         [] {
             auto palette = std::make_unique<mainwindow::frmPalette>();
             palette->SetupForOpen();
             return palette;
         },
         "cmdOk", "cmdCancel", StartUpPosition::CenterOwner},
        {"frmLogoChooser", [&] { return std::make_unique<document::frmLogoChooser>(layerOwner); }, "cmdok",
         "cmdCancel", StartUpPosition::CenterOwner},
        {"frmTextDesigner", [&] { return std::make_unique<document::frmTextDesigner>(layerOwner); }, "cmdok",
         "cmdCancel", StartUpPosition::CenterOwner},
        {"frmNeedUpdate", [] { return std::make_unique<frame::frmNeedUpdate>(); }, "cmdUpgrade", "cmdDontUpgrade",
         StartUpPosition::CenterScreen},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.form);
        std::unique_ptr<window::Form> form = row.make();
        EXPECT_EQ(nameOf(form->defaultButton()), row.defaultButton);
        EXPECT_EQ(nameOf(form->cancelButton()), row.cancelButton);
        EXPECT_EQ(form->startUpPosition(), row.position);
        if (!form->defaultButton())
            continue; // shown, it would start its work
        form->Show(window::ShowMode::Modeless, &owner);
        ASSERT_TRUE(form->isVisible());
        // Within the few pixels of frame that the platform adds at the first show.
        const QPoint centre = form->frameGeometry().center();
        const QPoint expected = row.position == StartUpPosition::CenterOwner ? owner.frameGeometry().center()
                                                                             : screen.center();
        EXPECT_LE((centre - expected).manhattanLength(), 6) << centre.x() << "," << centre.y();

        const auto press = [&form](Qt::Key key) {
            QWidget* target = typingTarget(*form);
            target->setFocus();
            QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier);
            QApplication::sendEvent(target, &event);
            return target->objectName().toStdString();
        };

        // Return runs the default button's own handler (enabled here, as the
        // user's choice would enable it; every question it asks is answered No),
        // first from where the dialog puts the keys as it comes up, then from
        // the control the user types into.
        int pressed = 0;
        const auto counting = QObject::connect(form->defaultButton(), &QAbstractButton::clicked, [&] { ++pressed; });
        QApplication::setActiveWindow(form.get());
        form->defaultButton()->setEnabled(true);
        dialogs->answers.assign(4, window::MessageAnswer::No);
        QWidget* first = QApplication::focusWidget();
        ASSERT_NE(first, nullptr);
        const std::string firstName = first->objectName().toStdString();
        QKeyEvent firstReturn(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(first, &firstReturn);
        EXPECT_EQ(pressed, 1) << "Return in the first focus " << firstName;
        pressed = 0;
        form->Show(window::ShowMode::Modeless, &owner);
        form->defaultButton()->setEnabled(true);
        dialogs->answers.assign(4, window::MessageAnswer::No);
        const std::string returnIn = press(Qt::Key_Return);
        EXPECT_EQ(pressed, 1) << "Return in " << returnIn;
        QObject::disconnect(counting);
        dialogs->answers.clear();

        form->Show(window::ShowMode::Modeless, &owner);
        const std::string escapeIn = press(Qt::Key_Escape);
        EXPECT_FALSE(form->isVisible()) << "Escape in " << escapeIn;
        EXPECT_EQ(form->tag(), "");
        form->Unload();
    }
    owner.Unload();
}

// The save dialog's origin list holds a separator line between the
// continents and the countries. The user's keys, the wheel, type-ahead and
// the list's own rows pass over it in the direction they move, so every
// entry can be reached from every other; a choice made by code that lands
// on it takes the last continent above it.
TEST_F(DialogKeys, TheOriginListPassesItsSeparatorWhicheverWayTheUserMoves)
{
    skinprojects::frmSave dialog(main);
    dialog.SetupDefault();
    dialog.Show(window::ShowMode::Modeless);
    window::ComboBox& origin = dialog.cmboCountry;
    const int separator = int(skinprojects::kOriginSeparator);
    const int above = separator - 1, below = separator + 1, last = int(skinprojects::kOriginCount) - 1;
    ASSERT_EQ(origin.entry(above), "Africa");
    ASSERT_EQ(origin.entry(below), "AF - AFGHANISTAN");
    const auto wheel = [&origin](int delta) {
        QWheelEvent event(QPointF(5, 5), QPointF(origin.mapToGlobal(QPoint(5, 5))), QPoint(), QPoint(0, delta),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(&origin, &event);
    };
    struct Case {
        const char* road;
        int from;
        std::function<void()> move;
        int to;
    } cases[] = {
        {"Down", above, [&] { QTest::keyClick(&origin, Qt::Key_Down); }, below},
        {"Up", below, [&] { QTest::keyClick(&origin, Qt::Key_Up); }, above},
        {"PageDown", above, [&] { QTest::keyClick(&origin, Qt::Key_PageDown); }, below},
        {"PageUp", below, [&] { QTest::keyClick(&origin, Qt::Key_PageUp); }, above},
        {"Down three times", above - 1, [&] { for (int i = 0; i < 3; ++i) QTest::keyClick(&origin, Qt::Key_Down); },
         below + 1},
        {"End", 0, [&] { QTest::keyClick(&origin, Qt::Key_End); }, last},
        {"Home", last, [&] { QTest::keyClick(&origin, Qt::Key_Home); }, 0},
        {"type a dash", above, [&] { QTest::keyClicks(&origin, "-"); }, above},
        {"type A", above, [&] { QTest::keyClicks(&origin, "A"); }, below},
        {"wheel down", above, [&] { wheel(-120); }, below},
        {"wheel up", below, [&] { wheel(120); }, above},
    };
    for (const Case& c : cases) {
        origin.setListIndex(c.from);
        // Keys typed a moment ago would continue the type-ahead.
        if (std::string(c.road).rfind("type", 0) == 0)
            QTest::qWait(QApplication::keyboardInputInterval() + 50);
        c.move();
        EXPECT_EQ(origin.listIndex(), c.to) << c.road;
    }

    // In the open list: the separator's row cannot be chosen with the mouse,
    // and Down passes it.
    origin.setListIndex(below + 1);
    origin.showPopup();
    QAbstractItemView* rows = origin.view();
    rows->scrollTo(rows->model()->index(separator, 0));
    const QRect separatorRow = rows->visualRect(rows->model()->index(separator, 0));
    QTest::mouseClick(rows->viewport(), Qt::LeftButton, {}, separatorRow.center());
    EXPECT_EQ(origin.listIndex(), below + 1) << "a click on the separator";
    if (!rows->isVisible())
        origin.showPopup();
    rows->setCurrentIndex(rows->model()->index(above, 0));
    QTest::keyClick(rows, Qt::Key_Down);
    QTest::keyClick(rows, Qt::Key_Return);
    EXPECT_EQ(origin.listIndex(), below) << "Down and Return in the open list";
    origin.hidePopup();

    // A choice made by code keeps the rule of the list: the last continent.
    origin.setListIndex(separator);
    EXPECT_EQ(origin.listIndex(), above);
    dialog.Unload();
}

} // namespace
