// The package operations over TDBContainer and KUIDList. Opening reads the
// file with the bounded tag readers of the tag-file layer and checks its
// marker tags and table counts before anything uses it.
#include "content/packages/CDPPackage.h"

#include "content/tags/TagNames.h"

#include <cstdio>
#include <cstring>
#include <strings.h>

namespace dapplex {

namespace {

const TagNames& names() { return tagNames(); }

Qor::PString text(const char* t) { return Qor::PString(t); }

unsigned childCount(const TDBContainer& container, const Qor::PString& name)
{
    TDBContainer child = container.GetContainer(name);
    return child.IsNull() ? 0 : child.Count();
}

} // namespace

Qor::PString OpenPackageFile(TDBContainer& package, const char* path)
{
    const Qor::PString invalid = text("Content could not be read, as the file is not a valid CDP");
    TDBContainer loaded;
    if (!path || !loaded.Load(nullptr, path, nullptr)) {
        package.Clear();
        return invalid;
    }
    const Qor::PString kind = loaded.GetString(names().kind);
    if (!kind.Text() || strcasecmp(kind.Text(), "archive") != 0) {
        package.Clear();
        return invalid;
    }
    if (childCount(loaded, names().contentsTable) != childCount(loaded, names().assets)) {
        package.Clear();
        return text("Content could not be read, as the CDP file is damaged");
    }
    if (loaded.GetInt(names().packageVersion, 0) != 1) {
        package.Clear();
        return text("This content requires a newer Brantel version");
    }
    // Edits go to a tree of our own: tags of the file's read view set back
    // into that view would hold the view that holds them. The copy shares
    // the file's data blocks.
    package = TDBContainer();
    package.CopyFrom(loaded);
    return text("");
}

Qor::PString WritePackageFile(const TDBContainer& package, const char* path)
{
    if (!path || package.IsNull() || !package.Save(nullptr, path))
        return text("Unable to write archive file. Needs to be .cdp file extension");
    return text("");
}

unsigned PackageGetAssetCount(const TDBContainer& package) { return childCount(package, names().assets); }

TDBContainer PackageGetAsset(const TDBContainer& package, unsigned index)
{
    TDBContainer assets = package.GetContainer(names().assets);
    if (assets.IsNull() || index >= assets.Count())
        return TDBContainer();
    return assets.GetContainerAt(index);
}

int PackageFindAsset(const TDBContainer& package, const KUID& kuid)
{
    const unsigned count = PackageGetAssetCount(package);
    for (unsigned i = 0; i < count; ++i) {
        TDBContainer asset = PackageGetAsset(package, i);
        if (!asset.IsNull() && AssetGetKUID(asset) == kuid)
            return int(i);
    }
    return -1;
}

Qor::PString PackageAddAsset(TDBContainer& package, TDBContainer& asset)
{
    const KUID kuid = AssetGetKUID(asset);
    if (kuid.IsNull())
        return text("Unable to add content as it doesnt not contain a valid KUID");
    if (PackageFindAsset(package, kuid) >= 0) {
        char message[160];
        std::snprintf(message, sizeof message, "Unable to add content as an item with KUID %s is already present",
                      kuid.GetText().Text());
        return text(message);
    }
    package.EnsureCreated();
    TDBContainer assets = package.GetContainer(names().assets);
    if (assets.IsNull())
        assets.EnsureCreated();
    assets.SetContainer(kuid.GetText(), asset);
    package.SetContainer(names().assets, assets);
    PackageRebuildTables(package);
    return text("");
}

Qor::PString PackageRemoveAsset(TDBContainer& package, unsigned index)
{
    TDBContainer assets = package.GetContainer(names().assets);
    if (assets.IsNull() || index >= assets.Count())
        return text("Unable to remove specified asset");
    assets.Remove(assets.GetName(index));
    PackageRebuildTables(package);
    return text("");
}

void AssetCollectDependencies(const TDBContainer& asset, KUIDList& list)
{
    KUIDList::FromContainer(asset.GetContainer(names().kuidTable), list);
    for (const Qor::PString* name : {&names().alias, &names().bridgetrack, &names().bogey, &names().previewMeshKuid,
                                     &names().mapKuid, &names().productCategory}) {
        const KUID kuid = asset.GetKUID(*name, kNullKUID);
        if (!kuid.IsNull() && !kuid.IsLocal())
            list.AddUnique(kuid);
    }
}

void PackageCollectObsolete(const TDBContainer& asset, KUIDList& list)
{
    KUIDList::FromContainer(asset.GetContainer(names().obsoleteTable), list);
}

void PackageRebuildTables(TDBContainer& package)
{
    package.EnsureCreated();
    KUIDList contents, dependencies, obsolete;
    const unsigned count = PackageGetAssetCount(package);
    for (unsigned i = 0; i < count; ++i) {
        TDBContainer asset = PackageGetAsset(package, i);
        if (asset.IsNull())
            continue;
        contents.Append(AssetGetKUID(asset));
        AssetCollectDependencies(asset, dependencies);
        PackageCollectObsolete(asset, obsolete);
    }
    for (const KUID& own : contents)
        dependencies.Remove(own);
    TDBContainer tables[3] = {KUIDList::ToContainer(contents), KUIDList::ToContainer(dependencies),
                              KUIDList::ToContainer(obsolete)};
    package.SetContainer(names().contentsTable, tables[0]);
    package.SetContainer(names().kuidTable, tables[1]);
    package.SetContainer(names().obsoleteTable, tables[2]);
    package.SetString(names().kind, names().archive);
    package.SetInt(names().packageVersion, 1);
}

void AssetSetLZSSCompression(TDBContainer& asset)
{
    asset = TDBContainer();
    asset.EnsureCreated();
    asset.SetString(names().compression, text("LZSS"));
}

void AssetInitFromConfig(TDBContainer& asset, const TDBContainer& config)
{
    asset = TDBContainer();
    asset.CopyFrom(config);
    asset.SetString(names().compression, text("LZSS"));
}

KUID AssetGetKUID(const TDBContainer& asset) { return asset.GetKUID(names().kuid, kNullKUID); }

Qor::PString AssetGetCompression(const TDBContainer& asset) { return asset.GetString(names().compression); }

void AssetSetFiles(TDBContainer& asset, TDBContainer& files) { asset.SetContainer(names().files, files); }

TDBContainer AssetGetFiles(const TDBContainer& asset) { return asset.GetContainer(names().files); }

TDBContainer AssetCopyConfig(const TDBContainer& asset)
{
    TDBContainer copy;
    copy.CopyFrom(asset);
    for (const Qor::PString* name : {&names().files, &names().dsid, &names().compression, &names().folderIcon})
        copy.Remove(*name);
    return copy;
}

} // namespace dapplex
