// The shared pictures of the "Interfaces" folder: the splash window's
// picture, the interface chooser's background (drawn for its fixed control
// places) and the background of the chooser's list.
#pragma once

#include "host/Image.h"

namespace demo {

host::Image drawSplash();
host::Image drawIntroScreen();
host::Image drawListBack();

} // namespace demo
