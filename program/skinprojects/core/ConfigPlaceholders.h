// The texts that a save writes into the new item's "config.txt": the tag
// values set through the content library and the two placeholders
// "painted_company" and "painted_origin" replaced in the file's text.
//
// A text from the user or from the origin list must never add or change a
// tag: in the value it becomes, a double quote would end the quoted value
// and a line break would start a new tag. So a double quote becomes "'",
// and line breaks and every other control character are removed.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace skinprojects {

inline constexpr const char* kCompanyPlaceholder = "painted_company";
inline constexpr const char* kOriginPlaceholder = "painted_origin";

// `text` (UTF-8) made safe to stand inside a quoted tag value.
std::string ConfigSafeText(std::string_view text);

// The file's bytes with both placeholders replaced (exact, case-sensitive,
// every occurrence) by the safe forms of `company` and `origin`, followed by
// CR LF. The texts go in as UTF-8 when the file starts with the UTF-8 byte
// order mark, as Windows-1252 otherwise; all other bytes pass unchanged.
std::string ReplaceConfigPlaceholders(const std::string& bytes, const std::string& company, const std::string& origin);

// The era text split as the save sets its "category-era-" tags: repeatedly
// the text before the first "," (the whole rest when there is none), while
// the rest is not empty. An empty text gives no piece, an empty piece
// between two commas an empty text, and a trailing "," no piece.
std::vector<std::string> SplitEras(std::string eras);

// The first two characters (not bytes) of the origin: the region tag.
std::string RegionOfOrigin(std::string_view origin);

} // namespace skinprojects
