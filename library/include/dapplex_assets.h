/* Asset search family: a process-wide list of the content items found in
 * folders, read back by index. AssetReset empties the list; each
 * SearchFolderAssets appends the items found directly under root +
 * subfolder that hold a "config.txt" or "config.chump", skipping any item
 * whose KUID is listed already (items without a "kuid" tag all carry the
 * null KUID, so only the first of them is listed). A "kuid" that is not a
 * KUID written whole (cut short, as "<kuid:2:" or "<kuid:2:5", or with a
 * field that holds no number, as "<kuid:2:x>") is the null KUID too, so it
 * never stands for the item whose KUID the parse would fill it out to. An
 * item whose configuration cannot be read (damaged, larger than 16 MiB as
 * text, or too large for the memory its read needs) is passed over, and
 * the items after it are listed. A record keeps its index until the next
 * AssetReset.
 *
 * The root names a folder and ends in "/" (or "\"); a root without a
 * trailing separator names an archive, and an archive lists no items.
 * Texts are UTF-8 and come back in the caller's 512-character buffers, cut
 * at 511 bytes. An index outside 0 to CountAssets() - 1 writes the empty
 * text; null texts read as empty.
 *
 * Threads: the list is the process's one, so the family is used from one
 * thread at a time. */
#pragma once

#include "DapplexExport.h"
#include "dapplex_tags.h"

DAPPLEX_API void AssetReset(void);
/* Kept for callers that set one; it does not change what a search finds. */
DAPPLEX_API void SetAssetFilter(const char* filter);
DAPPLEX_API void SearchFolderAssets(const char* root, const char* subfolder);
DAPPLEX_API int CountAssets(void);

DAPPLEX_API void GetAssetKind(int index, char* out);
DAPPLEX_API void GetAssetUsername(int index, char* out);
/* "<kuid:%d:%d>", "<kuid2:%d:%d:%d>" or "<NULL>": the "kuid" tag's KUID,
 * packed as every KUID tag is (see dapplex_tags.h), "<NULL>" also for one
 * that packs as the null KUID ("<kuid:-1:-1>") or is not written whole. */
DAPPLEX_API void GetAssetKUIDString(int index, char* out);
/* The root as given to the search (with "/" separators) and the item's
 * folder inside it: the subfolder, "/" and the item folder's name. */
DAPPLEX_API void GetAssetFolderPath(int index, char* rootOut, char* folderOut);
/* The tag of the item's configuration as text, the name taken without
 * regard to case; the empty text when it is missing or has no text form. */
DAPPLEX_API void GetAssetTagString(int index, const char* tag, char* out);
/* A new handle, owned by the caller until TDB_CloseTagContainer, on the
 * child container `tag` of the item's configuration when it holds at least
 * one tag; 0 otherwise. The handle shares the child with the list. */
DAPPLEX_API TDBHandle GetAssetTagContainer(int index, const char* tag);
