// The monitor measurement kept for the interface chooser.
#include "frame/windowtools/mdlMultiMonSizeDetect.h"

#include "window/Display.h"

namespace frame {

namespace {

struct MonitorSize {
    int width = 0;
    int height = 0;
};

MonitorSize& measured()
{
    static MonitorSize size;
    return size;
}

} // namespace

void EnumDisplayMonitors(const QWidget* window)
{
    const QSize size = window::monitorSize(window);
    // An empty size means no monitor was found. The early return keeps the previous measurement,
    // or 0 by 0 before the first one.
    if (size.isEmpty())
        return;
    measured() = {size.width(), size.height()};
}

int MonitorWidth()
{
    return measured().width;
}

int MonitorHeight()
{
    return measured().height;
}

} // namespace frame
