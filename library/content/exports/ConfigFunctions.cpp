// The configuration and KUID family of the exported functions. Each edit
// reads the whole tag file, changes it in memory and replaces the file in
// one rename (TDBContainer::Save), so a failed write keeps the old file.
//
// An edit never turns an unreadable file into a new one: only a file that
// is really absent is started from nothing. Nor does it write back a file
// it read only in part (a stray "}", a NUL byte, a file in UTF-16, nesting
// deeper than the readers follow, a damaged binary header or body): such a
// file is left as it is.
#include "dapplex_config.h"

#include "content/exports/ExportBoundary.h"
#include "content/kuids/KUIDGenerator.h"
#include "content/tags/TDBContainer.h"
#include "content/tags/TagNames.h"

#include <string>

using namespace dapplex;

namespace {

constexpr char kTestReply[] = "test successfull";

} // namespace

DAPPLEX_API void SetConfigValue(const char* configPath, const char* tag, const char* text)
{
    dapplex::guardedVoid([&] {
        const std::string_view name = dapplex::callerText(tag);
        TDBContainer tags;
        if (!configPath || name.empty() || !tags.LoadWhole(configPath))
            return;
        tags.SetString(dapplex::callerTagName(tag), Qor::PString(text ? text : ""));
        tags.Save(nullptr, configPath);
    });
}

DAPPLEX_API void SaveNewAssetKUID(const char* configPath)
{
    dapplex::guardedVoid([&] {
        TDBContainer tags;
        if (!configPath || !tags.LoadWhole(configPath))
            return;
        const TagNames& names = tagNames();
        // An old "kuid" that names no KUID whole is kept as the null alias,
        // as a missing one is.
        tags.SetKUID(names.alias, tags.GetWholeKUID(names.kuid));
        bool recorded = false;
        const KUID fresh = KUIDGenerator::NewUniqueKUID(&recorded);
        // A KUID that "settings/kuid.txt" does not hold could be handed out
        // again; the asset keeps its old one instead.
        if (!recorded)
            return;
        tags.SetKUID(names.kuid, fresh);
        tags.Save(nullptr, configPath);
    });
}

DAPPLEX_API int GetNewUniqueKUID(void)
{
    // A KUID that "settings/kuid.txt" does not hold could be handed out
    // again by the next process: -1 instead.
    return dapplex::guarded(-1, [] {
        bool recorded = false;
        const KUID fresh = KUIDGenerator::NewUniqueKUID(&recorded);
        return recorded ? fresh.content : -1;
    });
}

DAPPLEX_API int GetMyKUID(void)
{
    return dapplex::guarded(-1, [] { return KUIDGenerator::GetOwnUserId(); });
}

DAPPLEX_API void SetMyKUID(int user)
{
    dapplex::guardedVoid([&] {
        KUIDGenerator::SetOwnUserId(user, 100000);
    });
}

DAPPLEX_API int TestReturnValue(char* out)
{
    dapplex::copyToCallerBuffer(out, kTestReply);
    return int(sizeof kTestReply);
}
