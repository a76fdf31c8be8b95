// Window-manager state of a top-level window: staying on top of other
// windows, and the caption bar with its sizing border.
#pragma once

class QWidget;

namespace window {

// Changes the topmost state without moving, sizing or activating the window;
// it keeps its visibility.
void setTopmost(QWidget& window, bool onTop);
bool isTopmost(const QWidget& window);

// Adds (true) or removes (false) the caption bar and the sizing border.
void setCaptionBar(QWidget& window, bool shown);
bool hasCaptionBar(const QWidget& window);

} // namespace window
