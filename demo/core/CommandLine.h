// What one run of dapplex-demo is asked to do. Each option belongs to one
// action: --program-folder to writing the program folder (the action when no
// other is named), --game to --install, --picture to itself. An option that
// the chosen action would not use is refused rather than passed over, so
// that a run never reports success for a folder it did not write.
#pragma once

#include <string>
#include <vector>

namespace demo {

enum class DemoAction { ProgramFolder, Install, Picture, Help };

struct DemoCommand {
    DemoAction action = DemoAction::ProgramFolder;
    std::string programFolder;  // empty: the folder of the executable
    std::string gameFolder;     // empty: the default game folder
    std::string picture;
    // Why the arguments were refused, for standard error; empty when they
    // were taken.
    std::string error;
};

// `args` without the program's name.
DemoCommand parseDemoCommand(const std::vector<std::string>& args);

} // namespace demo
