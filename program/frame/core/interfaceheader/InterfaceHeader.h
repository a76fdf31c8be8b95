// The header lines of an interface's "Interface.txt" that the interface
// chooser reads: resolution, author and version. The rest of the file
// belongs to the main window's skin engine.
//
// Each line is trimmed; a line starting "//" is a comment; a line whose first
// 10, 6 or 7 characters are, without regard to case, "resolution", "author"
// or "version" gives that field, whose value is the trimmed text after the
// line's first "=". A later line of a field replaces an earlier one. The file
// is 8-bit text (UTF-8 with its byte order mark); values come out as UTF-8.
// A file larger than kMostInterfaceFileBytes is not read: it reads as one
// that cannot be read.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace frame {

// The most bytes of an "Interface.txt" that its readers take (this one, and
// the main window's skin engine): 4 MiB, where an interface's file holds a
// few dozen lines.
inline constexpr std::size_t kMostInterfaceFileBytes = std::size_t(4) << 20;

struct InterfaceHeader {
    std::optional<std::string> resolution;
    std::optional<std::string> author;
    std::optional<std::string> version;
};

// The interface file of a folder ("Interface.txt" in any case), or nothing.
std::optional<std::string> findInterfaceFile(const std::string& folder);

// The header of an interface file's bytes.
InterfaceHeader parseInterfaceHeader(std::string_view bytes);

// The header of the folder's interface file; nothing when it cannot be read.
std::optional<InterfaceHeader> ReadInterfaceHeader(const std::string& folder);

// A resolution value: a width, a lower-case "x" and a height, whole positive
// numbers with blanks allowed around them ("1024x768", "1024 x 768").
// Anything else is malformed and gives nothing.
std::optional<std::pair<int, int>> parseResolution(std::string_view value);

// The resolution of the folder's interface file: -1 and -1 when the file
// holds no resolution line, when it cannot be read, or when the last
// resolution line is malformed (such an interface fits no monitor).
void ReadInterfaceResolution(const std::string& folder, int& width, int& height);

} // namespace frame
