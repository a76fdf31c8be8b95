// Packing a folder on disk into the "files" container of a package asset, and
// extracting such a container back onto disk. A subfolder becomes a container
// named after it, a file with a packable extension a raw data tag holding its
// stored form: with "compression" "LZSS", its plain size (32-bit little-endian)
// and its LZSS stream at level 9; with no compression, its bytes.
//
// Package contents are outside data, so extraction:
// - writes only below its destination: a tag whose name is empty, made only
//   of dots, absolute, or holds '/', '\', ':' or a control character is
//   refused and reported, and nothing is written through a symbolic link of
//   any spelling, at any level below the destination (ExtractionFolder);
// - makes each folder once, so a deep tree costs what a flat one does;
// - trusts no stored size: a plain size above 1 GiB or above 1032 times its
//   stream is refused, the stream must decode to exactly that size, and a
//   size far beyond what the stream commonly yields is not allocated before
//   the stream has yielded it;
// - decodes a file whole before it writes it, and writes it through a
//   temporary and a rename, so a damaged entry never destroys a good file.
// Packing tests only the part of each path below the packed folder, never
// follows a symbolic link, and says so when it packed nothing.
#pragma once

#include "content/packages/ExtractionFolder.h"
#include "content/tags/MKBRawDataCore.h"
#include "content/tags/Ref.h"
#include "content/tags/TDBContainer.h"

#include "Qor/Tarvik/text/PString.h"

#include <cstdint>
#include <functional>
#include <string>

namespace dapplex {

// Stands for the caller's progress bar window: receives the bar's messages.
using ProgressBar = std::function<void(unsigned message, std::uintptr_t wParam, std::intptr_t lParam)>;
inline constexpr unsigned PBM_SETRANGE = 0x401;
inline constexpr unsigned PBM_SETPOS = 0x402;

// True when the path (below the packed folder) has a packable extension and
// no folder step that is empty or made only of dots.
bool IsPackablePath(const char* path);

// Packs the folder's packable files and subfolders into `target`; answers
// the last error met, or the empty text. A folder that yields no file at all
// leaves `target` an empty container and answers the empty text. Two entries
// of one folder that would be packed under one name (they differ only in
// case) stop the packing at once, with a text that names both: what
// `target` holds then is no copy of the folder.
Qor::PString AddFolderToContainer(TDBContainer& target, const char* folder, const Qor::PString& compression);
Qor::PString PackFileData(const char* path, const Qor::PString& compression, Ref<MKBRawDataCore>& data);
// The text packing answers for a file it cannot read: "Unable to open file
// '<path>'".
Qor::PString UnreadableFileText(const char* path);

// What an extraction met: the last error text (a refusal included); the
// entries refused as unsafe, reported on the "Package" log channel as
// warnings: a name that would leave the destination, or a symbolic link
// standing where the entry goes; and the entries of the package that were
// not written: those that failed to be decoded or written, and those that a
// link kept out. A name refused is no failure: it names nothing that the
// destination could hold.
struct ExtractionResult {
    Qor::PString error{""};
    unsigned failed = 0;
    unsigned refused = 0;

    // Counts the outcome of a write or a folder step for the entry `name`.
    void Count(ExtractionFolder::Outcome outcome, const char* name);
};

// The path of the first file that extracting the container into `folder`
// (a path as a reader would be given it) would write, and that the file
// layer could not open again (Qor::File::OpensOnDisk); "" when there is
// none. The entries extraction does not write (unsafe names, files of no
// packable type, data of no file) are passed over.
std::string FirstPathNotOpened(const std::string& folder, const TDBContainer& container);

// Writes the container's files into `folder`, adding to `result`.
void ExtractContainerInto(ExtractionFolder& folder, const TDBContainer& container, const Qor::PString& compression,
                          const ProgressBar* bar, ExtractionResult& result);

// Writes the container's files below `folder`; answers the last error met,
// or the empty text. `bar` may be null.
Qor::PString ExtractContainerToFolder(const TDBContainer& container, const char* folder,
                                      const Qor::PString& compression, const ProgressBar* bar);
Qor::PString UnpackFileData(const Ref<MKBRawDataCore>& data, const char* path, const Qor::PString& compression);

} // namespace dapplex
