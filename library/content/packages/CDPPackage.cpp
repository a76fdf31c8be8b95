// The package operations over TDBContainer and KUIDList. Opening reads the
// file with the bounded tag readers of the tag-file layer and checks its
// marker tags and table counts before anything uses it.
#include "content/packages/CDPPackage.h"

#include "content/packages/FolderNames.h"

#include "content/kuids/KUIDGenerator.h"

#include "content/tags/TDBContainerTag.h"
#include "content/tags/TagNames.h"

#include "Qor/Tarvik/files/File.h"
#include "Qor/Tarvik/files/FilePath.h"

#include "host/Text.h"

#include <charconv>
#include <cstdio>
#include <cstring>
#include <string>
#include <typeinfo>
#include <utility>
#include <vector>

namespace dapplex {

namespace {

const TagNames& names() { return tagNames(); }

Qor::PString text(const char* t) { return Qor::PString(t); }

unsigned childCount(const TDBContainer& container, const Qor::PString& name)
{
    TDBContainer child = container.GetContainer(name);
    return child.IsNull() ? 0 : child.Count();
}

// The tags of an asset that its package's tables are made of, each the
// first of its name as a lookup by name finds it (null when missing). A
// container of the tag tree is looked through once for all of them.
struct AssetTags {
    static constexpr unsigned kDependencyNames = 6;

    explicit AssetTags(const TDBContainer& asset)
    {
        const Ref<MKBChunk> root = asset.GetChunk();
        if (!root)
            return;
        const Wanted& wanted = Wanted::Names();
        Ref<MKBChunk>* const into[kWanted] = {&kuid, &kuidTable, &obsoleteTable, &dependencies[0], &dependencies[1],
                                              &dependencies[2], &dependencies[3], &dependencies[4], &dependencies[5]};
        // The container class is final: its type alone tells it, with no
        // walk of the class tree.
        const MKBChunk& rootChunk = *root;
        if (typeid(rootChunk) != typeid(TDBContainerTag)) {
            for (unsigned i = 0; i < kWanted; ++i)
                *into[i] = root->Find(*wanted.names[i]);
            return;
        }
        const auto* container = static_cast<const TDBContainerTag*>(root.Get());
        // Stored names are lower case, as the wanted ones are: a name's
        // pooled node tells it, and its first entry is the one Find gives.
        unsigned found = 0;
        for (auto it = container->Entries().begin(); !it.AtEnd() && found < kWanted; it.Next()) {
            const Qor::PString::Node* node = it->name.GetNode();
            if (!wanted.MayHold(node))
                continue;
            for (unsigned i = 0; i < kWanted; ++i)
                if (node == wanted.nodes[i]) {
                    if (!*into[i]) {
                        *into[i] = it->child;
                        ++found;
                    }
                    break;
                }
        }
    }

    // The tag as a container, as TDBContainer::GetContainer gives it.
    static TDBContainer Container(const Ref<MKBChunk>& tag)
    {
        return tag && tag->GetDataType() == kMKBContainer ? TDBContainer(tag) : TDBContainer();
    }

    // Calls `add(kuid)` for each KUID the asset depends on, in order,
    // repeats included; a tag that names no KUID adds none.
    template <class Add>
    void ForEachDependency(Add&& add) const
    {
        KUIDList::ForEachIn(Container(kuidTable), add);
        for (const Ref<MKBChunk>& tag : dependencies) {
            const KUID each = TDBContainer::TagWholeKUID(tag);
            if (!each.IsNull() && !each.IsLocal())
                add(each);
        }
    }

    Ref<MKBChunk> kuid, kuidTable, obsoleteTable;
    Ref<MKBChunk> dependencies[kDependencyNames];

private:
    static constexpr unsigned kWanted = 3 + kDependencyNames;

    // The names looked for, their pooled nodes, and a mask of one bit per
    // node that lets most other names pass with one test.
    struct Wanted {
        const Qor::PString* names[kWanted];
        const Qor::PString::Node* nodes[kWanted];
        std::uint64_t mask = 0;

