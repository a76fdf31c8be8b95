// Package family: building, reading, changing, writing and extracting CDP
// content packages. Every function works on the one current package of the
// process and its remembered path, so callers use the family from one thread
// at a time. Error texts are copied into the caller's 512-character buffer
// (never more than 511 bytes and a NUL); names are copied into the caller's
// buffer of DAPPLEX_NAME_BUFFER_SIZE characters.
#pragma once

#include "DapplexExport.h"

#include <stdbool.h>

// The `name` outputs of ScanConfig and GetFilenameFromIndex: at most
// DAPPLEX_NAME_BUFFER_SIZE - 1 bytes and a NUL.
#define DAPPLEX_NAME_BUFFER_SIZE 256

DAPPLEX_API void CreatePackage(const char* path);
// Opens the package at `path` as the current package. A package that is
// read only in part (a damaged record or a name held twice in the binary
// form, two names there that differ only in case, a stray "}" in the text
// form) opens with what was read, but is not
// written back over that file (see WritePackage). Nor is the empty package
// that a failed open leaves written over a file that stands at `path` (one
// of a newer version, a damaged one, one that is no package, one whose read
// ran out of memory): the file would lose all it holds. A path of 260
// bytes or more is refused with its own text: no file is read by a path
// that long.
DAPPLEX_API bool OpenPackage(const char* path, char* err);
// Packs the folder as a new asset, its tags those of the folder's
// "config.txt". False, with the package unchanged, when packing fails, when
// the asset has no KUID (none, "<NULL>", or a "kuid" that is not a KUID
// written whole, as ScanConfig takes it) or one the package holds already
// (an asset's own, or the name of an asset kept under it that holds
// another, which the add would replace), and when the folder's "config.txt" is there but cannot be read whole (a
// stray "}", a NUL byte as in a file saved as UTF-16, blocks nested deeper
// than 1000 levels, a name or number longer than the reader keeps): the
// asset would lack the rest of it. A package keeps member names in lower
// case, so a folder (at any level) holding two packed entries whose names
// differ only in case fails the packing too: one of them would be lost.
// The "Package" log channel names both; AddToPackageSpecial gives the text
// "Unable to pack '<path>' and '<path>': their names differ only in case"
// into err.
DAPPLEX_API bool AddToPackage(const char* folder, const char* assetName, int folderIcon);
// Packs the folder as a new asset under a new KUID of the local base. Fails
// (the text "Unable to write 'settings/kuid.txt' file." into err) when the
// advanced base could not be recorded in "settings/kuid.txt": that KUID
// could be handed out again; and (the text "Unable to read
// 'settings/kuid.txt' file.") when that file stands but cannot be read (one
// larger than 16 MiB among them), which is then left as it is. A "config.txt" that cannot be read whole, as
// for AddToPackage, fails the add before any KUID is spent, with the text
// "Unable to open file '<folder>/config.txt'" into err.
DAPPLEX_API bool AddToPackageSpecial(const char* folder, const char* displayName, const char* description,
                                     const char* categoryClass, char* err);
