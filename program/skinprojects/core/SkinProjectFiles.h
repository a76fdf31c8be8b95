// The two project files of a skin project folder, from which the program
// reopens a saved livery:
//   "colormap.dat"  the version line, then one colour-map entry text a line,
//                   in the order of the document's colour map;
//   "skin.dat"      the version line; the template's and the base skin's
//                   KUID texts joined by "\"; the text layers (count, then one
//                   record each) and the logo layers (the same).
// Both are 8-bit Windows-1252 text with CR LF after every line, the last one
// included; values are written as ValueLines.h describes. Records of files
// older than 1.2 lack the background flag, the mirror style and the link
// block: text-layer records are then 13 lines and logo-layer records 7.
//
// A link block is the line "NOTHING" (exact, capitals) for a layer without a
// clone, or five lines describing the clone: its key, its text, its view, X
// and Y. Reading turns the five lines into a placeholder, which relinking
// replaces by the layer of the list that it describes. A clone whose key
// line would be "NOTHING" cannot be told from no clone, so writing gives
// its layer the line "NOTHING".
//
// Reading never fails: what cannot be read stays as a new record has it, a
// file shorter than its counts ends the reading there, and counts above
// kMostLayers read as 0 records. A file larger than kMostProjectFileBytes is
// not read, and gives what a file without lines gives. The writer keeps to
// the same bounds: a file that its reader would not take back whole is not
// made (see ColourMapFileBytes), so what a save writes, the open reads.
#pragma once

#include "document/core/LayerRecords.h"

#include <optional>
#include <string>
#include <vector>

namespace skinprojects {

// The most bytes of either file that are read: 16 MiB, where a skin of a
// hundred layers takes some tens of KiB.
inline constexpr std::size_t kMostProjectFileBytes = std::size_t(16) << 20;

// The most layers of either list of "skin.dat" that are read.
inline constexpr long kMostLayers = 32767;

// The five lines of a link block.
struct LayerLinkPlaceholder {
    std::string Key;
    std::string LayerText;
    std::int16_t DisplayView = 0;
    float X = 0;
    float Y = 0;
};

// File bytes. Texts of the program are UTF-8; they are written in
// Windows-1252. Nothing for a file that its reader below would not take back
// whole: more than kMostProjectFileBytes, or in "skin.dat" a list of more
// than kMostLayers layers (which would read back as none); `cause`, when
// given, then receives EFBIG.
std::optional<std::string> ColourMapFileBytes(const std::vector<std::string>& entries, int* cause = nullptr);
std::optional<std::string> SkinFileBytes(const std::string& templateKuid, const std::string& baseKuid,
                                         const document::clsFontLayers& fonts,
                                         const document::clsImageLayers& images, int* cause = nullptr);

// Writes a file atomically; false when it could not be written, why in
// `cause` when given (host/Cause.h). A file that the bytes above refuse is
// not written (EFBIG), and the old file stays as it was.
bool WriteColourMapFile(const std::string& path, const std::vector<std::string>& entries, int* cause = nullptr);
bool WriteSkinFile(const std::string& path, const std::string& templateKuid, const std::string& baseKuid,
                   const document::clsFontLayers& fonts, const document::clsImageLayers& images, int* cause = nullptr);

// What "skin.dat" gives back.
struct SkinFileContents {
    std::string version;
    std::string kuidLine;  // line 2, which the open road does not use
    document::clsFontLayers fonts;
    document::clsImageLayers images;
    // One entry per layer, in list order: the link block's placeholder, or
    // none when the file says "NOTHING" or carries no link blocks.
    std::vector<std::optional<LayerLinkPlaceholder>> fontLinks;
    std::vector<std::optional<LayerLinkPlaceholder>> imageLinks;
};

SkinFileContents ParseSkinFile(std::string_view bytes);
// An unreadable file gives what a file without lines gives; `cause`, when
// given, receives why it could not be read (host/Cause.h), 0 when it was.
SkinFileContents ReadSkinFile(const std::string& path, int* cause = nullptr);

// Points every layer's LinkedLayer at the layer of its list that its
// placeholder describes (text layers by key, text, view, X and Y; logo
// layers by key, view, X and Y). Of several described, a layer's partner
// wins: one with the link block's text and the layer's clone style whose own
// link block describes the layer back, preferably of the same content (logo
// file and size, or font and colours), then the first in list order; the two
// are linked to each other, and each layer is one layer's partner at most.
// Without a partner the last layer described wins. A placeholder that
// matches no layer stays the layer's link, kept by its list, so that the
// next save writes the same link block.
void RelinkLayers(SkinFileContents& contents);

// The entry lines of "colormap.dat" after its version line, unchanged.
std::vector<std::string> ParseColourMapFile(std::string_view bytes);
// Nothing for an unreadable file, `cause` receiving why as for ReadSkinFile.
std::vector<std::string> ReadColourMapFile(const std::string& path, int* cause = nullptr);

} // namespace skinprojects
