// Palette files: the header line and 128 colour lines of a ".dxpal" file in
// the program's "palettes/" folder, and the names a palette may be saved and
// read under.
//
// A palette name is a file name without its extension, never a path: names
// with a separator, "..", a control character, a leading dot (a hidden file
// the list would never show), or that are empty or only blanks are refused
// before any file is touched, so reading and writing stay
// inside the palettes folder. A name that differs only in case from a file
// already there names that file. Texts here are bytes of the file (the
// Windows-1252 code page); the header is compared without regard to ASCII
// case up to the length of its prefix, the version after it is not looked at.
// A colour line counts only when its leading number, rounded half to even,
// is a colour value from 0 to 16777215.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mainwindow {

inline constexpr std::string_view kPaletteExtension = ".dxpal";
inline constexpr std::uint32_t kLargestColourValue = 16777215;

// "<title> Palette File made with version ".
std::string paletteHeaderPrefix(std::string_view programTitle);
// The prefix followed by "major.minor".
std::string paletteHeaderLine(std::string_view programTitle, int major, int minor);
bool paletteHeaderValid(std::string_view firstLine, std::string_view programTitle);

// The whole file: header and the 128 colours, cell 0 first, each line ended
// by CR LF, a colour written as " n ".
std::string formatPaletteFile(const std::array<std::uint32_t, 128>& colours, std::string_view programTitle, int major,
                              int minor);

// The leading number of a colour line, as a colour value: blanks skipped,
// the longest decimal number read (no number gives 0), rounded half to even;
// nothing when the result is no colour value.
std::optional<std::uint32_t> paletteLineColour(std::string_view line);

// The colour lines of a file that is valid: entry k for cell k, at most 128,
// an entry empty when its line does not count. Nothing when the header is
// not valid (a missing first line included). Lines end at CR LF, LF or CR;
// a colour line's number is read from at most its first 4096 characters
// after its leading blanks. A line longer than 1 MiB ends there, and no line
// after it is read.
std::optional<std::vector<std::optional<std::uint32_t>>> readPaletteText(std::string_view bytes,
                                                                         std::string_view programTitle);

enum class PaletteNameCheck { Ok, Empty, Separator, ParentFolder, ControlCharacter, Hidden };
PaletteNameCheck checkPaletteName(std::string_view name);

// The palette names of the folder: every "*.dxpal" file (extension in any
// case, hidden files left out) without its extension, in name order.
std::vector<std::string> listPaletteNames(const std::string& palettesFolder);

// The file a name stands for inside `palettesFolder` (which ends with "/"):
// an existing file whose name equals name + ".dxpal" without regard to case,
// else the path to create. Nothing for a name checkPaletteName refuses.
std::optional<std::string> paletteFilePath(const std::string& palettesFolder, std::string_view name);

// Reads a named palette; nothing when the name is refused or the file
// cannot be read (`readable` then tells which). The file is read only as far
// as its header and 128 colour lines go, keeping little of each line (the
// first 4096 characters after a colour line's leading blanks) and passing
// over at most 1 MiB of a line, so a file of any size is read in the memory
// and nearly the time of one palette.
struct PaletteReadResult {
    bool readable = false;
    std::optional<std::vector<std::optional<std::uint32_t>>> colours; // empty: invalid header
};
PaletteReadResult readPaletteFile(const std::string& palettesFolder, std::string_view name, std::string_view programTitle);

// The palette that loading a valid file's colour lines makes of `current`:
// each line that counts gives its cell, and every other cell (a line that
// does not count, or one the file does not hold) keeps its colour. The load
// applies it and the palette dialog previews it, so the two never differ.
std::array<std::uint32_t, 128> paletteAfterLoading(const std::array<std::uint32_t, 128>& current,
                                                    const std::vector<std::optional<std::uint32_t>>& lines);

// Writes a named palette whole through a temporary and a rename, making the
// folder when it is missing; false when the name is refused or it fails (an
// existing file then stays as it was). `cause`, when given, tells why, as
// the host's calls do (EIO for a refused name).
bool writePaletteFile(const std::string& palettesFolder, std::string_view name,
                      const std::array<std::uint32_t, 128>& colours, std::string_view programTitle, int major, int minor,
                      int* cause = nullptr);

} // namespace mainwindow
