// The program's name and version as the user and the stored files see them:
// the title that language files substitute for "%APPTITLE%", the prefix of
// the language file names, the application name and section under which its
// settings are kept, and the version the splash, the chooser and the product
// registry show.
#pragma once

#include <string>

namespace frame {

inline constexpr const char* kProgramTitle = "Brantel Dapplex";
inline constexpr const char* kSettingsSection = "Settings";
inline constexpr int kProgramMajor = 1;
inline constexpr int kProgramMinor = 6;
inline constexpr int kProgramRevision = 33;

// "1.6"
inline std::string programVersion()
{
    return std::to_string(kProgramMajor) + "." + std::to_string(kProgramMinor);
}

// "1.6 build 33"
inline std::string programVersionWithBuild()
{
    return programVersion() + " build " + std::to_string(kProgramRevision);
}

} // namespace frame
