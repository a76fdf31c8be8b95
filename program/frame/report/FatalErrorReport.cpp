// The "Fatal Error" report window. Its layout is given in dialog units of its
// font (Verdana 8 pt): a horizontal unit is a quarter of the font's average
// character width, a vertical one an eighth of its height.
#include "frame/report/FatalErrorReport.h"

#include "frame/binding/DapplexLibrary.h"
#include "frame/windowtools/ProgramIcon.h"

#include "window/InputCodes.h"

#include <QApplication>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QResizeEvent>
#include <QScreen>
#include <QSizeGrip>
#include <QThread>

#include <cstring>

namespace frame {

namespace {

// Pixels per horizontal (x) and vertical (y) dialog unit of the window's font.
struct DialogUnits {
    double x;
    double y;
    QRect rect(int left, int top, int width, int height) const
    {
        // Each value is rounded to the nearest pixel by adding 0.5 and truncating; this is correct
        // only for the non-negative values used here. With x = 1.75, left 7 gives 12.25 + 0.5,
        // which truncates to 12.
        return QRect(int(left * x + 0.5), int(top * y + 0.5), int(width * x + 0.5), int(height * y + 0.5));
    }
};

DialogUnits unitsOf(const QFont& font)
{
    const QFontMetrics metrics(font);
    const QString letters = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    // The average width is the advance of all 52 letters divided by 52; an advance of 312 gives 6
    // pixels, so one horizontal unit is 1.5 pixels.
    const double average = metrics.horizontalAdvance(letters) / 52.0;
    return {average / 4.0, metrics.height() / 8.0};
}

} // namespace

frmFatalError::frmFatalError()
    : Form("frmFatalError"), lblIntro(*this, "lblIntro"), cmdContinue(*this, "cmdContinue"),
      cmdTerminate(*this, "cmdTerminate"), lblDescription(*this, "lblDescription"),
      lstDescription(*this, "lstDescription")
{
    setCaption("Fatal Error");
    setWindowIcon(programIcon());
    setWindowFlag(Qt::WindowStaysOnTopHint);
    // Key preview lets onKeyDown see Escape before the focused control does.
    setKeyPreview(true);
    QFont font(QStringLiteral("Verdana"));
    font.setPointSize(8);
    setFont(font);
    const DialogUnits du = unitsOf(font);

    lblIntro.setCaption("A fatal error has occured.");
    lblIntro.setAlignment(Qt::AlignLeft | Qt::AlignTop);
    lblIntro.setGeometry(du.rect(7, 6, 270, 29));
    cmdContinue.setCaption("Continue");
    cmdContinue.setGeometry(du.rect(284, 6, 51, 13));
    // As the default button, Continue is what Enter chooses.
    cmdContinue.setDefault(true);
    cmdContinue.setAutoDefault(true);
    cmdTerminate.setCaption("Terminate");
    cmdTerminate.setGeometry(du.rect(284, 20, 51, 13));
    lblDescription.setCaption("Description:");
    lblDescription.setGeometry(du.rect(7, 39, 70, 8));
    lstDescription.setGeometry(du.rect(7, 51, 328, 199));
    lstDescription.setSelectionMode(QAbstractItemView::NoSelection);
    lstDescription.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    lstDescription.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Long lines scroll sideways instead of being cut short.
    lstDescription.setTextElideMode(Qt::ElideNone);

    const QRect whole = du.rect(0, 0, 342, 257);
    resize(whole.size());
    // The smallest size the user may drag it to is the size it opens with.
    setMinimumSize(whole.size());
    // The starting size from which resizeEvent measures how far the window has grown or shrunk.
    client_ = whole.size();
    grip_ = new QSizeGrip(this);
    // The grip takes the bottom-right 15 by 15 pixels; resizeEvent moves it back there after every
    // resize.
    grip_->setGeometry(width() - 15, height() - 15, 15, 15);
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());

