// The "Fatal Error" report window: laid out in dialog units of its font,
// filled with the report's lines, and answering Continue (0), Terminate (1)
// or closing (1) when its window is used; the library hands it its reports.
#include "frame/report/FatalErrorReport.h"

#include "QtTestApplication.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCloseEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QTimer>
#include <QWidget>

#include <functional>

namespace {

frame::frmFatalError* openReport()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* f = qobject_cast<frame::frmFatalError*>(w); f && f->isVisible())
            return f;
    return nullptr;
}

// Runs `use` on the report window once it is open, then shows a report.
int showAndUse(std::function<void(frame::frmFatalError&)> use, std::string* seen = nullptr)
{
    QTimer::singleShot(50, [use, seen] {
        frame::frmFatalError* form = openReport();
        if (!form)
            return;
        if (seen) {
            for (int i = 0; i < form->lstDescription.count(); ++i)
                *seen += form->lstDescription.entry(i) + "|";
        }
        use(*form);
    });
    // A report the step above failed to close is closed anyway, so that a
    // failing test ends.
    QTimer::singleShot(5000, [] {
        if (frame::frmFatalError* form = openReport())
            form->cmdContinue.click();
    });
    return frame::showFatalErrorReport("Fatal Error", "Class: Hardware\r\nReason: Access Violation\n\n \nCall Stack:\n");
}

} // namespace

TEST(FatalErrorReport, AnswersTheCodeOfTheWayItIsClosed)
{
    testing_support::qtTestApplication();
    std::string seen;
    EXPECT_EQ(showAndUse([](frame::frmFatalError& f) { f.cmdContinue.click(); }, &seen), 0);
    EXPECT_EQ(seen, "Class: Hardware|Reason: Access Violation| |Call Stack:|");
    EXPECT_EQ(showAndUse([](frame::frmFatalError& f) { f.cmdTerminate.click(); }), 1);
    EXPECT_EQ(showAndUse([](frame::frmFatalError& f) { f.close(); }), 1);
    EXPECT_EQ(showAndUse([](frame::frmFatalError& f) {
                  QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
                  QApplication::sendEvent(&f.lstDescription, &escape);
              }),
              1);
}

TEST(FatalErrorReport, IsLaidOutInDialogUnitsAndGrowsItsListWithTheWindow)
{
    testing_support::qtTestApplication();
    frame::frmFatalError form;
    EXPECT_EQ(form.caption(), "Fatal Error");
    EXPECT_EQ(form.lblIntro.caption(), "A fatal error has occured.");
    EXPECT_EQ(form.cmdContinue.caption(), "Continue");
    EXPECT_EQ(form.cmdTerminate.caption(), "Terminate");
    EXPECT_TRUE(form.cmdContinue.isDefault());
    EXPECT_EQ(form.lblDescription.caption(), "Description:");
    EXPECT_EQ(form.font().family().toStdString(), "Verdana");
    EXPECT_EQ(form.lstDescription.selectionMode(), QAbstractItemView::NoSelection);

    // One dialog unit across and down, from the window's own size.
    const double x = form.width() / 342.0, y = form.height() / 257.0;
    EXPECT_NEAR(form.cmdContinue.x(), 284 * x, 1.0);
    EXPECT_NEAR(form.cmdTerminate.y(), 20 * y, 1.0);
    EXPECT_NEAR(form.lstDescription.x(), 7 * x, 1.0);
    EXPECT_NEAR(form.lstDescription.y(), 51 * y, 1.0);
    EXPECT_NEAR(form.lstDescription.width(), 328 * x, 1.0);
    EXPECT_NEAR(form.lstDescription.height(), 199 * y, 1.0);
    EXPECT_EQ(form.minimumSize(), form.size());

    form.show();
    QApplication::processEvents();
    const QRect list = form.lstDescription.geometry();
    const int buttonX = form.cmdContinue.x();
    form.resize(form.width() + 40, form.height() + 30);
    QApplication::processEvents();
    EXPECT_EQ(form.cmdContinue.x(), buttonX + 40);
    EXPECT_EQ(form.cmdTerminate.x(), buttonX + 40);
    EXPECT_EQ(form.lstDescription.width(), list.width() + 40);
    EXPECT_EQ(form.lstDescription.height(), list.height() + 30);
}
