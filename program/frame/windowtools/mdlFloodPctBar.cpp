// The progress display's state and drawing.
#include "frame/windowtools/mdlFloodPctBar.h"

#include "window/PictureBox.h"

#include <cmath>

#include <QPointer>

namespace frame {

namespace {

struct FloodState {
    QPointer<window::PictureBox> mainBox; // the main window's box
    window::Picture picture;
    bool active = false;                  // a display runs on mainBox
    int maximum = 0;
    std::string caption;
};

FloodState& flood()
{
    static FloodState state;
    return state;
}

} // namespace

void SetFloodBox(window::PictureBox* box)
{
    flood().mainBox = box;
    if (!box)
        flood().active = false;
}

void SetFloodPicture(const window::Picture& picture)
{
    flood().picture = picture;
}

std::string FloodShow(int maximum, const std::string& caption)
{
    FloodState& state = flood();
    if (window::PictureBox* box = state.mainBox.data()) {
        box->setBackColour(window::buttonFaceColour());
        box->setForeColour(window::buttonTextColour());
        box->surface().setDrawMode(window::DrawMode::Whiteness);
        box->surface().setFillStyle(window::FillStyle::Solid);
        box->Cls();
        box->setVisible(true);
        state.active = true;
    }
    state.maximum = maximum;
    state.caption = caption;
    return caption;
}

void FloodUpdate(int value)
{
    FloodState& state = flood();
    window::PictureBox* box = state.mainBox.data();
    // Outside a display, or with no room for progress, there is nothing to draw.
    if (!state.active || !box || state.maximum <= 0)
        return;
    // An interface without a percent-bar picture shows no progress at all.
    if (state.picture.empty())
        return;
    if (value > state.maximum)
        return;
    const int innerWidth = box->scaleWidth(), innerHeight = box->scaleHeight();
    const int filled = static_cast<int>(std::floor(static_cast<double>(value) / state.maximum * innerWidth));
    window::Surface& surface = box->surface();
    if (value > 0) {
        const window::Surface full(state.picture.image());
        surface.blitFast(0, 0, full, {innerWidth, 0, innerWidth + filled, innerHeight});
    }
    // The caption in bold 8-point white; the invert draw mode set here, like
    // every draw mode, governs lines and boxes only, never text.
    window::FontSpec captionFont = surface.font();
    captionFont.bold = true;
    captionFont.points = 8;
    surface.setFont(captionFont);
    surface.setForeColour(0xFFFFFF);
    surface.setDrawMode(window::DrawMode::Invert);
    const int textHeight = surface.measureText(state.caption).height();
    surface.drawText(20, (innerHeight - textHeight) / 2, state.caption);
    box->Refresh();
}

void FloodHide()
{
    FloodState& state = flood();
    if (!state.active)
        return;
    state.active = false;
    if (window::PictureBox* box = state.mainBox.data()) {
        box->setVisible(false);
        box->Cls();
    }
}

} // namespace frame