    // Both buttons go through finish, which stores the answer and hides the window.
    connect(&cmdContinue, &QPushButton::clicked, this, [this] { finish(kContinue); });
    connect(&cmdTerminate, &QPushButton::clicked, this, [this] { finish(kTerminate); });
}

void frmFatalError::setReport(const char* report)
{
    lstDescription.clear();
    // A null report leaves the list empty.
    if (!report)
        return;
    for (const char* p = report; *p;) {
        // Lines break at any run of CR and LF characters, and empty lines are dropped:
        // "a\r\n\r\nb" gives the two entries "a" and "b".
        const std::size_t length = std::strcspn(p, "\r\n");
        if (length > 0)
            lstDescription.addEntry(std::string(p, length));
        p += length;
        while (*p == '\r' || *p == '\n')
            ++p;
    }
}

void frmFatalError::finish(int answer)
{
    answer_ = answer;
    // Hiding ends the modal Show in showOnThisThread, which then reads answer_.
    Hide();
}

void frmFatalError::onQueryUnload(bool& cancel, window::UnloadMode mode)
{
    // Closing the window is Terminate; the window is hidden, not unloaded,
    // so that the modal show returns.
    if (mode == window::UnloadMode::FormControlMenu) {
        cancel = true;
        finish(kTerminate);
    }
}

void frmFatalError::onKeyDown(int& keyCode, int)
{
    if (keyCode == window::kKeyEscape) {
        // Setting the key code to zero stops Escape from going on to the focused control.
        keyCode = 0;
        finish(kTerminate);
    }
}

void frmFatalError::resizeEvent(QResizeEvent* event)
{
    Form::resizeEvent(event);
    const QSize now = event->size();
    // A minimised window is skipped, so client_ keeps the size from before minimising and
    // restoring produces no change.
    if (!isMinimized() && client_.isValid()) {
        const int dx = now.width() - client_.width();
        const int dy = now.height() - client_.height();
        if (dx != 0) {
            // The buttons keep their distance from the right edge, and the list takes the whole
            // change in both width and height.
            cmdContinue.move(cmdContinue.x() + dx, cmdContinue.y());
            cmdTerminate.move(cmdTerminate.x() + dx, cmdTerminate.y());
        }
        lstDescription.resize(lstDescription.width() + dx, lstDescription.height() + dy);
        client_ = now;
    }
    if (grip_)
        grip_->setGeometry(now.width() - 15, now.height() - 15, 15, 15);
}

namespace {

int showOnThisThread(const char* caption, const char* report)
{
    frmFatalError form;
    if (caption)
        form.setCaption(caption);
    form.setReport(report);
    form.Show(window::ShowMode::Modal);
    // The answer is read before Unload, while the form still exists.
    const int answer = form.answer();
    // Unloading the report must not end the program, even when no other
    // window is loaded yet.
    auto previous = window::Form::setLastFormUnloadedHandler([] {});
    // An empty handler stands in during the unload, and the previous handler is put back straight
    // after.
    form.Unload();
    window::Form::setLastFormUnloadedHandler(previous);
    return answer;
}

} // namespace

int showFatalErrorReport(const char* caption, const char* report)
{
    QCoreApplication* app = QCoreApplication::instance();
    // Without a widget application, either none at all or a core-only one, no window can be made,
    // so the report is not shown.
    if (!app || !qobject_cast<QApplication*>(app))
        return frmFatalError::kNotShown;
    if (QThread::currentThread() == app->thread())
        return showOnThisThread(caption, report);
    int answer = frmFatalError::kNotShown;
    // From any other thread, the application's thread shows the window while this thread waits.
    // That wait is what makes capturing answer by reference work.
    QMetaObject::invokeMethod(
        app, [&] { answer = showOnThisThread(caption, report); }, Qt::BlockingQueuedConnection);
    return answer;
}

void installFatalErrorReport()
{
    // From here on, the library calls showFatalErrorReport for each fatal error it reports.
    DapplexLibrary::instance().setFatalErrorSink(showFatalErrorReport);
}

} // namespace frame
