// Reading the header fields of "Interface.txt".
#include "frame/core/interfaceheader/InterfaceHeader.h"

#include "frame/core/language/LanguageFile.h"
#include "host/BoundedRead.h"
#include "host/Numbers.h"
#include "host/Paths.h"
#include "host/Text.h"

#include <filesystem>

namespace frame {

namespace {

// The value is the text after the first '=', trimmed of blanks, so "author = x" gives "x". A line
// without '=' gives an empty text.
std::string valueOf(std::string_view line)
{
    const std::size_t equals = line.find('=');
    if (equals == std::string_view::npos)
        return {};
    return std::string(host::trimBlanks(line.substr(equals + 1)));
}

// Six digits at most keeps the value within 999999, so the int conversion cannot overflow. Signs,
// inner blanks and zero are refused: " 1024 " gives 1024, while "+5" and "0" give nothing.
std::optional<int> wholeNumber(std::string_view text)
{
    text = host::trimBlanks(text);
    if (text.empty() || text.size() > 6)
        return std::nullopt;
    for (char c : text)
        if (c < '0' || c > '9')
            return std::nullopt;
    const std::optional<std::int64_t> value = host::parseInt(text);
    if (!value || *value <= 0)
        return std::nullopt;
    return int(*value);
}

} // namespace

std::optional<std::string> findInterfaceFile(const std::string& folder)
{
    std::optional<std::string> found = host::resolvePath(host::joinPath(folder, "Interface.txt"));
    std::error_code error;
    // The error_code form does not throw. A folder entry named "Interface.txt" that is not a
    // regular file counts as missing.
    if (!found || !std::filesystem::is_regular_file(*found, error))
        return std::nullopt;
    return found;
}

std::optional<InterfaceHeader> ReadInterfaceHeader(const std::string& folder)
{
    const std::optional<std::string> file = findInterfaceFile(folder);
    std::string bytes;
    // A file larger than kMostInterfaceFileBytes, or one that cannot be read, gives no header at
    // all.
    if (!file || !host::readWholeFile(*file, bytes, kMostInterfaceFileBytes))
        return std::nullopt;
    return parseInterfaceHeader(bytes);
}

InterfaceHeader parseInterfaceHeader(std::string_view bytes)
{
    InterfaceHeader header;
    for (const std::string& raw : decodeLanguageFile(bytes)) {
        const std::string_view line = host::trimBlanks(raw);
        // Lines are trimmed first, so an indented "//" comment is skipped too.
        if (line.substr(0, 2) == "//")
            continue;
        // The names are matched as prefixes in any case, so "Resolutions=…" also sets the
        // resolution. A later matching line overwrites an earlier one.
        if (host::asciiStartsWithNoCase(line, "resolution"))
            header.resolution = valueOf(line);
        else if (host::asciiStartsWithNoCase(line, "author"))
            header.author = valueOf(line);
        else if (host::asciiStartsWithNoCase(line, "version"))
            header.version = valueOf(line);
    }
    return header;
}

std::optional<std::pair<int, int>> parseResolution(std::string_view value)
{
    // Only the first lowercase 'x' splits the text. "1024X768" fails, and "1024x768x2" fails
    // because "768x2" is not all digits.
    const std::size_t x = value.find('x');
    if (x == std::string_view::npos)
        return std::nullopt;
    const std::optional<int> width = wholeNumber(value.substr(0, x));
    const std::optional<int> height = wholeNumber(value.substr(x + 1));
    if (!width || !height)
        return std::nullopt;
    return std::make_pair(*width, *height);
}

void ReadInterfaceResolution(const std::string& folder, int& width, int& height)
{
    // Both are reset to -1 first and set only together. A missing file, a missing line or a
    // malformed value all leave -1 x -1.
    width = -1;
    height = -1;
    const std::optional<InterfaceHeader> header = ReadInterfaceHeader(folder);
    if (!header || !header->resolution)
        return;
    if (const auto size = parseResolution(*header->resolution)) {
        width = size->first;
        height = size->second;
    }
}

} // namespace frame