DAPPLEX_API bool RemoveFromPackage(int index);
// `kuid` receives the user, content and version of the file's "kuid" tag,
// packed as every KUID tag is (see dapplex_tags.h); those of the null KUID
// (33554431, -1, 127) for a "kuid" that is missing, packs as the null KUID,
// or is not a KUID written whole (cut short, or with a field that holds no
// number: "<kuid:", "<kuid:382021:5", "<kuid:2:x>").
DAPPLEX_API bool ScanConfig(const char* configPath, const char* defaultName, char* name, int* kuid, char* err);
// Writes every asset of the current package below `destination`: into
// `folderName` when it is given (the caller's folder, as named; a later
// asset replaces the files of an earlier one that have its names, its
// "config.txt" among them), else into a folder named by the asset's KUID
// ("kuid 523 1000"). No two assets share a folder of a KUID: of two that
// would (two of one KUID, or two whose "kuid" names none, both
// "NULLKUID"), the later is not written, the answer is false, and the
// "Package" log channel names both. Nothing at all is written, not even
// `destination`, when a file would have a path of 260 bytes or more
// (`destination`, the folder and the file's path in the asset together, as
// a reader would be given it), which no reader of the library opens: the
// answer is false, the "Package" log channel naming the first such path.
// Nor is anything written when an asset's "config.txt" would not be read
// back whole (a file larger than 16 MiB, a list of values longer than its
// reader keeps: see TDB_WriteTagContainer): the answer is false, the
// "Package" log channel naming the asset and the "TagFile" channel the tag.
// Package entries that are unsafe to write are refused: left out and
// reported as warnings on the "Package" log channel. An entry whose name
// would leave the destination is no cause of a false answer. The answer
// says whether every other entry was written: false when a file could not
// be decoded or written, or when a symbolic link of any spelling stands
// where a file or folder goes (the last step of `folderName` included), so
// that nothing is written through it; the other entries are still written,
// and those already written stay. A package opened from a file holding two
// member names of one folder that differ only in case holds one of the
// two: its extraction answers false, the "Package" log channel naming both.
// No progress is shown: the two progress bars, packageBar and fileBar, are
// left alone.
DAPPLEX_API bool ExtractFromPackage(const char* destination, const char* folderName, void* packageBar, void* fileBar);
DAPPLEX_API bool CheckPackForVerification(void);
DAPPLEX_API void SetStringData(const char* tag, const char* text);
DAPPLEX_API void SetStringDataForAllAssets(const char* tag, const char* text);
DAPPLEX_API bool GetStringData(const char* tag, char* out);
DAPPLEX_API void SetFileData(const char* tag, const void* data, unsigned size);
// Both answer true, with a copy of *size bytes in *data (given back through
// ReleaseFileDataCopy), when the raw data tag of the package root, or of the
// asset at `index`, holds at least one byte; otherwise false, with *data
// null and *size 0, also for an index that names no asset (-1 included).
DAPPLEX_API bool GetFileDataCopy(const char* tag, void** data, unsigned* size);
DAPPLEX_API bool GetFileDataCopyFromIndex(int index, const char* tag, void** data, unsigned* size);
DAPPLEX_API void ReleaseFileDataCopy(void* data);
DAPPLEX_API void SetAssetFileData(int index, const char* tag, const void* data, unsigned size);
DAPPLEX_API bool HasScreenShot(int index);
DAPPLEX_API int GetCount(void);
DAPPLEX_API bool ClosePackage(void);
// Writes the current package to the remembered path in the form its suffix
// names (".cdp" and ".chump" binary, ".txt" text). False when no path was
// remembered, the suffix is another, the write fails, the form cannot hold
// the package whole (the binary form a name of 255 bytes or more: a member
// file or folder so named, or such a tag; the text form data, which it has
// no value for: a member file with bytes, the bytes of SetFileData or
// SetAssetFileData, a raw data tag of an opened package; a list of values
// longer than its reader keeps; or a file larger than the 16 MiB that
// OpenPackage reads: see TDB_WriteTagContainer), the path
// is 260 bytes or more (OpenPackage could not read it again), or the
// package was read in part by the last OpenPackage, or that open failed on
// a file standing there, and the path names that same file (by any
// spelling, or through a link): the file would lose what was not read. The
// file on disk then stays as it was.
DAPPLEX_API bool WritePackage(void);
DAPPLEX_API int GetIndexFromFilename(const char* name);
DAPPLEX_API void GetFilenameFromIndex(int index, char* name, int* folderIcon, bool* hasObsolete);
// The asset's KUID, packed as every KUID tag is (see dapplex_tags.h): the
// same before the package is written and after it is opened again, and the
// one by which adding an asset finds it present; the null KUID, as for
// ScanConfig, for one that names none. Nothing is written for an index
// outside the package.
DAPPLEX_API void GetKUIDfromIndex(int index, int* user, int* content, int* version);
