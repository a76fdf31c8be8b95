// The resource database: construction over its own named substitution, the
// table, parents, removal, teardown and the hand-over to the bin.
#include "Qor/Mondrel/resources/ResourceDatabase.h"

#include "Qor/Mondrel/resources/Resource.h"
#include "Qor/Mondrel/resources/ResourceBin.h"
#include "Qor/Mondrel/resources/ResourceSystemLink.h"
#include "Qor/Tarvik/diagnostics/Exception.h"
#include "Qor/Tarvik/files/File.h"
#include "Qor/Tarvik/files/FilePath.h"
#include "Qor/Tarvik/text/PString.h"

#include "host/Paths.h"

#include <algorithm>
#include <cassert>
#include <cstring>

namespace Qor {

namespace {

// The index's hash of a name, eight characters a step (the last step reads
// the last eight, overlapping the step before, or the few characters of a
// shorter name): each step mixes its word into the state one to one, and
// the last mix spreads every character over the low bits the index probes
// with. The table keeps its own hash.
std::uint64_t IndexHash(std::string_view name)
{
    std::uint64_t h = 0x9E3779B97F4A7C15ull ^ name.size();
    const auto step = [&h](std::uint64_t word) {
        h = (h ^ word) * 0xFF51AFD7ED558CCDull;
        h ^= h >> 32;
    };
    const auto load = [](const char* p, std::size_t bytes) {
        std::uint64_t word = 0;
        std::memcpy(&word, p, bytes);
        return word;
    };
    const char* p = name.data();
    const std::size_t n = name.size();
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8)
        step(load(p + i, 8));
    if (i < n) {
        if (n >= 8)
            step(load(p + n - 8, 8));
        else if (n >= 4)
            step(load(p, 4) | load(p + n - 4, 4) << 32);
        else
            step(load(p, 1) | load(p + n / 2, 1) << 8 | load(p + n - 1, 1) << 16);
    }
    h ^= h >> 33;
    h *= 0xC4CEB9FE1A85EC53ull;
    h ^= h >> 33;
    return h;
}

} // namespace

ResourceDatabase* ResourceDatabase::FindDatabase(const std::string& name)
{
    ResourceSystemLink* rs = Resource::GetRS();
    return rs ? rs->FindDatabase(name) : nullptr;
}

namespace {

// The files' place of a database named `name` under `path`, without the
// ".qa" or "/" of its archive and folder.
std::string LayersUnder(const std::string& path, const std::string& name)
{
    File::Path base(path.c_str());
    base.AddPath(name.c_str());
    return base.Text();
}

std::string LayersAt(std::string path)
{
    if (host::endsWithSeparator(path))
        path.pop_back();
    return path;
}

} // namespace

ResourceDatabase::ResourceDatabase(std::string name) : name(std::move(name)) { EnterList(); }

ResourceDatabase::ResourceDatabase(std::string dbName, const std::string& path)
    : ResourceDatabase(LayersUnder(path, dbName), dbName, WithFiles{})
{
}

ResourceDatabase::ResourceDatabase(const std::string& layers, const std::string& dbName, WithFiles) : name(dbName)
{
    // The archive is only read; the folder, added last, is searched first and
    // so shadows the archive.
    try {
        File::Subst(PString(name.c_str()), (layers + ".qa").c_str(), true);
    } catch (const Exception&) {
    }
    try {
        File::Subst(PString(name.c_str()), (layers + "/").c_str(), false);
    } catch (const Exception&) {
    }
    hasFiles = true;
    EnterList();
}

void ResourceDatabase::EnterList()
{
    // Last: once in the list, other threads find it by name (AddParent,
    // PinDatabase) and look through it, which must not meet it half built
    // (a lookup through it then would miss and leave a placeholder for good).
    if (ResourceSystemLink* rs = Resource::GetRS())
        rs->AddDatabase(this);
}

ResourceNamelessDatabase::ResourceNamelessDatabase(const std::string& path, std::string name)
    : ResourceDatabase(LayersAt(path), name, WithFiles{})
{
}

std::string ResourceDatabase::FileNameOf(const std::string& fileName) const
{
    return name.empty() ? fileName : name + ":" + fileName;
}

const ResourceDatabase::Slot* ResourceDatabase::Lookup(std::string_view key) const
{
    if (index.empty())
        return nullptr;
    const std::size_t hash = IndexHash(key), mask = index.size() - 1;
    const auto low = std::uint32_t(hash);
    const std::uint32_t length = key.size() < kLongName ? std::uint32_t(key.size()) : kLongName;
    for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
        const Slot& slot = index[i];
        if (!slot.text)
            return nullptr;
        if (slot.hash != low || slot.length != length)
            continue;
        // The caller reads the resource next: its line comes in while the
        // characters are compared.
        __builtin_prefetch(slot.front);
        if (length != kLongName ? std::memcmp(slot.text, key.data(), length) == 0 : slot.front->GetName() == key)
            return &slot;
    }
}

