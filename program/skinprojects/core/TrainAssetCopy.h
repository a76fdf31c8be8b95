// `CopySkinFolder`: the renaming copy of a base skin's train asset into a
// skin project folder. Every file of the source folder and of its direct
// subfolders is copied with the base name (`find`) exchanged for the skin
// name (`replacement`) in its name, its folder's name and, for files whose
// new name ends in ".txt" exactly, in its text. The top-level "config.txt"
// (name in any case) is the exception: only the template marker text is
// removed from it, its line staying empty. An edited text is written back
// followed by CR LF.
//
// A text whose words are exchanged is read whole, and only up to
// kMostExchangedTextBytes: a larger one fails its copy (EFBIG).
//
// Hidden files are not copied, a subfolder without files is not created,
// and folders below the first level are not copied; symbolic links, to
// files or folders, are neither copied nor entered: what they lead to lies
// outside the asset. Exchanges are exact and case-sensitive;
// an empty `find` changes nothing. Texts are exchanged in the file's own
// encoding: UTF-8 when it starts with the byte order mark, else
// Windows-1252.
//
// A name that the exchange would turn into "." or "..", or into a name with
// a "/", is refused: the copy writes below `destination` only. Every target
// is written through a temporary and a rename; the files copied unchanged go
// through `copies` when given, which may put some off.
#pragma once

#include "skinprojects/core/CopyProgress.h"
#include "skinprojects/core/FileFailures.h"

#include "frame/core/assetconfig/ConfigKuidLine.h"
#include "host/DeferredCopies.h"

#include <string>
#include <utility>
#include <vector>

namespace skinprojects {

// The most bytes of a text file that the copy edits: as much as of a
// "config.txt" (frame::kMostConfigBytes, 16 MiB); an asset's texts take a
// few KiB.
inline constexpr std::size_t kMostExchangedTextBytes = frame::kMostConfigBytes;

// The exact text removed from the copied top-level "config.txt".
inline constexpr const char* kTemplateMarker = "kelmor-product \"dapplex 1.3 template\"";

// The failures are the source paths that could not be copied.
struct CopyReport : FileFailures {
    int filesCopied = 0;
};

// `source` is a folder path with or without its trailing "/"; `caption` is
// shown on the progress display (the program passes the localised
// "Copying", a blank, the source folder and "*.*").
CopyReport CopySkinFolder(const std::string& source, const std::string& destination, const std::string& find,
                          const std::string& replacement, CopyProgress* progress = nullptr,
                          const std::string& caption = {}, host::DeferredCopies* copies = nullptr);

// Every occurrence of `find` in `text` replaced by `replacement`; an empty
// `find` changes nothing.
std::string ReplaceAll(std::string text, std::string_view find, std::string_view replacement);

} // namespace skinprojects
