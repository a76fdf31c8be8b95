// The program-wide state that start-up creates and that lives until the
// program ends: the localisation table, the folder-to-KUID cache, the
// interface design-mode flag, the game folder start-up chose and the help
// file.
#pragma once

#include "frame/core/folderkuids/colFolderKuids.h"
#include "frame/core/localisationtable/colLocalisationVariables.h"

#include <memory>
#include <string>

namespace frame {

// The one localisation table, created at its first use.
colLocalisationVariables& Localisation();

// The one folder-to-KUID cache; null until start-up creates it, empty, just
// before the splash.
inline std::unique_ptr<colFolderKuids> FolderKuids;

// Set by "-interfaceinfo" on the command line.
inline bool InterfaceDesignMode = false;

// The game folder start-up handed to the library (empty when it found none);
// code that points the library at another game sets it back afterwards.
inline std::string StartupGameFolder;

// The program's help file, set by the interface chooser.
inline std::string HelpFile;

// Forgets all of it, as if the program had just started; for tests, which
// run start-up more than once in one process.
void resetProgramState();

} // namespace frame
