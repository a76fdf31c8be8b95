// The folder asset search over Qor::File::Find and TDBContainer::Load.
//
// Every read of a search goes through one AssetFolderScope, the place where
// the root becomes reachable: a named substitution whose name is the root
// text, with the root as its one read-only layer, registered for the length
// of the search and removed after it. Configurations are read through it as
// downloaded content, so a compressed "config.txt" ("CFIL") is decoded.
// When a substitution of the root's name exists already it belongs to
// someone else: the scope leaves it alone and registers its own under a name
// no caller uses.
//
// The search goes one level deep and reads each item's configuration once,
// inside a folder scope of the searched folder.
// Damage in one item's files (an unreadable or broken file) skips that item
// only, and so does any failure of its read, memory that runs out while it
// is read (std::bad_alloc) among them: the items after it are still
// listed. A thread's own end passes on.
#include "content/assets/AssetSearch.h"

#include "content/assets/AssetList.h"
#include "content/tags/TagNames.h"
#include "content/tags/TagSlab.h"

#include "Qor/Tarvik/diagnostics/Exception.h"
#include "Qor/Tarvik/diagnostics/ExceptionHandler.h"
#include "Qor/Tarvik/files/File.h"
#include "Qor/Tarvik/text/PString.h"

#include "host/Numbers.h"
#include "host/Paths.h"

#include <atomic>
#include <string>

namespace dapplex {

namespace {

class AssetFolderScope {
public:
    explicit AssetFolderScope(const std::string& root) : name(FreeName(root))
    {
        Qor::File::Subst(name, root.c_str(), true);
        usable = Qor::File::SubstExists(name).Succeeded();
    }
    ~AssetFolderScope()
    {
        if (usable)
            Qor::File::Subst(name, nullptr, false);
    }
    AssetFolderScope(const AssetFolderScope&) = delete;
    AssetFolderScope& operator=(const AssetFolderScope&) = delete;

    // Starts `find` on a pattern inside the root.
    bool Open(Qor::File::Find& find, const Qor::File::Path& pattern) const
    {
        return usable && find.Open(pattern, name);
    }

    // Reads the tag file at a path inside the root into `config`; false
    // when it cannot be opened or read.
    bool Load(TDBContainer& config, const Qor::File::Path& path, const char* extension) const
    {
        if (!usable)
            return false;
        try {
            return config.Load(name.Text(), path.Text(), extension);
        } catch (const Qor::Exception&) {
            // A read that broke off halfway (a damaged compressed file).
            config.Clear();
            return false;
        } catch (...) {
            // A read that could not go on (memory that ran out): this item
            // is not read, the others may be.
            Qor::RethrowThreadEnd();
            config.Clear();
            return false;
        }
    }

private:
    // The root's own text when no substitution has it, else a name of the
    // search's own.
    static Qor::PString FreeName(const std::string& root)
    {
        const Qor::PString own(root.c_str());
        if (Qor::File::SubstExists(own).Failed())
            return own;
        static std::atomic<unsigned> counter{0};
        for (;;) {
            // A control character keeps the name apart from any folder text.
            const std::string other = host::formatC("\x01asset-search-%u", counter.fetch_add(1));
            const Qor::PString candidate(other.c_str());
            if (Qor::File::SubstExists(candidate).Failed())
                return candidate;
        }
    }

    Qor::PString name;
    bool usable = false;
};

// The item's configuration: its "config.txt" when that holds tags, else
// its "config.chump".
bool LoadItemConfig(const AssetFolderScope& scope, const Qor::File::Path& item, TDBContainer& config)
{
    Qor::File::Path path = item;
    if (path.AddPath("config.txt") && scope.Load(config, path, "txt") && config.Count() > 0)
        return true;
    path = item;
    return path.AddPath("config.chump") && scope.Load(config, path, "chump") && config.Count() > 0;
}

} // namespace

void SearchFolderAssets(AssetList& list, std::string_view rootText, std::string_view subfolderText)
{
    // A root without a trailing separator names an archive; the search reads
    // folders only, so an archive root lists nothing.
    if (!host::endsWithSeparator(rootText))
        return;
    const std::string root = host::normalizeSeparators(rootText);
    const std::string subfolderString = host::normalizeSeparators(subfolderText);
    const Qor::File::Path subfolder(subfolderString.c_str());
    if (subfolder.Length() != subfolderString.size())
        return; // too long for a path
    Qor::File::Path pattern = subfolder;
    if (!pattern.AddPath("*"))
        return;

    const AssetFolderScope scope(root);
    // Every configuration lies in the searched folder: opened from its
    // descriptor, the system need not walk the root's path for each.
    std::string searched = root;
    searched.append(subfolderString, subfolderString.find_first_not_of('/') == std::string::npos
                                         ? subfolderString.size()
                                         : subfolderString.find_first_not_of('/'));
    if (!host::endsWithSeparator(searched))
        searched += '/';
    const Qor::File::FolderScope folderScope(searched.c_str());
    const TagNames& names = tagNames();
    const TagSlabs::Lend lend(list.TreeSlabs());
    Qor::File::Find find;
    // Only folders are wanted, so the listing need not stat every entry.
    find.KindsOnly();
    for (bool found = scope.Open(find, pattern); found; found = find.Next()) {
        const Qor::File::Entry& entry = find.GetEntry();
        const std::string_view name = entry.name;
        if (!entry.IsDir() || name == "." || name == "..")
            continue;
        Qor::File::Path item = subfolder;
        if (!item.AddPath(entry.name))
            continue;

        TDBContainer config;
        if (!LoadItemConfig(scope, item, config))
            continue;
        // Items are told apart by their KUID: one that names none whole is
        // the null KUID, never the KUID of another item it reads as.
        const KUID kuid = config.GetWholeKUID(names.kuid);
        list.Prefetch(kuid);
        Ref<MKBRawDataCore> usernameData, kindData;
        const std::string_view username = config.GetText(names.username, usernameData);
        const std::string_view kind = config.GetText(names.kind, kindData);
        AssetInfo* record = list.Append(kuid, {root, std::string_view(item.Text(), item.Length()), username, kind});
        if (!record)
            continue;
        record->config = std::move(config);
    }
}

} // namespace dapplex
