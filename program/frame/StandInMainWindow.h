// A stand-in for the main window, so that the interface chooser has a window
// to hand over to before the real main window exists. It is a plain form
// captioned with the interface name, with a button back to the chooser.
// The program installs it only when no other launcher is installed; it is
// meant to go as soon as the real main window registers its own launcher.
#pragma once

namespace frame {

// Installs the stand-in's launcher unless a launcher is installed already.
void installStandInMainWindowIfNone();

} // namespace frame
