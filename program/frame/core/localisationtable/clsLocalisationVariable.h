// One text of the localisation table: its key within its window, the text
// with the language file's substitutions made, and the window it belongs to
// ("global" for texts that every window shares).
#pragma once

#include <string>

namespace frame {

struct clsLocalisationVariable {
    std::string Name;
    std::string Value;
    std::string FormName;
};

} // namespace frame
