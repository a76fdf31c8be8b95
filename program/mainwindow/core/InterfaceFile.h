// The interface description file "Interface.txt": which element each line
// lays out, its value, the fields of a value and the version gate.
//
// A line is stripped of blanks at both ends (host::trimSpaces: tabs stay part
// of it); empty lines and lines that begin with "//" are comments. A key is a
// prefix of the line, compared without regard to case, tested in the fixed
// table order of interfaceKeys(); the first that matches takes the line, so
// "openfile=..." belongs to "open" and a line starting with a tab belongs to
// nothing. The value is the text after the first "=" (the whole line without
// one), stripped of blanks the same way. Values are lists of comma-separated
// fields that are never stripped; a number field accepts blanks around its
// digits.
//
// Texts here are UTF-8; the file's bytes are Windows-1252 (UTF-8 after a byte
// order mark) and are decoded once by decodeInterfaceText().
#pragma once

#include "host/Bmp.h"

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace mainwindow {

// What a line lays out. Steps and buttons carry their index.
enum class InterfaceElement {
    Version, Author, Resolution, Viewport, Title, PercentBar, ColorPalette, BackColor, ForeColor, Step, Button
};

struct InterfaceKey {
    std::string_view key;
    InterfaceElement element;
    int index = -1; // the step panel (0-4) or button (0-12)
};

// Every key in the order a line is tested against them.
const std::vector<InterfaceKey>& interfaceKeys();

// The element tags of the buttons (index order) and of the step panels.
inline constexpr std::string_view kButtonTags[] = {"create", "open", "addtext", "undo", "redo", "fill", "addlogo",
                                                   "save", "close", "hide", "swap", "default", "help"};
inline constexpr std::string_view kStepTags[] = {"step1", "step2", "step3", "step4", "step5"};
inline constexpr int kButtonCount = 13;
inline constexpr int kStepCount = 5;

struct InterfaceLine {
    InterfaceKey key;
    std::string value;
};

// The line's key and value; nothing for a comment or a line no key takes.
std::optional<InterfaceLine> classifyInterfaceLine(std::string_view line);

// The file's lines as UTF-8 (Windows-1252 unless a UTF-8 byte order mark
// comes first), split at CR LF, LF or CR.
std::vector<std::string> decodeInterfaceText(std::string_view bytes);

// The lines of "Interface.txt" in `folder` (found without regard to case);
// nothing when the file is missing or cannot be read, or is larger than
// frame::kMostInterfaceFileBytes (4 MiB).
std::optional<std::vector<std::string>> readInterfaceFile(const std::string& folder);

// The version text: the value of the first non-comment line whose first
// seven characters are "version" in any case; empty without one.
std::string interfaceVersionText(const std::vector<std::string>& lines);

// The program's version, which an interface must fit.
inline constexpr int kProgramMajorVersion = 1;
inline constexpr int kProgramMinorVersion = 6;

// An interface fits when its version text is not empty, its major number
// (before the first ".") is the program's and its minor number (between the
// first and a second ".") is at most the program's. A minor part that is
// missing or no number counts as 0, so does a major part that is no number.
bool interfaceVersionAccepted(std::string_view versionText);

// The fields of a value, split at every ",", unstripped.
std::vector<std::string> splitFields(std::string_view value);

// A number field: decimal, fractions allowed, blanks around it accepted.
std::optional<double> numberField(std::string_view field);

// The visibility field: "hidealways" or "showalways" in any case and with
// nothing around it; anything else leaves the visibility as it is.
enum class Visibility { Unchanged, Hide, Show };
Visibility visibilityField(std::string_view field);

// The field at `position`, empty when the value has fewer fields.
std::string fieldAt(const std::vector<std::string>& fields, std::size_t position);

// "width x height" with a lower-case "x"; nothing when either is no number.
std::optional<std::pair<double, double>> resolutionValue(std::string_view value);

// Sizes and places in an interface are outside data. No element is made
// larger than the largest bitmap the program reads, a side of
// kLargestInterfaceSide pixels, and no place lies further than that from the
// window's corner, so no number can exhaust memory or overflow the window
// layer's pixel arithmetic. The nearest whole number within the bounds; a
// number that is not one (NaN) gives 0.
inline constexpr int kLargestInterfaceSide = host::kBmpMaxSide;
int interfaceSide(double pixels);  // 0 to kLargestInterfaceSide
int interfacePlace(double pixels); // -kLargestInterfaceSide to kLargestInterfaceSide

// The two colour swatches are the only boxes besides the palette cells whose
// size is a number of the file, and each keeps an image of its size: they
// are bounded to a sixteenth of that side (1024 pixels), so that two of them
// cost megabytes, not gigabytes.
inline constexpr int kLargestSwatchSide = kLargestInterfaceSide / 16;
int swatchSide(double pixels);

} // namespace mainwindow
