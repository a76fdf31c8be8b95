// The size of the monitor that shows the interface chooser. The measurement
// is kept here until the next one, so the chooser reads it right after
// asking for it; before the first measurement it is 0 by 0.
#pragma once

class QWidget;

namespace frame {

// Measures the full rectangle (not the work area) of the monitor holding the
// larger part of `window`; with no monitor the previous size stays.
void EnumDisplayMonitors(const QWidget* window);

int MonitorWidth();
int MonitorHeight();

} // namespace frame
