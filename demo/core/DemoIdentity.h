// The names and content identifiers of the demo content, in one place: the
// generator writes them, the tests check the files against them.
#pragma once

namespace demo {

inline constexpr const char* kProgramTitle = "Brantel Dapplex";
inline constexpr const char* kProgramVersion = "1.6";

// The base skin, its train asset and the template that names it. The base
// skin's folder name is the text a save replaces by the skin's name.
inline constexpr const char* kBaseSkinFolder = "corvel_d40";
inline constexpr const char* kTemplateFolder = "corvel_d40_template";
inline constexpr const char* kBaseSkinName = "Corvel D40";
inline constexpr const char* kTemplateName = "Corvel D40 template";
inline constexpr const char* kBaseSkinKuid = "<kuid:294117:100>";
inline constexpr const char* kTrainKuid = "<kuid:294117:101>";
inline constexpr const char* kTemplateKuid = "<kuid:294117:102>";

// The demo game: its local base identifier, its name and its programs.
inline constexpr const char* kGameLocalBaseKuid = "<kuid:382021:0>";
inline constexpr const char* kGameName = "Brantel Demo Railway";
inline constexpr const char* kGameBuild = "1";
inline constexpr const char* kGameVersion = "1.3";
inline constexpr const char* kGamePrograms[] = {"brantel.exe", "malvek.exe"};

// The two interfaces; the first is the chooser's default.
inline constexpr const char* kInterfaceNames[] = {"Default  800", "Spacious 1280"};

inline constexpr const char* kLanguageFile = "Brantel Dapplex_US.lang";
inline constexpr const char* kHelpFile = "Dapplex.html";
inline constexpr const char* kPaletteFile = "palettes/Railway heritage.dxpal";
inline constexpr const char* kProductMarker = "World/Dapplex.qa";

} // namespace demo
