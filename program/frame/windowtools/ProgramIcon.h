// The program's icon, which every window of the program shows as its own:
// drawn in code at the sizes a window manager asks for, once per process.
#pragma once

#include <QIcon>

namespace frame {

// Made at the first call, which needs the Qt application; the same icon
// at every call after.
QIcon programIcon();

} // namespace frame
