// The program-wide state that start-up creates and that lives until the
// program ends: the localisation table, the folder-to-KUID cache and the
// interface design-mode flag.
#pragma once

#include "frame/colFolderKuids.h"
#include "frame/colLocalisationVariables.h"

#include <memory>

namespace frame {

// The one localisation table, created at its first use.
colLocalisationVariables& Localisation();

// The one folder-to-KUID cache; null until start-up creates it, empty, just
// before the splash.
inline std::unique_ptr<colFolderKuids> FolderKuids;

// Set by "-interfaceinfo" on the command line.
inline bool InterfaceDesignMode = false;

// Forgets all of it, as if the program had just started; for tests, which
// run start-up more than once in one process.
void resetProgramState();

} // namespace frame
