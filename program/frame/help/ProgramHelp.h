// The program's help page. F1 in any window and the main window's help
// element open it with the desktop's own viewer; where that cannot be done
// (no such file, or no viewer on this desktop), a message says where the page
// is, so that the user can open it by hand.
#pragma once

#include <string>

namespace frame {

// The help page of the program folder, which the chooser makes `HelpFile`.
std::string ProgramHelpFile();

// Opens `HelpFile` (the program folder's page until the chooser has set it).
void ShowProgramHelp();

// Makes `ShowProgramHelp` what F1 runs in every form.
void InstallProgramHelp();

} // namespace frame