void ResourceDatabase::Place(const Slot& slot) const
{
    const std::size_t mask = index.size() - 1;
    std::size_t i = slot.hash & mask;
    while (index[i].text)
        i = (i + 1) & mask;
    index[i] = slot;
    ++indexed;
}

void ResourceDatabase::AddToIndex(const Table::value_type& entry) const
{
    if (2 * (indexed + 1) > index.size()) {
        std::vector<Slot> old(std::max<std::size_t>(16, 2 * index.size()));
        old.swap(index);
        indexed = 0;
        for (const Slot& slot : old)
            if (slot.text)
                Place(slot);
    }
    const std::size_t size = entry.first.size();
    Place(Slot{std::uint32_t(IndexHash(entry.first)), size < kLongName ? std::uint32_t(size) : kLongName,
               entry.first.data(), entry.second.front()});
}

ResourceDatabase::Slot& ResourceDatabase::SlotOf(const Table::value_type& entry) const
{
    // The key's characters never move while the entry lives, so they name
    // its slot.
    const std::size_t mask = index.size() - 1;
    std::size_t i = IndexHash(entry.first) & mask;
    while (index[i].text != entry.first.data())
        i = (i + 1) & mask;
    return index[i];
}

void ResourceDatabase::ResetFront(const Table::value_type& entry) const
{
    SlotOf(entry).front = entry.second.front();
}

ResourceDatabase::Table::iterator ResourceDatabase::EraseEntry(Table::iterator at) const
{
    // Out of the index first; the slots after it that probed past it move
    // back, so that no probe stops early at the hole.
    const std::size_t mask = index.size() - 1;
    std::size_t hole = std::size_t(&SlotOf(*at) - index.data());
    for (std::size_t i = (hole + 1) & mask; index[i].text; i = (i + 1) & mask) {
        const std::size_t home = index[i].hash & mask;
        // Stays unless its home lies cyclically outside (hole, i].
        if (((i - home) & mask) >= ((i - hole) & mask)) {
            index[hole] = index[i];
            hole = i;
        }
    }
    index[hole] = Slot();
    --indexed;
    return table.erase(at);
}

bool ResourceDatabase::Enter(Resource* resource, int status) const
{
    // Refused once the teardown has begun: checked under this lock, which
    // the teardown's Leave step takes, so what enters is left by it.
    std::lock_guard<std::recursive_mutex> guard(lock);
    {
        ResourceStateLock state;
        if (closing)
            return false;
    }
    auto it = table.find(resource->GetName());
    const bool added = it == table.end();
    if (added)
        it = table.try_emplace(std::pmr::string(resource->GetName(), &tableMemory)).first;
    it->second.push_back(resource);
    if (added)
        AddToIndex(*it);
    entryCount.fetch_add(1);
    ResourceStateLock state;
    if (ResourceSystemLink* rs = Resource::GetRS())
        rs->CountResource(*resource);
    resource->SetStatus(static_cast<Resource::Status>(status));
    return true;
}

std::vector<Resource*> ResourceDatabase::Entries(const std::string& resourceName) const
{
    std::lock_guard<std::recursive_mutex> guard(lock);
    auto it = table.find(resourceName);
    return it == table.end() ? std::vector<Resource*>() : std::vector<Resource*>(it->second.begin(), it->second.end());
}

void ResourceDatabase::TakeOutOfTable(Resource* resource) const
{
    auto it = table.find(resource->GetName());
    if (it != table.end()) {
        auto& bucket = it->second;
        auto at = std::find(bucket.begin(), bucket.end(), resource);
        if (at != bucket.end()) {
            const bool front = at == bucket.begin();
            bucket.erase(at);
            entryCount.fetch_sub(1);
            if (bucket.empty())
                EraseEntry(it);
            else if (front)
                ResetFront(*it);
        }
    }
    resource->SetOwner(nullptr);
}

void ResourceDatabase::Remove(Resource* resource) const
{
    std::lock_guard<std::recursive_mutex> guard(lock);
    ResourceStateLock state;
    TakeOutOfTable(resource);
}

Resource* ResourceDatabase::EnterRedirect(RedirResource* redirect, const Resource* target) const
{
    // On the target's list and in the table in one step, and only for a
    // target that still stands in its database (a target whose deletion has
    // begun may have taken its redirects off its list already), into a
    // table whose teardown has not begun and that has no live entry of the
    // name (another lookup's redirect, or an alias made at once).
    {
        std::lock_guard<std::recursive_mutex> guard(lock);
        ResourceStateLock state;
        if (target->GetOwner() && !target->IsGone() && !closing && !FindLive(redirect->GetName())) {
            const_cast<Resource*>(target)->AddRedir(redirect);
            Enter(redirect, int(Resource::Status::None));
            return redirect;
        }
    }
    delete redirect; // never entered, destroyed once the locks are given up
    return nullptr;
}

