// Start family: the calls a program makes before anything else. They may be
// called from any thread; a KUID function called while the content root
// changes works against the old root or the new one, whole.
#pragma once

#include "DapplexExport.h"

// Does nothing; a program calls it first so that a missing library shows at once.
DAPPLEX_API void InitMKB(void);

// Sets the content root (a game folder) and reloads its settings files. A
// root longer than 259 characters is refused: no content root is set then,
// so nothing is read from or written to any folder until one that fits is
// given (GetNewUniqueKUID answers -1, SaveNewAssetKUID changes nothing).
DAPPLEX_API void SetBrantelBuildPath(const char* contentRoot);
DAPPLEX_API void MKB_SetBrantelBuildPath(const char* contentRoot);
