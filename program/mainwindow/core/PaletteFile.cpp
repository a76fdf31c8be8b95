// Palette files and palette names.
#include "mainwindow/core/PaletteFile.h"

#include "host/AtomicFile.h"
#include "host/BoundedRead.h"
#include "host/FolderListing.h"
#include "host/Numbers.h"
#include "host/Paths.h"
#include "host/Text.h"

#include <algorithm>
#include <cerrno>
#include <cmath>

namespace mainwindow {

namespace {

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// The most of a colour line's text that is kept after its leading blanks:
// a line's number is read from at most this much of it, so a longer number
// reads as its first characters do.
constexpr std::size_t kKeptLineText = 4096;
// The longest line a palette file is read through: a line that runs on
// past it (a file without line ends, or of blanks alone) ends there, and so
// does the reading, so that no file is read further than its lines can be.
constexpr std::size_t kLongestLine = std::size_t(1) << 20;

// Reads a palette's lines as its bytes come, chunk by chunk, keeping no more
// of each line than its header prefix or its number needs, and answering
// that it wants no more bytes once the 128 colours are read or the header is
// found not valid: a file of any size costs the lines the format holds.
// Lines end at CR LF, LF or CR; a last line without its end counts when it
// holds a byte.
class PaletteTextReader {
public:
    explicit PaletteTextReader(std::string_view programTitle)
        : title_(programTitle), prefixSize_(paletteHeaderPrefix(programTitle).size())
    {
    }

    // False once the reader needs no more bytes.
    bool feed(std::string_view bytes)
    {
        for (std::size_t i = 0; i < bytes.size() && !done_; ++i) {
            const char c = bytes[i];
            if (afterCr_) {
                afterCr_ = false;
                if (c == '\n')
                    continue;
            }
            if (c == '\r' || c == '\n') {
                afterCr_ = c == '\r';
                endLine();
                continue;
            }
            lineHasBytes_ = true;
            if (++lineBytes_ > kLongestLine) {
                stopInLine();
                break;
            }
            if (header_ && line_.empty() && (c == ' ' || c == '\t'))
                continue; // a colour line's leading blanks
            if (line_.size() < (header_ ? kKeptLineText : prefixSize_)) {
                line_ += c;
                continue;
            }
            // The rest of a line that is kept whole already, passed over up
            // to its end or the longest line.
            const std::size_t end = std::min(bytes.find_first_of("\r\n", i), bytes.size());
            lineBytes_ += end - i - 1;
            if (lineBytes_ > kLongestLine) {
                stopInLine();
                break;
            }
            i = end - 1;
        }
        return !done_;
    }

    std::optional<std::vector<std::optional<std::uint32_t>>> finish()
    {
        if (!done_ && lineHasBytes_)
            endLine();
        if (!header_ || !*header_)
            return std::nullopt;
        return std::move(colours_);
    }

private:
    void stopInLine()
    {
        endLine();
        done_ = true;
    }

    void endLine()
    {
        if (!header_) {
            header_ = paletteHeaderValid(line_, title_);
            done_ = !*header_;
        } else {
            colours_.push_back(paletteLineColour(line_));
            done_ = colours_.size() == 128;
        }
        line_.clear();
        lineHasBytes_ = false;
        lineBytes_ = 0;
    }

