// The splash window and its credit pages.
#include "frame/splash/frmSplash.h"

#include "frame/splash/CreditPageMarkup.h"
#include "frame/core/credits/CreditPages.h"
#include "frame/upgrade/OldSkinUpgrade.h"
#include "frame/core/identity/ProgramIdentity.h"
#include "frame/state/ProgramState.h"
#include "frame/upgrade/frmNeedUpdate.h"
#include "frame/pictures/PictureLoading.h"
#include "host/ProgramFolder.h"
#include "host/Text.h"
#include "window/MouseEvents.h"
#include "window/StandardControls.h"
#include "window/Surface.h"
#include "window/Twips.h"

#include <QPainter>

namespace frame {

frmSplash::frmSplash(QWidget* parent) : Form("frmSplash", parent)
{
    // A frameless tool window, so the splash shows only the picture and the version label.
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::Tool);
    // The keys of the credit view come to the form first, so words typed
    // while a page runs count too.
    setKeyPreview(true);
    setStartUpPosition(window::StartUpPosition::CenterScreen);
    setFocusPolicy(Qt::StrongFocus);
    resize(480, 300);
    // The credit view stays hidden until CreditsTick has slid the picture out of the window.
    DV_ = new DirectView(*this, "DV");
    DV_->hide();
    lblVersion_ = new window::Label(*this, "lblVersion");
    lblVersion_->setTransparent(true);
    lblVersion_->setAutoSize(true);
    lblVersion_->setForeColour(0x00FFFF);
    lblVersion_->setAlignment(Qt::AlignRight);
    lblVersion_->setCaption("%title% %version%");
    tmrUnload_ = new window::Timer(*this, "tmrUnload", 3000);
    tmrCredits_ = new window::Timer(*this, "tmrCredits", 100);

    auto* mouse = new window::MouseEvents(*this);
    connect(mouse, &window::MouseEvents::Click, this, [this] { Unload(); });
    connect(DV_, &DirectView::Click, this, [this] { Unload(); });
    connect(tmrUnload_, &QTimer::timeout, this, [this] { Unload(); });
    connect(tmrCredits_, &QTimer::timeout, this, [this] { CreditsTick(); });
    // When the page reports that every line has passed the top, the splash unloads. Scrolling a
    // page to its end closes the window the same way a click does.
    connect(DV_, &DirectView::Paint, this, [this](window::Surface& main) {
        if (PaintCreditsView(main, pageText_, offset_))
            Unload();
    });
}

void frmSplash::onLoad()
{
    // Every load starts again from the same point: the picture at the top, the slide at its first
    // speed, no typed text and no page.
    offset_ = 0;
    speed_ = 15;
    typed_.clear();
    pageText_.clear();
    setCaption(std::string(kProgramTitle) + " " + programVersion());

    std::string version = "%title% %version%";
    // Only the first occurrence of each placeholder is replaced.
    const auto replace = [&version](std::string_view from, const std::string& to) {
        const std::size_t at = version.find(from);
        if (at != std::string::npos)
            version.replace(at, from.size(), to);
    };
    replace("%title%", kProgramTitle);
    replace("%version%", InterfaceDesignMode ? programVersionWithBuild() : programVersion());
    lblVersion_->setCaption(version);

    picture_ = LoadPictureIfExists(host::programFolder() + "Interfaces/splash.bmp");
    // Without a splash picture the window keeps 480 by 300.
    const int width = picture_.empty() ? 480 : picture_.width();
    const int height = picture_.empty() ? 300 : picture_.height();
    setFixedSize(width, height);
    DV_->Move(0, 0, width, height);
    const int labelHeight = lblVersion_->height();
    // The label sits one label-height in from the right edge and two above the bottom: in a 480 by
    // 300 window, a label 100 by 15 goes to x = 365, y = 270.
    lblVersion_->move(width - (labelHeight + lblVersion_->width()), height - 2 * labelHeight);

    // With no game folder in the registry there is nothing to upgrade.
    if (hasOldSkins(upgradeGameFolder())) {
        frmNeedUpdate upgrade;
        // The upgrade offer runs modally inside onLoad, before the unload timer starts, so the 3
        // seconds count from when that window closes.
        upgrade.Show(window::ShowMode::Modal);
        upgrade.Unload();
    }
    tmrUnload_->setEnabled(true);
}

void frmSplash::onKeyPress(int& keyAscii)
{
    // Codes outside 1..255 are dropped, so typed_ holds single-byte characters only.
    if (keyAscii <= 0 || keyAscii > 255)
        return;
    typed_ += char(keyAscii);
    // typed_ is cleared only when a word is found, so every key typed before the match stays part
    // of the text that is searched.
    const int page = findCreditWord(host::asciiLowered(typed_));
    if (page < 0)
        return;
    typed_.clear();
    // Stopping the unload timer keeps the splash open for as long as the page runs.
    tmrUnload_->setEnabled(false);
    pageText_ = std::string(creditPages()[std::size_t(page)].text);
    tmrCredits_->setEnabled(true);
}

void frmSplash::CreditsTick()
{
    // There are three phases. While the view is hidden, the picture slides up, and the step
    // doubles on each tick: offsets -30, -90, -210, -450. Once the window height, taken in twips,
    // plus the offset reaches 0, the view is shown. After that, the page scrolls 3 per tick.
    if (DV_->isHidden() && float(window::twipsFromPixels(height())) + offset_ > 0) {
        speed_ *= 2;
        offset_ -= speed_;
        lblVersion_->hide(); // it is part of the picture that slides away
        update();
    } else if (DV_->isHidden()) {
        DV_->show();
        DV_->setFocus();
        int w = 0, h = 0;
        DV_->GetSize(w, h);
        // The page starts with its first line at the view's bottom edge.
        offset_ = float(h);
    } else {
        offset_ -= 3;
        DV_->Repaint();
    }
}

void frmSplash::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
    if (!picture_.empty()) {
        const window::Surface pixels(picture_.image());
        // The picture is drawn at offset_, so the growing negative offset of the slide phase moves
        // it upward.
        painter.drawImage(0, int(offset_), pixels.asQImage());
    }
}

} // namespace frame
