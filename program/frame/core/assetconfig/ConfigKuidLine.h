// The "kuid" line of an asset's "config.txt" as the program reads it itself
// (the asset lookups of the skin projects and the upgrade of old skins),
// the line of any one tag read by the same rule, whether a KUID text
// changed, and the most of a "config.txt" that the program reads.
//
// A line of a tag is a line that, without its leading blanks, begins with
// the tag's name in any case, then at least one blank or tab. A line that
// begins with a tab lies inside a block (the library's tag writer indents
// with tabs), and a longer tag name ("kuid-table", "kuid2", "username-de")
// is another tag. The line's value is the text after the name without the
// blanks at both ends: the tabs that the tag writer puts between name and
// value stay at its front, as the KUID texts stored in "skin.dat" keep
// them. A kuid line is a line of the tag "kuid" whose value begins with
// "<kuid" in any case.
#pragma once

#include "host/BoundedRead.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace frame {

// The most bytes of a "config.txt" the program reads: the bound of every
// reader of outside text, the library's included (16 MiB); a larger file is
// refused as unreadable.
inline constexpr std::size_t kMostConfigBytes = host::kMostTextFileBytes;

// The value of a line of the tag `name` (lower case); nothing for any other
// line.
std::optional<std::string> tagLineValue(std::string_view line, std::string_view name);

// The value of a kuid line; nothing for any other line.
std::optional<std::string> kuidLineValue(std::string_view line);

// The first kuid line of a config text as it stands, without its line end
// (lines as host::takeLine cuts them) and, on the first line, without the
// UTF-8 mark that may begin the text; empty when it has none.
std::string_view firstKuidLine(std::string_view configText);

// A KUID text without the blanks and tabs at both ends: the form in which
// two KUID texts are compared when the question is which asset they name.
std::string KuidTextCore(std::string_view kuidText);

// Whether `renewed` names another KUID than `old`: a KUID text that is not
// empty and differs from `old` in its core. The test whether the library
// gave an asset a new KUID.
bool isRenewedKuid(std::string_view renewed, std::string_view old);

// Why the library recorded no new KUID in the "settings/kuid.txt" of the
// game in `gameFolder`, where the program can tell (the library names no
// cause): ELOOP when a link stands there or on its way below the game
// folder, which the library writes through no more than the program does
// (host/LinkFreeWrites.h); 0 otherwise.
int kuidRecordFailureCause(const std::string& gameFolder);

} // namespace frame
