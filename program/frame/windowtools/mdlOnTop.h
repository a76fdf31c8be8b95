// Making a window topmost or not. The window keeps its place and size and is
// not activated; it is shown or hidden as `show` says, so a caller that only
// wants the topmost state of a window not yet shown calls it before showing.
#pragma once

class QWidget;

namespace frame {

void SetOnTop(QWidget& window, bool onTop, bool show);

} // namespace frame
