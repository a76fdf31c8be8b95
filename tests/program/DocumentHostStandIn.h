// What the document suites' stand-ins for the main window share: a viewport
// of 800 x 600 pixels without a picture, scroll bars 16 pixels thick, and
// no-ops for what a stand-in has no window for (bringing the scroll bars or
// the window to the front, the progress bar's updates and end, the text
// designer). The skin, the step, the swatches, the progress bar's start,
// the logo dialog and the closing of the document are each stand-in's own.
#pragma once

#include "document/DocumentHost.h"

#include <string>

namespace testing_support {

class DocumentHostStandIn : public document::DocumentHost {
public:
    int viewportWidth() const override { return 800; }
    int viewportHeight() const override { return 600; }
    window::Picture viewportPicture() const override { return {}; }
    int verticalScrollBarWidth() const override { return 16; }
    int horizontalScrollBarHeight() const override { return 16; }
    void bringScrollBarsToFront(bool) override {}
    void bringToForeground() override {}
    void FloodUpdate(int) override {}
    void FloodHide() override {}
    void editFontLayer(document::clsFontProperties&) override {}
};

} // namespace testing_support