void ResourceDatabase::Leave(Resource* resource, std::vector<Resource*>& left) const
{
    ResourceStateLock state;
    if (ResourceSystemLink* rs = Resource::GetRS()) {
        // The bin forgets it rather than handing it back: a hand-back would
        // make it Loaded and put it on the load-complete list, only for the
        // next line to take it off again.
        if (ResourceBin* bin = rs->GetBin())
            bin->Forget(resource);
        rs->TakeOffLoadComplete(*resource);
    }
    TakeOutOfTable(resource);
    if (!resource->IsRedir()) {
        resource->ReleaseMaker();
    } else if (auto* target = const_cast<Resource*>(resource->GetRedirection())) {
        target->TakeRedirOff(resource);
        static_cast<RedirResource*>(resource)->Orphan();
        resource->ReleaseMaker();
    }
    resource->Hold(); // LetGo's
    left.push_back(resource);
}

void ResourceDatabase::LetGo(const std::vector<Resource*>& left)
{
    assert(!ResourceStateLock::Held());
    for (Resource* r : left) {
        // Its redirects in other databases go now, held or not: none of them
        // leads a lookup to it any more (it has left its database), and one
        // left standing would name a resource its parent no longer owns.
        r->DropEnteredRedirs();
        r->InternalReleaseReference();
    }
}

void ResourceDatabase::Remove(const std::string& resourceName) const
{
    // The entry that lookups of the name find: one before it whose deletion
    // has begun leaves by itself.
    std::vector<Resource*> left;
    {
        std::lock_guard<std::recursive_mutex> guard(lock);
        ResourceStateLock state;
        Resource* live = FindLive(resourceName);
        if (!live)
            return;
        Leave(live, left);
    }
    LetGo(left);
}

void ResourceDatabase::Remove(const ResourceTypeBase* type)
{
    std::vector<Resource*> ofType, left;
    {
        std::lock_guard<std::recursive_mutex> guard(lock);
        for (auto& [key, bucket] : table)
            for (Resource* r : bucket)
                if (r->GetType() == type)
                    ofType.push_back(r);
        for (Resource* r : ofType)
            Leave(r, left);
    }
    LetGo(left);
}

bool ResourceDatabase::HasAncestor(const ResourceDatabase* other) const
{
    // Under the state lock, which guards every database's parents.
    Visited seen;
    std::vector<const ResourceDatabase*> todo(parents.begin(), parents.end());
    while (!todo.empty()) {
        const ResourceDatabase* d = todo.back();
        todo.pop_back();
        if (d == other)
            return true;
        if (seen.insert(d))
            todo.insert(todo.end(), d->parents.begin(), d->parents.end());
    }
    return false;
}

bool ResourceDatabase::AddParent(const std::string& parentName)
{
    // Pinned in the list's lock: the database found stays alive until it is
    // added or refused.
    ResourceSystemLink* rs = Resource::GetRS();
    const Pinned parent(rs ? rs->PinDatabase(parentName) : nullptr);
    return parent.get() && AddParent(const_cast<ResourceDatabase*>(parent.get()));
}

bool ResourceDatabase::AddParent(ResourceDatabase* parent)
{
    // The cycle check and the link on both sides are one step under the
    // state lock; a parent whose teardown has begun (it has left the parent
    // graph) is refused, and so is any parent of a database whose own
    // teardown has begun (it left the graph too).
    ResourceStateLock state;
    if (!parent || parent == this || closing || parent->closing || parent->HasAncestor(this))
        return false;
    parents.push_back(parent);
    parent->children.push_back(this);
    return true;
}

void ResourceDatabase::GetParentResourceDatabases(std::vector<std::string>& names) const
{
    ResourceStateLock state;
    Visited seen;
    // Depth first, a parent before its own parents; a database met again is
    // not walked again.
    auto visit = [&](auto&& self, const ResourceDatabase* db) -> void {
        for (const ResourceDatabase* p : db->parents) {
            if (!seen.insert(p))
                continue;
            if (std::find(names.begin(), names.end(), p->GetName()) == names.end())
                names.push_back(p->GetName());
            self(self, p);
        }
    };
    visit(visit, this);
}

bool ResourceDatabase::Unlink(ResourceDatabase* parent, ResourceDatabase* child)
{
    auto up = std::find(child->parents.begin(), child->parents.end(), parent);
    if (up == child->parents.end())
        return false;
    child->parents.erase(up);
    parent->children.erase(std::find(parent->children.begin(), parent->children.end(), child));
    return true;
}

