// CDP content packages in memory: a container tag whose root holds the
// package-level tags, the three KUID tables rebuilt after every change
// ("contents-table", "kuid-table", "obsolete-table"), "kind" "archive",
// "package-version" 1, and "assets", one container per asset named by the text
// form of its KUID. The operations answer an error text, empty for success.
//
// Invariants kept by add and remove: the tables and the two marker tags are
// rebuilt from the assets and are the last five children of the root;
// "contents-table" and "assets" have as many children; each asset is named by
// its "kuid" and no two assets share one.
#pragma once

#include "content/kuids/KUIDList.h"
#include "content/tags/TDBContainer.h"
#include "content/tags/TagNames.h"
#include "content/values/KUID.h"

#include "Qor/Tarvik/text/PString.h"

#include <string>

namespace dapplex {

// `readWhole`, when given, tells whether the package holds all of the file
// (TDBContainer::Load, and no two names of one container there that differ
// only in case, which the package holds as one): one read in part, written
// back over that file, would lose what was not read. `caseTwins`, when
// given, receives the first two such names ("'a.bmp' and 'A.bmp'"), or ""
// when the file holds none.
Qor::PString OpenPackageFile(TDBContainer& package, const char* path, bool* readWhole = nullptr,
                             std::string* caseTwins = nullptr);
Qor::PString WritePackageFile(const TDBContainer& package, const char* path);

unsigned PackageGetAssetCount(const TDBContainer& package);
// The asset at `index` of "assets" (shared), or an empty handle.
TDBContainer PackageGetAsset(const TDBContainer& package, unsigned index);
// Calls `each(asset)` for each entry of "assets" in order, as
// PackageGetAsset gives it (the first asset of the entry's name; an empty
// handle for an entry that is no container); stops when `each` returns
// false. One walk of the assets, where asking for each index would cost a
// walk per asset. `each` leaves the list of assets as it is.
template <class Each>
void PackageForEachAsset(const TDBContainer& package, Each&& each)
{
    const TDBContainer assets = package.GetContainer(tagNames().assets);
    if (assets.IsNull())
        return;
    assets.GetChunk()->ForEachNamed([&each](const Qor::PString&, const Ref<MKBChunk>& tag) {
        return each(tag->GetDataType() == kMKBContainer ? TDBContainer(tag) : TDBContainer());
    });
}
int PackageFindAsset(const TDBContainer& package, const KUID& kuid);
Qor::PString PackageAddAsset(TDBContainer& package, TDBContainer& asset);
Qor::PString PackageRemoveAsset(TDBContainer& package, unsigned index);
// Removes every asset and rebuilds the tables: what removing the first
// asset until none is left makes, at the price of one removal.
void PackageRemoveAllAssets(TDBContainer& package);
void PackageRebuildTables(TDBContainer& package);
// The KUIDs the asset's tags name (KUIDList::ForEachIn); tags that name
// none add nothing.
void AssetCollectDependencies(const TDBContainer& asset, KUIDList& list);
void PackageCollectObsolete(const TDBContainer& asset, KUIDList& list);

void AssetSetLZSSCompression(TDBContainer& asset);
void AssetInitFromConfig(TDBContainer& asset, const TDBContainer& config);
// The asset's own KUID: its "kuid" as TDBContainer::GetWholeKUID reads it
// (the null KUID when it names none).
KUID AssetGetKUID(const TDBContainer& asset);
Qor::PString AssetGetCompression(const TDBContainer& asset);
void AssetSetFiles(TDBContainer& asset, TDBContainer& files);
TDBContainer AssetGetFiles(const TDBContainer& asset);
// A deep copy without "files", "dsid", "compression" and "folder-icon".
TDBContainer AssetCopyConfig(const TDBContainer& asset);

} // namespace dapplex
