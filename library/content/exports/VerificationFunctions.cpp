// The verification family of the exported functions, over the local user id
// of the content root and the current package of the package family.
#include "dapplex_verify.h"

#include "content/exports/CurrentPackage.h"
#include "content/exports/ExportBoundary.h"
#include "content/kuids/KUIDGenerator.h"
#include "content/packages/CDPPackage.h"
#include "content/packages/DsidChecksum.h"
#include "content/tags/TDBContainer.h"
#include "dapplex_config.h"
#include "dapplex_packages.h"

#include <cstdio>
#include <string>

using namespace dapplex;

namespace {

// -1: no user id; -2: only a base made at random, no user id known either.
bool knownUser(int user) { return user != -1 && user != -2; }

TDBContainer currentAsset(int index)
{
    return index < 0 ? TDBContainer() : PackageGetAsset(CurrentPackage().package, unsigned(index));
}

} // namespace

DAPPLEX_API bool VerifyKUID(const char* configPath, char* err, bool ignoreScanErrors)
{
    return dapplex::guarded(false, [&] {
        const int mine = KUIDGenerator::GetOwnUserId();
        if (!knownUser(mine))
            return false;
        char name[256] = {};
        int kuid[3] = {kNullKUID.user, kNullKUID.content, kNullKUID.version};
        // ScanConfig copies at most 511 bytes and a NUL into err.
        if (!ScanConfig(configPath, "unknown", name, kuid, err) && !ignoreScanErrors)
            return false;
        // An item without a KUID (none, or one that is no whole KUID) is
        // no one's.
        if (!KUID::FromFields(kuid[0], kuid[1], kuid[2]).IsNull() && kuid[0] == mine)
            return true;
        char message[200];
        std::snprintf(message, sizeof message,
                      "Cannot add this content as you don't\nappear to be the owner of it.\n\nYour USER ID: \t%i\n"
                      "Content ID: \t%i",
                      mine, kuid[0]);
        dapplex::copyToCallerBuffer(err, message);
        return false;
    });
}

DAPPLEX_API bool VerifyKUIDType(const char* configPath, char* err)
{
    return dapplex::guarded(false, [&] {
        TDBContainer config;
        if (configPath && config.Load(nullptr, configPath, nullptr)) {
            const Qor::PString text = config.GetString(Qor::PString("category-class"));
            if (text.Length() > 0)
                return true;
        }
        dapplex::copyToCallerBuffer(err, "category-class tag does not exist in config.txt!");
        return false;
    });
}

DAPPLEX_API bool VerifyPackage(void)
{
    return dapplex::guarded(false, [] {
        // Without a known local user id every asset differs; a package
        // without assets has none that does.
        const int mine = GetMyKUID();
        const int count = GetCount();
        for (int i = 0; i < count; ++i) {
            int user = -2, content = -2, version = -2;
            GetKUIDfromIndex(i, &user, &content, &version);
            if (!knownUser(mine) || user != mine)
                return false;
        }
        return true;
    });
}

DAPPLEX_API bool HasFileBeenValidated(int index)
{
    return dapplex::guarded(false, [&] {
        TDBContainer asset = currentAsset(index);
        return !asset.IsNull() && AssetIsValidated(asset);
    });
}
