// Mouse pointers by the system's numbers: 0 default, 1 arrow, 2 cross,
// 3 I-beam, 5 size all, 6 to 9 the sizing arrows, 11 hourglass, 12 no drop,
// 13 arrow and hourglass, 14 arrow and question mark, 15 size all, 99 the
// custom pointer set as the mouse icon.
#pragma once

#include "window/Picture.h"

class QWidget;

namespace window {

inline constexpr int kDefaultPointer = 0;
inline constexpr int kArrowPointer = 1;
inline constexpr int kCrossPointer = 2;
inline constexpr int kHourglassPointer = 11;
inline constexpr int kCustomPointer = 99;

void setMousePointer(QWidget& widget, int pointer, const Picture& customIcon = {});

} // namespace window
