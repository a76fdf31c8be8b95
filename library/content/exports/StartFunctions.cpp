// The start family of the exported functions: InitMKB and the two forms of
// SetBrantelBuildPath. The root goes to KUIDGenerator, which keeps it ("\"
// read as "/") and reloads the settings files under it; joining a settings
// path onto it works with or without a trailing separator. A root whose
// settings files would lie past the file layer's limit on paths is refused
// (KUIDGenerator::SetBuildPath): no settings are read or written until a
// root that fits is set.
#include "dapplex_start.h"

#include "content/exports/ExportBoundary.h"
#include "content/kuids/KUIDGenerator.h"

using namespace dapplex;

DAPPLEX_API void InitMKB(void) {}

DAPPLEX_API void SetBrantelBuildPath(const char* contentRoot)
{
    dapplex::guardedVoid([&] { KUIDGenerator::SetBuildPath(dapplex::callerText(contentRoot)); });
}

DAPPLEX_API void MKB_SetBrantelBuildPath(const char* contentRoot)
{
    SetBrantelBuildPath(contentRoot);
}
