// The program's name as the user and the stored files see it: the title that
// language files substitute for "%APPTITLE%", the prefix of the language file
// names, and the application name under which its settings are kept.
#pragma once

namespace frame {

inline constexpr const char* kProgramTitle = "Brantel Dapplex";

} // namespace frame
