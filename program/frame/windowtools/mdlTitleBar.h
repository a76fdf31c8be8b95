// Adding or removing a window's caption bar and sizing border; the window
// keeps its place and size and its frame is redrawn at once.
#pragma once

class QWidget;

namespace frame {

void ShowTitleBar(QWidget& window, bool show);

} // namespace frame
