// Language-file lines: decoding, line breaks and the cutting of a line.
#include "frame/core/language/LanguageFile.h"

#include "frame/core/identity/ProgramIdentity.h"
#include "frame/core/paths/mdlPublicTypes.h"
#include "host/BoundedRead.h"
#include "host/Paths.h"
#include "host/Text.h"

#include <filesystem>

namespace frame {

namespace {

// Each match is replaced left to right, and the search goes on after the inserted text, so a
// replacement that holds `from` is not scanned again.
void replaceAll(std::string& text, std::string_view from, std::string_view to)
{
    std::size_t at = 0;
    while ((at = text.find(from, at)) != std::string::npos) {
        text.replace(at, from.size(), to);
        at += to.size();
    }
}

} // namespace

std::string substituteLanguageValue(std::string value)
{
    // Line breaks are made before the title goes in, so a "\n" inside the program title stays as
    // written.
    replaceAll(value, "\\n", "\r\n");
    replaceAll(value, "%APPTITLE%", kProgramTitle);
    return value;
}

LanguageFileLine cutLanguageFileLine(std::string_view line, bool substitute)
{
    LanguageFileLine cut;
    std::string rest(line);
    // For "frmA.cmd(3).Caption=Go. x=1" the pieces are "frmA", "cmd" with index "3", "Caption" and
    // "Go. x=1".
    cut.windowName = SplitToken(rest, ".");
    std::string token = SplitToken(rest, ".");
    const std::size_t open = token.find('(');
    if (open == std::string::npos) {
        cut.controlName = std::move(token);
    } else {
        cut.hasIndex = true;
        cut.controlName = token.substr(0, open);
        // The last character (the closing parenthesis) is dropped whatever it is.
        if (open + 1 >= token.size())
            cut.malformed = true;
        else
            cut.index = token.substr(open + 1, token.size() - open - 2);
    }
    cut.property = SplitToken(rest, "=");
    // What is left after the first "=" is the whole value, with its blanks and any further "=".
    cut.value = substitute ? substituteLanguageValue(std::move(rest)) : std::move(rest);
    return cut;
}

bool languageFileExists(std::string_view path)
{
    if (path.empty())
        return false;
    // The path is resolved without regard to case before the test.
    std::optional<std::string> onDisk = host::resolvePath(path);
    std::error_code error;
    return onDisk && std::filesystem::is_regular_file(*onDisk, error);
}

std::vector<std::string> decodeLanguageFile(std::string_view bytes)
{
    // With the byte order mark its three bytes are dropped and the rest is taken as UTF-8; without
    // it the bytes are converted from Windows-1252.
    const std::string text = host::hasUtf8Bom(bytes) ? std::string(bytes.substr(3)) : host::cp1252ToUtf8(bytes);
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\r' && text[i] != '\n')
            continue;
        lines.emplace_back(text, start, i - start);
        // CR LF counts as one break; a lone CR or LF is one each, so "a\r\n\nb" gives "a", "" and
        // "b".
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
            ++i;
        start = i + 1;
    }
    // A last line without a break is kept; text that ends in a break adds no empty line.
    if (start < text.size())
        lines.emplace_back(text, start, text.size() - start);
    return lines;
}

std::optional<std::vector<std::string>> readLanguageFile(std::string_view path)
{
    std::string bytes;
    // A file over the byte limit fails the read and so gives nothing.
    if (!languageFileExists(path) || !host::readWholeFile(path, bytes, kMostLanguageFileBytes))
        return std::nullopt;
    return decodeLanguageFile(bytes);
}

} // namespace frame
