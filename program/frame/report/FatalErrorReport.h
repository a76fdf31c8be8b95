// The program's "Fatal Error" report: the window in which the library's
// fatal-error handler shows a fault or a failed assertion, and lets the user
// continue or terminate. The library holds no window of its own; the
// program sets this window as the library's report sink.
//
// Invariants:
// - the report answers 0 (Continue), 1 (Terminate, Escape or closing the
//   window) or -1 (no window could be shown: no Qt application);
// - a report raised on another thread is shown by the GUI thread, which that
//   thread waits for;
// - showing and closing the report never ends the program's event loop.
#pragma once

#include "window/Form.h"
#include "window/StandardControls.h"

#include <QSize>

class QSizeGrip;

namespace frame {

class frmFatalError : public window::Form {
    Q_OBJECT
public:
    static constexpr int kContinue = 0;
    static constexpr int kTerminate = 1;
    static constexpr int kNotShown = -1;

    frmFatalError();

    // Fills the description list with the report's lines (split at line
    // breaks, empty lines left out).
    void setReport(const char* report);
    int answer() const { return answer_; }

    window::Label lblIntro;
    window::CommandButton cmdContinue;
    window::CommandButton cmdTerminate;
    window::Label lblDescription;
    window::ListBox lstDescription;

protected:
    void onQueryUnload(bool& cancel, window::UnloadMode mode) override;
    void onKeyDown(int& keyCode, int shift) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void finish(int answer);

    int answer_ = kTerminate;
    QSize client_;
    QSizeGrip* grip_ = nullptr;
};

// Shows one report modally and answers its code; the library's sink.
int showFatalErrorReport(const char* caption, const char* report);

// Sets showFatalErrorReport as the library's report sink (at the library's
// load when it is not loaded yet).
void installFatalErrorReport();

} // namespace frame
