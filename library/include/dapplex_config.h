// Configuration and KUID family: editing one tag of an asset's tag file,
// giving an asset a new KUID, and the local user's KUIDs. All of them work
// against the content root set by the start family (dapplex_start.h).
//
// Threads and processes: every function may be called from several
// threads at once; the KUIDs handed out stay distinct, also between
// processes. Each SetConfigValue and SaveNewAssetKUID rewrites its file
// whole, holding an exclusive lock (flock) on the folder that holds the
// file from its read to its write: edits of one file, and of files of one
// folder, by several threads and processes take turns, and none is lost.
// Writers that do not take that lock (TDB_WriteTagContainer, another
// program) are not held off. A folder that cannot be opened to lock it
// (one without read permission) is not edited; a file made new through a
// substitution name is made without the lock, having no folder to lock.
#pragma once

#include "DapplexExport.h"

// Sets the text tag `tag` (lower-cased) of the tag file at configPath to
// `text`: the old tag of that name goes and the new one is appended last.
// A missing file is created holding the tag, unless its path is 260 bytes
// or more (no file is read by a path that long); a file that is there but
// cannot be read whole (see TDBContainer::Load) is left as it is, and so is
// a file when `tag` is longer than its form can hold a name (255 bytes or
// more in a binary file, ".chump"; 512 or more in a text file, ".txt"), or
// when a text file would grow larger than the 16 MiB that the library reads
// of one (see TDB_WriteTagContainer): the tag is not set and no file is
// made. A list of values that a text file
// holds whole is written so that it reads whole again: its floats without
// the "0" in front of a dot (".5") where "%g" would make the list longer
// than the reader keeps (see TDB_WriteTagContainer). The text
// is written as it stands, line breaks and backslashes included, and read
// back in the tag file's own syntax, in which a backslash followed by "n"
// is a line break and every other backslash stands as it is: "C:\new"
// reads back as "C:", a line break and "ew", and a later rewrite of the
// file writes that line break itself.
DAPPLEX_API void SetConfigValue(const char* configPath, const char* tag, const char* text);

// Gives the asset of the tag file at configPath a new local KUID: its old
// "kuid" is appended as "alias", the new one as "kuid". An old "kuid" that
// is missing, or not a KUID written whole (cut short, or with a field that
// holds no number), gives the null alias ("<kuid:-1:-1>" in the file).
// Nothing changes when the file cannot be read or the new KUID could not
// be recorded in "settings/kuid.txt"; a file that its edit would leave
// unreadable (see SetConfigValue) stays as it is, the new KUID unused.
DAPPLEX_API void SaveNewAssetKUID(const char* configPath);

// Allocates a new local KUID and returns its content number, once it is
// recorded in "settings/kuid.txt". When it cannot be recorded (no usable
// content root, a failed write, a "settings/kuid.txt" that stands but
// cannot be read, such as one larger than 16 MiB, which is then left as it
// is) it is not handed out: the answer is -1.
DAPPLEX_API int GetNewUniqueKUID(void);

// The local user id, or -1 when the content root has none.
DAPPLEX_API int GetMyKUID(void);

// Makes `user` the local user (next content number 100001) unless it
// already is. A user from 16777216 up is the user that "settings/kuid.txt"
// gives back, packed as every KUID tag is (see dapplex_tags.h): 20000000
// becomes -13554432, which GetMyKUID then answers. When the new base cannot
// be recorded in "settings/kuid.txt" (a full disk, a folder that cannot be
// written), or that file stands but cannot be read, the local user stays as
// it was: GetMyKUID answers it, and GetNewUniqueKUID counts on from it.
DAPPLEX_API void SetMyKUID(int user);

// Copies "test successfull" into out and returns 17.
DAPPLEX_API int TestReturnValue(char* out);
