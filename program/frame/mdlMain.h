// The program's entry procedure: the command-line switches, the library check,
// and the rest of start-up as it grows.
#pragma once

#include <string>

namespace frame {

// What Main decided; the process ends unless a window is left loaded.
enum class StartupOutcome {
    LibraryMissing,       // the missing-library message was shown
    Ended,                // start-up ended without a window
    WindowsLoaded,        // a window is loaded: run the event loop
};

// The entry procedure, given the whole command line as one text.
StartupOutcome Main(const std::string& commandLine);

// The message shown when libdapplex.so cannot be loaded.
std::string libraryMissingMessage();

} // namespace frame
