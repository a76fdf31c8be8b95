// The test for another running instance of the program.
//
// A running instance holds an exclusive advisory lock (flock) on the file
// "brantel-dapplex.lock" in the user's runtime folder ($XDG_RUNTIME_DIR), or,
// where there is none, in the program's data folder
// ($XDG_DATA_HOME/brantel-dapplex/, by default ~/.local/share/brantel-dapplex/).
// The lock is held through an open descriptor for the rest of the process's
// life, so the system drops it when the process ends, however it ends: a
// crashed instance never blocks the next start.
#pragma once

#include <string>

namespace frame {

// True when this process holds the lock (taking it now when it is free);
// false when another process holds it. When no lock file can be made the
// test cannot be made either, and the start goes on (true).
bool acquireSingleInstance();

// The lock file's path.
std::string singleInstanceLockPath();

// Gives the lock up; for tests, which run start-up more than once in one process.
void releaseSingleInstance();

} // namespace frame
