// The start family of the exported functions: InitMKB and the two forms of
// SetBrantelBuildPath. The content root is kept as given, with "\" turned
// into "/"; joining a settings path onto it works with or without a trailing
// separator.
#include "dapplex_start.h"

#include "content/ContentRoot.h"
#include "content/ExportBoundary.h"
#include "host/Paths.h"

#include <algorithm>
#include <mutex>

namespace dapplex {

namespace {
std::mutex& rootLock()
{
    static std::mutex lock;
    return lock;
}
std::string& rootText()
{
    static std::string root;
    return root;
}
constexpr std::size_t kMaxPathCharacters = 259;
} // namespace

void setContentRoot(std::string_view root)
{
    std::string normalised = host::normalizeSeparators(root.substr(0, std::min(root.size(), kMaxPathCharacters)));
    std::lock_guard<std::mutex> hold(rootLock());
    rootText() = std::move(normalised);
}

std::string contentRoot()
{
    std::lock_guard<std::mutex> hold(rootLock());
    return rootText();
}

} // namespace dapplex

DAPPLEX_API void InitMKB(void) {}

DAPPLEX_API void SetBrantelBuildPath(const char* contentRoot)
{
    dapplex::guardedVoid([&] { dapplex::setContentRoot(dapplex::callerText(contentRoot)); });
}

DAPPLEX_API void MKB_SetBrantelBuildPath(const char* contentRoot)
{
    SetBrantelBuildPath(contentRoot);
}