        static unsigned BitOf(const Qor::PString::Node* node)
        {
            return unsigned((std::uint64_t(reinterpret_cast<std::uintptr_t>(node)) * 0x9E3779B97F4A7C15u) >> 58);
        }
        bool MayHold(const Qor::PString::Node* node) const { return (mask >> BitOf(node)) & 1u; }

        static const Wanted& Names()
        {
            static const Wanted wanted = [] {
                const TagNames& n = tagNames();
                Wanted made{{&n.kuid, &n.kuidTable, &n.obsoleteTable, &n.alias, &n.bridgetrack, &n.bogey,
                             &n.previewMeshKuid, &n.mapKuid, &n.productCategory},
                            {}};
                for (unsigned i = 0; i < kWanted; ++i) {
                    made.nodes[i] = made.names[i]->GetNode();
                    made.mask |= std::uint64_t(1) << BitOf(made.nodes[i]);
                }
                return made;
            }();
            return wanted;
        }
    };
};

// True when `table` is what KUIDList::ToContainer makes of the first
// entries of `list`, and nothing outside the package holds a tag of it.
bool holdsStartOf(const TDBContainerTag& table, const KUIDList& list)
{
    KUIDList::Iterator at = list.begin();
    unsigned index = 0;
    for (const TDBContainerTag::Entry& e : table.Entries()) {
        if (at.AtEnd() || e.child->RefCount() != 1 || e.child->GetDataType() != kMKBKUID)
            return false;
        char decimal[16];
        const std::size_t length = std::size_t(std::to_chars(decimal, decimal + sizeof decimal, index++).ptr - decimal);
        if (e.name.Length() != length || std::memcmp(e.name.Text(), decimal, length) != 0)
            return false;
        unsigned char packed[KUID::kPackedBytes];
        at->Pack(packed);
        if (e.child->GetDataSize() != KUID::kPackedBytes || !e.child->GetDataPointer()
            || std::memcmp(e.child->GetDataPointer(), packed, KUID::kPackedBytes) != 0)
            return false;
        at.Next();
    }
    return true;
}

// The table of `list` for the package's tag `name`. Tables grow as assets
// are added one by one: a table the package alone holds that already lists
// the start of `list` is extended in place, as no one else can see it
// change; any other gets a new container.
TDBContainer tableOf(const KUIDList& list, const TDBContainer& package, const Qor::PString& name)
{
    const Ref<MKBChunk> held = package.IsNull() ? nullptr : package.GetChunk()->FindExact(name);
    const auto* table = dynamic_cast<const TDBContainerTag*>(held.Get());
    // Two references: the package's entry and `held`.
    if (!table || held->RefCount() != 2 || !holdsStartOf(*table, list))
        return KUIDList::ToContainer(list);
    TDBContainer extended(held);
    const unsigned count = table->Count();
    KUIDList::AppendToContainer(KUIDList::Step(list.begin(), long(count)), count, extended);
    return extended;
}

// The three tables of a package, gathered asset by asset in the assets'
// order: the contents, the dependencies outside the package (each once)
// and the obsolete KUIDs (each once).
class PackageTables {
public:
    void Take(const AssetTags& asset, const KUID& kuid)
    {
        contents.Append(kuid);
        asset.ForEachDependency([this](const KUID& each) { seenDependencies.AddTo(dependencies, each); });
        KUIDList::ForEachIn(AssetTags::Container(asset.obsoleteTable),
                            [this](const KUID& each) { seenObsolete.AddTo(obsolete, each); });
    }