void ResourceDatabase::Invalidate(ResourceDatabase* other)
{
    {
        ResourceStateLock state;
        if (!Unlink(other, this))
            return;
    }
    std::vector<Resource*> left;
    TakeOutRedirectsInto(other, left);
    LetGo(left);
}

void ResourceDatabase::TakeOutRedirectsInto(const ResourceDatabase* other, std::vector<Resource*>& left)
{
    // The redirects into it leave as a removal takes them out: off the
    // table and off their targets' lists.
    std::lock_guard<std::recursive_mutex> guard(lock);
    ResourceStateLock state;
    std::vector<Resource*> into;
    for (auto& [key, bucket] : table)
        for (Resource* r : bucket)
            if (const Resource* t = r->GetRedirection(); r->IsRedir() && t && t->GetOwner() == other)
                into.push_back(r);
    for (Resource* r : into)
        Leave(r, left);
}

void ResourceDatabase::Inactive(Resource* resource) const
{
    // Only a resource that still stands in this table goes to the bin: one
    // that a removal took out (and whose owner it cleared) is deleted by
    // that removal or by its last release, never by the bin. And it goes
    // there once: a dump and a load completion may both find it Available
    // and unused, and the second, seeing it Inactive already, must not list
    // it again.
    ResourceStateLock state;
    ResourceSystemLink* rs = Resource::GetRS();
    if (resource->GetOwner() == this && resource->GetStatus() == Resource::Status::Available &&
        resource->GetReferenceCount() == 0 && rs && rs->GetBin())
        rs->GetBin()->Add(resource);
}

const ResourceDatabase* ResourceDatabase::Pin(const Resource& resource)
{
    const ResourceDatabase* db = resource.GetOwner();
    if (db)
        ++db->pins;
    return db;
}

const ResourceDatabase* ResourceDatabase::PinOpenOwner(const Resource& resource)
{
    const ResourceDatabase* db = resource.GetOwner();
    return db && db->PinAlive() ? db : nullptr;
}

ResourceDatabase::Pinned ResourceDatabase::PinnedOpenOwner(const Resource& resource)
{
    ResourceStateLock state;
    return Pinned(PinOpenOwner(resource));
}

bool ResourceDatabase::PinAlive() const
{
    if (closing)
        return false;
    ++pins;
    return true;
}

void ResourceDatabase::Unpin() const
{
    ResourceStateLock state;
    --pins;
    ResourceStateLock::Changed();
}

ResourceDatabase::~ResourceDatabase()
{
    ResourceSystemLink* rs = Resource::GetRS();
    // From here no parent walk, AddParent or caller's database of a load
    // pins this database, and it leaves the parent graph on both sides (a
    // walk that pinned a parent keeps it through its pin). Its former
    // children in the list drop their redirects into it, while its
    // resources still name it; the walks and loads that pinned it before
    // end first.
    std::vector<ResourceDatabase*> formerChildren;
    {
        ResourceStateLock state;
        closing = true;
        while (!parents.empty())
            Unlink(parents.back(), this);
        formerChildren = children;
        while (!children.empty())
            Unlink(this, children.back());
    }
    if (rs)
        rs->RemoveDatabase(this, formerChildren);
    {
        ResourceStateLock state;
        while (pins > 0)
            state.Wait();
    }
    // Paused, the loader has nothing in flight, so no pull waits; it goes
    // on only once everything has left, so it loads nothing against this
    // database (what it takes up later has no owner: it loads as a
    // free-standing resource).
    // Everything leaves at once; what nobody holds is deleted, what callers
    // hold is deleted by their last release.
    std::vector<Resource*> left;
    if (rs)
        rs->PauseLoader();
    {
        std::lock_guard<std::recursive_mutex> guard(lock);
        std::vector<Resource*> all;
        {
            ResourceStateLock state;
            for (auto& [key, bucket] : table)
                for (Resource* r : bucket) {
                    if (rs && r->GetStatus() == Resource::Status::Cached)
                        rs->PullLoad(*r, state);
                    all.push_back(r);
                }
            for (Resource* r : all)
                Leave(r, left);
        }
    }
    if (rs)
        rs->ResumeLoader();
    LetGo(left);
    // A deletion or a bin's pass that read this database as an owner before
    // its resources left may still be on its way into its table.
    {
        ResourceStateLock state;
        while (pins > 0)
            state.Wait();
    }
    if (hasFiles) {
        try {
            File::Subst(PString(name.c_str()), nullptr, false);
        } catch (const Exception&) {
        }
    }
}

} // namespace Qor
