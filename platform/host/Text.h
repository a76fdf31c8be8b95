// Text conversions of the system: Windows-1252 <-> UTF-8 (a table of our own),
// the UTF-8 byte order mark, ASCII-only case folding (never the locale), the
// "\n" that stands for a line break inside a one-line value, the join of
// two texts with one blank, and the length of a text in a fixed field.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace host {

std::string cp1252ToUtf8(std::string_view bytes);

// Characters that Windows-1252 cannot hold become `replacement`; malformed
// UTF-8 bytes are taken as Windows-1252 bytes unchanged.
std::string utf8ToCp1252(std::string_view utf8, char replacement = '?');

// True when `bytes` starts with EF BB BF.
bool hasUtf8Bom(std::string_view bytes);

char asciiLower(char c);
char asciiUpper(char c);
std::string asciiLowered(std::string_view s);
std::string asciiUppered(std::string_view s);

// Compares after folding A-Z to a-z, as unsigned bytes: <0, 0, >0.
int asciiCompareNoCase(std::string_view a, std::string_view b);
bool asciiEqualNoCase(std::string_view a, std::string_view b);
// Whether `text` begins with `prefix`, A-Z and a-z alike.
bool asciiStartsWithNoCase(std::string_view text, std::string_view prefix);

// The text without the blanks and tabs at both ends.
std::string_view trimBlanks(std::string_view s);

// The text without the blanks at both ends; tabs stay.
std::string_view trimSpaces(std::string_view s);

// Takes the first line off `text` and gives it without its line end: a line
// ends at LF, and a CR at its end is dropped. A last line without LF is a
// line when `textEnds` (the text is all there is); otherwise it stays in
// `text` for the rest of it to follow. Nothing when no line is left: an
// empty text has no line, and no empty line follows a text's last LF.
std::optional<std::string_view> takeLine(std::string_view& text, bool textEnds = true);

// The text as a one-line value writes it: every line break (CR LF, or a lone
// CR or LF) becomes the two characters "\n", so that no text can end its
// line early.
std::string escapeLineBreaks(std::string_view text);

// `left`, one blank and `right`; no blank is added where one of them already
// has it at that edge, so that texts that bring their own never double it.
std::string joinedWithBlank(std::string_view left, std::string_view right);

// A line of a text file as its readers take it: without the blanks and
// tabs at both ends and the carriage returns at its end.
std::string_view trimLine(std::string_view s);

// The length of the NUL-terminated text at `text`, reading no more than its
// first `limit` bytes: `limit` where none of them is a NUL (a field that
// fills its bytes to the end).
std::size_t boundedLength(const char* text, std::size_t limit);

} // namespace host
