// The demo content as a whole: the program folder that the build writes
// beside the executable, and the game folder with its registry entries that
// "dapplex-demo --install" makes for the user.
#pragma once

#include "demo/core/ContentWriter.h"

#include <string>
#include <vector>

namespace demo {

struct GenerationReport {
    int written = 0;
    int kept = 0;
    std::vector<std::string> failures; // paths that could not be written
    bool ok() const { return failures.empty(); }
};

// Writes the program folder below `folder`, replacing the files of ours
// whose bytes changed and leaving every other file alone.
GenerationReport generateProgramFolder(const std::string& folder);

// The default game folder: $XDG_DATA_HOME/brantel-dapplex/demo-game/, with
// ~/.local/share for a missing XDG_DATA_HOME.
std::string defaultGameFolder();

// Makes what is missing of the game folder: "settings/kuid.txt", the skin
// project folder "World/Custom/Trains/", the base skin and template where
// the create dialog searches ("World/Custom/Dapplex/"), and stand-ins for the
// two game programs. Nothing that exists is touched, so skins the user saved
// and the identifiers the game handed out survive a second run.
GenerationReport installGameFolder(const std::string& gameFolder);

// Points the registry at the game folder: "App Paths" of both game programs
// and a product record of group "Brantel", class "Brantel" (the record of the
// same program is updated rather than added again). False when the registry
// could not be written.
bool registerGame(const std::string& gameFolder);

} // namespace demo
