// Verification family: who owns a content item or the assets of the current
// package, whether an item names its category class, and whether a packed
// asset's files are still those its "dsid" was made for. The err buffers are
// the caller's 512-character buffers.
//
// Threads: VerifyKUID and VerifyKUIDType read only the file they are given
// and may be called from several threads at once; VerifyPackage and
// HasFileBeenValidated read the current package, which the package family
// (dapplex_packages.h) uses from one thread at a time.
#pragma once

#include "DapplexExport.h"

#include <stdbool.h>

// True when the item of the tag file belongs to the local user. Without a
// known local user id the answer is false and err is left alone. An item
// whose "kuid" ScanConfig gives as the null KUID belongs to no one.
DAPPLEX_API bool VerifyKUID(const char* configPath, char* err, bool ignoreScanErrors);
// True when the tag file has a non-empty "category-class".
DAPPLEX_API bool VerifyKUIDType(const char* configPath, char* err);
// True when every asset of the current package has the local user id as its
// user, so also for a package without assets; without a known local user id
// every asset differs.
DAPPLEX_API bool VerifyPackage(void);
// True when the asset at `index` of the current package passes its "dsid".
DAPPLEX_API bool HasFileBeenValidated(int index);
