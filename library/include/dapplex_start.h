// Start family: the calls a program makes before anything else. They may be
// called from any thread; a KUID function called while the content root
// changes works against the old root or the new one, whole.
#pragma once

#include "DapplexExport.h"

// Does nothing; a program calls it first so that a missing library shows at once.
DAPPLEX_API void InitMKB(void);

// Sets the content root (a game folder) and reloads its settings files. A
// root is refused when a path of its settings files ("settings/kuid.txt",
// "settings/kuid-users.txt", "settings/kuid-alias.txt",
// "settings/caching.txt") would be 260 bytes or more: the library reads no
// file by a path that long. That is any root of more than 235 bytes, or of
// more than 236 when it ends in a separator. No content root is set then, so nothing is read from or
// written to any folder until one that fits is given (GetNewUniqueKUID
// answers -1, SaveNewAssetKUID changes nothing). A root whose
// "settings/kuid.txt" stands but cannot be read (one larger than 16 MiB
// among them) is set without a base (GetMyKUID answers -1) and the file is
// left as it is: while it stays so, GetNewUniqueKUID answers -1, and
// SaveNewAssetKUID, AddToPackageSpecial and SetMyKUID change nothing.
//
// A game folder is shared, and a symbolic link found in it may lead to any
// file: whatever the library writes below the content root (the settings
// files, and the files of SetConfigValue, SaveNewAssetKUID,
// TDB_WriteTagContainer and WritePackage that lie there) is written through
// no link below the root. A link on the way, or at the file itself, fails
// that write (no new KUID is recorded, the edit is not made, the call
// answers false) and stays as it was, with what it leads to. The root
// itself may be reached through links.
DAPPLEX_API void SetBrantelBuildPath(const char* contentRoot);
DAPPLEX_API void MKB_SetBrantelBuildPath(const char* contentRoot);
