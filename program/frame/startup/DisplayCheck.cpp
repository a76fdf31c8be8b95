#include "frame/startup/DisplayCheck.h"

#include <cstdio>
#include <cstdlib>

namespace frame {

bool displayNamed()
{
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        if (const char* value = std::getenv(name); value && *value)
            return true;
    return false;
}

void sayDisplayNeeded()
{
    std::fputs("brantel-dapplex: a display is needed, and none is set (DISPLAY, WAYLAND_DISPLAY or "
               "QT_QPA_PLATFORM); scripts/run starts a virtual one.\n",
               stderr);
}

} // namespace frame