    void Write(TDBContainer& package) const
    {
        // The package's own items are no dependencies of it.
        const UniqueKUIDs own(contents);
        KUIDList outside;
        for (const KUID& kuid : dependencies)
            if (!own.Holds(kuid))
                outside.Append(kuid);
        TDBContainer tables[3] = {tableOf(contents, package, names().contentsTable),
                                  tableOf(outside, package, names().kuidTable),
                                  tableOf(obsolete, package, names().obsoleteTable)};
        package.SetContainer(names().contentsTable, tables[0]);
        package.SetContainer(names().kuidTable, tables[1]);
        package.SetContainer(names().obsoleteTable, tables[2]);
        package.SetString(names().kind, names().archive);
        package.SetInt(names().packageVersion, 1);
    }

private:
    KUIDList contents, dependencies, obsolete;
    UniqueKUIDs seenDependencies, seenObsolete;
};

// The first two names of one container of the tree that differ only in
// case ("" when there are none): a binary file keeps names as written, a
// tree in memory in lower case, where the two would be one name and the
// second entry would read as the first.
std::string caseTwinsOf(const Ref<MKBChunk>& tree)
{
    std::vector<Ref<MKBChunk>> pending;
    if (tree)
        pending.push_back(tree);
    std::string twins;
    while (!pending.empty() && twins.empty()) {
        const Ref<MKBChunk> container = std::move(pending.back());
        pending.pop_back();
        FolderNames seen; // each name held by itself, as written
        container->ForEachNamed([&](const Qor::PString& name, const Ref<MKBChunk>& child) {
            const std::string written(name.Length() ? name.Text() : "", name.Length());
            const std::string* earlier = seen.Claim(written, written);
            if (earlier && *earlier != written) {
                twins = "'" + *earlier + "' and '" + written + "'";
                return false;
            }
            if (!earlier && !MKBChunk::IsEmpty(child) && child->GetDataType() == kMKBContainer)
                pending.push_back(child);
            return true;
        });
    }
    return twins;
}

} // namespace

Qor::PString OpenPackageFile(TDBContainer& package, const char* path, bool* readWhole, std::string* caseTwins)
{
    const Qor::PString invalid = text("Content could not be read, as the file is not a valid CDP");
    if (readWhole)
        *readWhole = false;
    if (caseTwins)
        caseTwins->clear();
    TDBContainer loaded;
    bool whole = false;
    if (!path || !loaded.Load(nullptr, path, nullptr, &whole)) {
        package.Clear();
        // No file is opened by a disk path that long, whatever it holds.
        if (path && !Qor::File::Path::GetSubst(path) && !Qor::File::OpensOnDisk(path))
            return text("Content could not be read, as the path of the file is too long");
        return invalid;
    }
    const Qor::PString kind = loaded.GetString(names().kind);
    if (!kind.Text() || !host::asciiEqualNoCase(kind.Text(), "archive")) {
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
    // Names that differ only in case become one name in the copy, which
    // keeps one of the two entries' contents: the rest was not read.
    const std::string twins = caseTwinsOf(loaded.GetChunk());
    if (!twins.empty())
        whole = false;
    package = TDBContainer();
    package.CopyFrom(loaded);
    if (readWhole)
        *readWhole = whole;
    if (caseTwins)
        *caseTwins = twins;
    return text("");
}

Qor::PString WritePackageFile(const TDBContainer& package, const char* path)
{
    // A package that never had an asset (neither "assets" nor the
    // "contents-table" that every rebuild sets) is written as a package
    // without assets: its package-level tags, then its tables, "kind" and
    // "package-version". Saved as it stands, a package that holds only
    // package-level tags would lack "kind" and not open again. The tables
    // go to a copy; the package itself stays as it is.
    TDBContainer written = package;
    if (!written.Has(names().assets) && !written.Has(names().contentsTable)) {
        written = TDBContainer();
        written.CopyFrom(package);
        PackageRebuildTables(written);
    }
    if (!path || !written.Save(nullptr, path, KUIDGenerator::GetBuildPath()))
        return text("Unable to write archive file. Needs to be .cdp file extension");
    return text("");
}

unsigned PackageGetAssetCount(const TDBContainer& package) { return childCount(package, names().assets); }

TDBContainer PackageGetAsset(const TDBContainer& package, unsigned index)
{
    return package.GetContainer(names().assets).GetContainerAt(index);
}

int PackageFindAsset(const TDBContainer& package, const KUID& kuid)
{
    int found = -1;
    int index = 0;
    PackageForEachAsset(package, [&](const TDBContainer& asset) {
        if (!asset.IsNull() && AssetGetKUID(asset) == kuid) {
            found = index;
            return false;
        }
        ++index;
        return true;
    });
    return found;
}

Qor::PString PackageAddAsset(TDBContainer& package, TDBContainer& asset)
{
    // A "kuid" of "<NULL>", or of a text that is no whole KUID, names no
    // item, as a missing "kuid" does.
    const KUID kuid = AssetGetKUID(asset);
    if (kuid.IsNull())
        return text("Unable to add content as it doesnt not contain a valid KUID");
    // The look for the KUID gathers the tables of the assets held so far,
    // so that the tables after the add cost one walk of the assets.
    PackageTables tables;
    bool present = false;
    PackageForEachAsset(package, [&](const TDBContainer& held) {
        const AssetTags tags(held);
        const KUID heldKUID = TDBContainer::TagWholeKUID(tags.kuid);
        if (heldKUID == kuid) {
            present = true;
            return false;
        }
        tables.Take(tags, heldKUID);
        return true;
    });
    // An entry under the KUID's name that holds another KUID (a damaged
    // package) would be replaced by the add: the name is present.
    const Qor::PString name = kuid.GetText();
    const TDBContainer held = package.GetContainer(names().assets);
    present = present || (!held.IsNull() && held.GetChunk()->FindExact(name) != MKBChunk::GetEmptyChunk());
    if (present) {
        char message[160];
        std::snprintf(message, sizeof message, "Unable to add content as an item with KUID %s is already present",
                      kuid.GetText().Text());
        return text(message);
    }
    package.EnsureCreated();
    TDBContainer assets = package.GetContainer(names().assets);
    const Ref<MKBChunk> walked = assets.GetChunk();
    const unsigned before = assets.Count();
    if (assets.IsNull())
        assets.EnsureCreated();
    assets.SetContainer(name, asset);
    package.SetContainer(names().assets, assets);
    // The gathered tables hold when the add only appended the asset to the
    // assets walked; anything else (an add refused) takes the whole walk
    // again.
    const Ref<MKBChunk> now = package.GetContainer(names().assets).GetChunk();
    if (now && now == assets.GetChunk() && (!walked || walked == now)
        && dynamic_cast<TDBContainerTag*>(now.Get()) && now->Count() == before + 1
        && now->FindExact(name) == asset.GetChunk()) {
        tables.Take(AssetTags(asset), kuid);
        tables.Write(package);
    } else {
        PackageRebuildTables(package);
    }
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

void PackageRemoveAllAssets(TDBContainer& package)
{
    TDBContainer assets = package.GetContainer(names().assets);
    const Ref<MKBChunk> list = assets.GetChunk();
    if (!list || list->Count() == 0)
        return;
    if (auto* container = dynamic_cast<TDBContainerTag*>(list.Get())) {
        // The first entry holds its own child, so taking its child out
        // takes that very entry.
        while (!container->Entries().IsEmpty())
            container->Remove(container->Entries().begin()->child);
    } else {
        while (assets.Count() > 0)
            assets.Remove(assets.GetName(0));
    }
    PackageRebuildTables(package);
}

void AssetCollectDependencies(const TDBContainer& asset, KUIDList& list)
{
    UniqueKUIDs held(list);
    AssetTags(asset).ForEachDependency([&](const KUID& kuid) { held.AddTo(list, kuid); });
}

void PackageCollectObsolete(const TDBContainer& asset, KUIDList& list)
{
    KUIDList::FromContainer(asset.GetContainer(names().obsoleteTable), list);
}

void PackageRebuildTables(TDBContainer& package)
{
    package.EnsureCreated();
    PackageTables tables;
    // The tables take an empty handle as an asset without tags: it stands in
    // "contents-table" as the null KUID, so that the table keeps one entry
    // for each entry of "assets" and what is written opens again.
    PackageForEachAsset(package, [&tables](const TDBContainer& asset) {
        const AssetTags tags(asset);
        tables.Take(tags, TDBContainer::TagWholeKUID(tags.kuid));
        return true;
    });
    tables.Write(package);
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

KUID AssetGetKUID(const TDBContainer& asset) { return asset.GetWholeKUID(names().kuid); }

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