    const std::string title_;
    const std::size_t prefixSize_;
    std::optional<bool> header_; // whether the first line was valid, once read
    std::vector<std::optional<std::uint32_t>> colours_;
    std::string line_;
    bool lineHasBytes_ = false;
    std::size_t lineBytes_ = 0; // of the line being read, line end not counted
    bool afterCr_ = false;
    bool done_ = false;
};

bool endsWithExtension(std::string_view name)
{
    return name.size() > kPaletteExtension.size() &&
           host::asciiEqualNoCase(name.substr(name.size() - kPaletteExtension.size()), kPaletteExtension);
}

} // namespace

std::string paletteHeaderPrefix(std::string_view programTitle)
{
    return std::string(programTitle) + " Palette File made with version ";
}

std::string paletteHeaderLine(std::string_view programTitle, int major, int minor)
{
    return paletteHeaderPrefix(programTitle) + std::to_string(major) + "." + std::to_string(minor);
}

bool paletteHeaderValid(std::string_view firstLine, std::string_view programTitle)
{
    const std::string prefix = paletteHeaderPrefix(programTitle);
    return host::asciiStartsWithNoCase(firstLine, prefix);
}

std::string formatPaletteFile(const std::array<std::uint32_t, 128>& colours, std::string_view programTitle, int major,
                              int minor)
{
    std::string text = paletteHeaderLine(programTitle, major, minor) + "\r\n";
    for (std::uint32_t colour : colours)
        text += " " + std::to_string(colour) + " \r\n";
    return text;
}

std::optional<std::uint32_t> paletteLineColour(std::string_view line)
{
    std::size_t i = 0;
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t'))
        ++i;
    // Sign, digits, a fraction and an exponent, as far as they go; only
    // decimal text, so "0x10" reads 0 and "1e400" no colour.
    std::string number;
    if (i < line.size() && (line[i] == '-' || line[i] == '+'))
        number += line[i++];
    bool digits = false;
    while (i < line.size() && isDigit(line[i])) {
        number += line[i++];
        digits = true;
    }
    if (i < line.size() && line[i] == '.') {
        number += line[i++];
        while (i < line.size() && isDigit(line[i])) {
            number += line[i++];
            digits = true;
        }
    }
    if (!digits)
        return 0;
    if (i + 1 < line.size() && (line[i] == 'e' || line[i] == 'E')) {
        std::size_t j = i + 1;
        std::string exponent = "e";
        if (line[j] == '-' || line[j] == '+')
            exponent += line[j++];
        if (j < line.size() && isDigit(line[j])) {
            while (j < line.size() && isDigit(line[j]))
                exponent += line[j++];
            number += exponent;
        }
    }
    if (number == "-." || number == "+." || number == ".")
        return 0;
    const std::optional<double> parsed = host::parseDouble(number);
    if (!parsed)
        return std::nullopt; // too large for a double
    const double value = std::nearbyint(*parsed);
    if (!(value >= 0 && value <= double(kLargestColourValue)))
        return std::nullopt;
    return std::uint32_t(value);
}

std::optional<std::vector<std::optional<std::uint32_t>>> readPaletteText(std::string_view bytes,
                                                                         std::string_view programTitle)
{
    PaletteTextReader reader(programTitle);
    reader.feed(bytes);
    return reader.finish();
}

PaletteNameCheck checkPaletteName(std::string_view name)
{
    if (host::trimBlanks(name).empty())
        return PaletteNameCheck::Empty;
    switch (host::fileNameFault(name)) {
    case host::FileNameFault::None:
    case host::FileNameFault::Empty: // blanks only, answered above
        break;
    case host::FileNameFault::Separator:
        return PaletteNameCheck::Separator;
    case host::FileNameFault::ControlCharacter:
        return PaletteNameCheck::ControlCharacter;
    case host::FileNameFault::ParentFolder:
    case host::FileNameFault::DoubleDot:
        return PaletteNameCheck::ParentFolder;
    }
    return host::isHiddenName(name) ? PaletteNameCheck::Hidden : PaletteNameCheck::Ok;
}

std::vector<std::string> listPaletteNames(const std::string& palettesFolder)
{
    std::vector<std::string> names;
    for (const host::FolderEntry& entry : host::listFolder(palettesFolder, host::ListFiles))
        if (endsWithExtension(entry.name))
            names.push_back(entry.name.substr(0, entry.name.size() - kPaletteExtension.size()));
    return names;
}

std::optional<std::string> paletteFilePath(const std::string& palettesFolder, std::string_view name)
{
    if (checkPaletteName(name) != PaletteNameCheck::Ok)
        return std::nullopt;
    const std::string fileName = std::string(name) + std::string(kPaletteExtension);
    for (const host::FolderEntry& entry : host::listFolder(palettesFolder, host::ListFiles | host::ListHidden))
        if (!entry.isSymlink && host::asciiEqualNoCase(entry.name, fileName))
            return host::joinPath(host::resolveForCreate(palettesFolder), entry.name);
    return host::joinPath(host::resolveForCreate(palettesFolder), fileName);
}

PaletteReadResult readPaletteFile(const std::string& palettesFolder, std::string_view name, std::string_view programTitle)
{
    PaletteReadResult result;
    const auto path = paletteFilePath(palettesFolder, name);
    PaletteTextReader reader(programTitle);
    if (!path || !host::readFileChunks(*path, [&](std::string_view chunk) { return reader.feed(chunk); }))
        return result;
    result.readable = true;
    result.colours = reader.finish();
    return result;
}

std::array<std::uint32_t, 128> paletteAfterLoading(const std::array<std::uint32_t, 128>& current,
                                                    const std::vector<std::optional<std::uint32_t>>& lines)
{
    std::array<std::uint32_t, 128> loaded = current;
    for (std::size_t k = 0; k < lines.size() && k < loaded.size(); ++k)
        if (lines[k])
            loaded[k] = *lines[k];
    return loaded;
}

bool writePaletteFile(const std::string& palettesFolder, std::string_view name,
                      const std::array<std::uint32_t, 128>& colours, std::string_view programTitle, int major, int minor,
                      int* cause)
{
    if (checkPaletteName(name) != PaletteNameCheck::Ok) {
        if (cause)
            *cause = EIO;
        return false;
    }
    if (!host::createFolders(palettesFolder, nullptr, nullptr, cause))
        return false;
    const auto path = paletteFilePath(palettesFolder, name);
    return path && host::replaceFileAtomically(*path, formatPaletteFile(colours, programTitle, major, minor), cause);
}

} // namespace mainwindow
