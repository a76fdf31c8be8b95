/* Tag container family: tag trees ("config.txt" and its kin) for other
 * programs. A handle is an opaque pointer that the caller owns from the call
 * that gave it until it passes it to TDB_CloseTagContainer; a handle from a
 * child lookup shares that child with its parent, so edits through either
 * are seen by both. A null handle, name or path is accepted everywhere:
 * getters then answer the empty text, 0 or a null handle, setters do
 * nothing. By-index functions take 0 to TDB_CountTags - 1; outside that they
 * answer as for a missing tag. Texts are UTF-8 and come back in the caller's
 * 512-character buffer, cut at 511 bytes. Names given to the by-name
 * functions are lower-cased (tag names are stored in lower case), except by
 * TDB_FindTagByName, which compares the stored names exactly.
 *
 * Threads: a handle, the handles got from it and the containers shared
 * into it or out of it with TDB_SetNamedTagAsTagContainer are one tree;
 * different trees may be used from different threads at the same time, and
 * one tree from one thread at a time (threads that share a handle take
 * turns under a lock of their own). */
#pragma once

#include "DapplexExport.h"

#include <stdbool.h>

typedef void* TDBHandle;

DAPPLEX_API TDBHandle TDB_CreateTagContainer(void);
/* Reads the file with the text syntax whatever its extension; 0 when it
 * cannot be read or holds no tag. A file that can be read only in part (a
 * stray "}", a NUL byte as in a file saved as UTF-16, blocks nested deeper
 * than 1000 levels, a name or number longer than the reader keeps) opens
 * with the tags read, but the handle is not written back over that file
 * (see TDB_WriteTagContainer). */
DAPPLEX_API TDBHandle TDB_OpenTagContainer(const char* path);
/* The suffix chooses the form: ".txt" writes the text form, ".chump" and
 * ".cdp" the binary form. False for another suffix, for a failed write, for
 * a path of 260 bytes or more (TDB_OpenTagContainer could not open it), for
 * a tree that the form cannot hold whole (a tag whose name is 255 bytes or
 * more in the binary form; in the text form a name of 512 bytes or more,
 * several integer or float values whose text is longer than the 256 bytes
 * its reader keeps of a list (floats are written without the "0" in front
 * of a dot where that makes them fit: ".5" for 0.5), or raw data with
 * bytes, as a configuration read from a "config.chump" may hold, which the
 * text form has no value for; or a file larger than 16 MiB, 16777216 bytes,
 * which TDB_OpenTagContainer does not read: the "TagFile" log channel names
 * the tag at which it would grow past them), and for a handle
 * that TDB_OpenTagContainer read in part, written to the file it was read
 * from (by any spelling of its path, through a link, or by a substitution
 * that leads there): the file would lose what was not read. The old file
 * then stays as it was. */
DAPPLEX_API bool TDB_WriteTagContainer(TDBHandle handle, const char* path);
DAPPLEX_API void TDB_CloseTagContainer(TDBHandle handle);

DAPPLEX_API int TDB_CountTags(TDBHandle handle);
/* The index of the first tag stored under exactly `name`, or -1. */
DAPPLEX_API int TDB_FindTagByName(TDBHandle handle, const char* name);
DAPPLEX_API void TDB_GetTagName(TDBHandle handle, int index, char* out);

DAPPLEX_API void TDB_GetTagAsString(TDBHandle handle, int index, char* out);
DAPPLEX_API void TDB_GetNamedTagAsString(TDBHandle handle, const char* name, char* out);
/* A KUID tag holds its KUID packed, with 25 bits of the user, from the
 * moment it is read or set: a user from 16777216 up comes back lowered by
 * 33554432 ("<kuid:20000000:5>" reads as "<kuid2:-13554432:5:0>"), one
 * below -16777216 raised by as much, alike before and after any write.
 * "<NULL>" for a tag that holds no KUID. A text file's "<kuid:" value that
 * is not a KUID written whole (cut short, as "<kuid:5:1", or with a field
 * that holds no number, as "<kuid:5:x>") is a text tag: as a string it is
 * the text as it stood, as a KUID what the parse fills it out to. */
DAPPLEX_API void TDB_GetTagAsKUIDString(TDBHandle handle, int index, char* out);
/* The empty text for a tag that holds no KUID. */
DAPPLEX_API void TDB_GetNamedTagAsKUIDString(TDBHandle handle, const char* name, char* out);
DAPPLEX_API void TDB_GetTagAsFloat(TDBHandle handle, int index, float* out);
DAPPLEX_API void TDB_GetNamedTagAsFloat(TDBHandle handle, const char* name, float* out);
DAPPLEX_API void TDB_GetTagAsInt(TDBHandle handle, int index, int* out);
DAPPLEX_API void TDB_GetNamedTagAsInt(TDBHandle handle, const char* name, int* out);
/* A new handle on the child container when it holds at least one tag. */
DAPPLEX_API TDBHandle TDB_GetTagAsTagContainer(TDBHandle handle, int index);
DAPPLEX_API TDBHandle TDB_GetNamedTagAsTagContainer(TDBHandle handle, const char* name);

/* Each setter removes the first tag of the name and appends the new one
 * last. A null text gives a text tag without data. */
DAPPLEX_API void TDB_SetNamedTagAsInt(TDBHandle handle, const char* name, int value);
DAPPLEX_API void TDB_SetNamedTagAsFloat(TDBHandle handle, const char* name, float value);
DAPPLEX_API void TDB_SetNamedTagAsString(TDBHandle handle, const char* name, const char* text);
/* Shares the child's container under `name`; nothing when that container is
 * the handle's own or holds it. A container that would keep the handle's
 * tree alive through a loaded binary file (another tag of the asset config
 * that the handle's tree is nested into, say) is nested as a copy of what it
 * holds then. */
DAPPLEX_API void TDB_SetNamedTagAsTagContainer(TDBHandle handle, const char* name, TDBHandle child);
