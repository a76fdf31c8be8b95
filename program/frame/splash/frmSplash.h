// frmSplash: the first window of start-up, shown modally. It shows the
// picture "Interfaces/splash.bmp" with the program's title and version,
// first offers the upgrade of old skins (frmNeedUpdate) when the game folder
// holds any, and unloads itself after 3 seconds or on a click. Typed words
// (CreditPages.h) open credit pages instead: the picture slides up out of
// the window and the page scrolls up on a drawing-surface control until it
// has left the window, which then unloads. The splash does not apply the
// language file.
#pragma once

#include "frame/drawing/DirectView.h"
#include "window/Form.h"
#include "window/Picture.h"

#include <string>

namespace window {
class Label;
class Timer;
}

namespace frame {

class frmSplash : public window::Form {
    Q_OBJECT
public:
    explicit frmSplash(QWidget* parent = nullptr);

    DirectView& DV() const { return *DV_; }
    window::Label& lblVersion() const { return *lblVersion_; }
    window::Timer& tmrUnload() const { return *tmrUnload_; }
    window::Timer& tmrCredits() const { return *tmrCredits_; }
    const std::string& pageText() const { return pageText_; }
    float offset() const { return offset_; }

    // One animation step of the credit pages.
    void CreditsTick();

protected:
    void onLoad() override;
    void onKeyPress(int& keyAscii) override;
    void paintEvent(QPaintEvent* event) override;

private:
    DirectView* DV_;
    window::Label* lblVersion_;
    window::Timer* tmrUnload_;
    window::Timer* tmrCredits_;
    window::Picture picture_;
    std::string typed_;
    std::string pageText_;
    float offset_ = 0;
    float speed_ = 15;
};

} // namespace frame
