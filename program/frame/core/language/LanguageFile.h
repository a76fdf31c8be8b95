// Reading a language file and cutting its lines into pieces.
//
// A language file is 8-bit Windows-1252 text (UTF-8 when it starts with the
// UTF-8 byte order mark), one entry per line:
//     window "." control "." property "=" value
// where the control may carry an index or key in parentheses. The pieces are
// cut left to right at the first separator of each, so the value keeps every
// further "=" and "." and its blanks. Texts come out as UTF-8. A file larger
// than kMostLanguageFileBytes is not read.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace frame {

// The most bytes of a language file that are read: 16 MiB, where one with
// every window's texts takes some hundred KiB.
inline constexpr std::size_t kMostLanguageFileBytes = std::size_t(16) << 20;

struct LanguageFileLine {
    std::string windowName;
    std::string controlName;  // the control token without its parentheses
    std::string index;        // the index or key between the parentheses
    bool hasIndex = false;    // the token holds "("
    bool malformed = false;   // the token ends at its first "(": no room for an index
    std::string property;
    std::string value;
};

// Cuts one line (not empty). With `substitute`, "\n" in the value becomes
// CR LF and then "%APPTITLE%" the program title, both matching exact case.
LanguageFileLine cutLanguageFileLine(std::string_view line, bool substitute);

// The two substitutions of a value, in their order.
std::string substituteLanguageValue(std::string value);

// The lines of a language file's bytes as UTF-8, each without its line
// break (CR LF, LF or CR).
std::vector<std::string> decodeLanguageFile(std::string_view bytes);

// The lines of the file (matched without regard to case) as UTF-8, each
// without its line break; nothing when there is no such file or it cannot
// be read (one larger than kMostLanguageFileBytes included).
std::optional<std::vector<std::string>> readLanguageFile(std::string_view path);

// True when a file (not a folder) of that name exists, in any case.
bool languageFileExists(std::string_view path);

} // namespace frame
