// Qor::ResourceDatabase, a named collection of resources found by name: its
// table, then its files (a folder named after the database shadowing an
// archive of that name, both behind the database's own named substitution,
// looked through its variant folders), then a resource made on the fly by the
// type of the name's extension, then its parents. Qor::ResourceNamelessDatabase
// is the same over a full path.
//
// The databases' side of the rule of status and references (Resource.h has
// the whole rule and the lock order):
// 1. Every lookup step (GetOneFromThis, GetFromThis, through redirects,
//    parents, templates and aliases) decides on an entry and raises the
//    external count of the resource it hands back under this database's
//    lock and the state lock together, Invalid placeholders included; the
//    status it saw comes back with it, so that Get, Exists and
//    CreateAliasResource decide from what the lookup saw and give back the
//    reference they do not hand on.
// 2. The table, its index, the entry count and the variants change under
//    this lock (a file search reads a copy of the variants taken under it). A
//    resource's owner changes under this lock and the state lock, as it
//    enters or leaves the table: so under the state lock alone a resource
//    that names this database stands in its table (the bin takes only such
//    resources), and this database is alive.
// 3. A resource leaves the table, the bin and the load-complete list, loses
//    its owner and lets its database's reference go in one step (Leave)
//    under this lock and the state lock, held by that step; after giving up
//    both, the step takes its redirects out of their databases and lets go
//    of it (destroying it when nothing else holds it). A redirect leaves its
//    target's list in the same step; a redirect that its target's deletion
//    took off the list already is dropped by that deletion. A redirect into
//    a database being torn down leaves the tables of that database's
//    former children that stand in the system's list (TakeOutRedirectsInto)
//    by Leave too.
// 4. A step that calls into a database without holding its lock pins it
//    first under the state lock: a deletion and the bin's pass pin a
//    resource's owner, a load and LoadAscii their resource's owner, a
//    parent walk each parent it asks (read under the same hold), and
//    AddParent by name and a load given a caller's database pin it under
//    the system list's lock too, while it stands in the list. Once the
//    teardown has begun (closing, set under the state lock) the database
//    takes no new pin but a deletion's or the bin's pin of a resource's
//    owner (a load of its resource runs free-standing, given no database),
//    no new parent, and enters nothing into its table (no resource,
//    placeholder, redirect or alias: a lookup may still find what stands
//    there, but makes nothing). Each database keeps its children beside its
//    parents, so the teardown, whatever system is installed, takes itself
//    out of its parents' children and its children's parents and clears
//    both lists in the step that marks it closing (a walk that pinned one
//    keeps it through its pin; a later walk finds none), takes it out of
//    the list and the redirects into it out of its former children that
//    stand in the list, waits for the pins, lets its resources leave (the
//    loader paused meanwhile: what it takes up later has no owner), and
//    waits again for the pins of owners read before they left.
// Also: an entry in status Delete never shadows a live entry of the same
// name; a miss leaves one placeholder keyed by the whole name asked for,
// however many lookups miss at once; a resource made from the files or by
// a type (without this lock) enters the table only while no live entry of
// its name stands there, and is dropped for the one that does, and so
// does a redirect a lookup makes for a parent's resource or an alias
// (refused where a live entry of its name stands); parent
// chains hold no cycle (AddParent checks and links in one step under the
// state lock, and refuses it once the teardown of either has begun) and a
// diamond is walked once; the database never holds its lock while it asks
// a parent or a type; the destructor deletes what nobody holds and
// detaches what callers still hold (their last release deletes them); no
// entry of another database points into a destroyed one. Load, OnLoad and
// the observers must not destroy a database (Resource.h).
#pragma once

#include "Qor/Mondrel/resources/Resource.h"
#include "Qor/Tarvik/base/QorApi.h"

#include <atomic>
#include <cstdint>
#include <memory_resource>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace Qor {

class RedirResource;
class Resource;
class ResourceTypeBase;

class QOR_API ResourceDatabase {
public:
    enum GetFlags : int {
        kIgnored = 1,
        kNoCache = 2,
        kNoPlaceholder = 4,
    };

    // Listing the database's files (ResourceDatabaseFind.h).
    class SearchHandle;
    class RDBSearchHandle;
    class Find;

    // A database joins the list of the resource system installed when it is
    // made, as the last step of its construction (it is found by name only
    // once built), and leaves the list of the one installed when it is torn down:
    // it is torn down while the system it was made under is installed.
    ResourceDatabase(std::string name, const std::string& path);
    virtual ~ResourceDatabase();
    ResourceDatabase(const ResourceDatabase&) = delete;
    ResourceDatabase& operator=(const ResourceDatabase&) = delete;

    // The resource, with one external reference for the caller, or null.
    virtual Resource* Get(const std::string& name, int flags = 0) const;
    virtual bool Exists(const std::string& name) const;
    virtual std::string GetUniqueName(const std::string& a, const std::string& b) { return a + "." + b; }
    virtual std::string GetUniqueName(const std::string& a) { return a; }
    virtual std::string GetFileName(const std::string& name) const { return FileNameOf(name); }
    // The path of one of its files under its substitution. The lookups and
    // loads use this, not the virtual: they may run on a pinned database
    // whose teardown has begun, and a virtual call would race with it.
    std::string FileNameOf(const std::string& name) const;

    const std::string& GetName() const { return name; }
    bool operator==(const std::string& other) const { return name == other; }
    static ResourceDatabase* FindDatabase(const std::string& name);

    // False (nothing added) for an unknown name, this database itself, a
    // database that already has this one among its ancestors, or when the
    // teardown of either has begun.
    bool AddParent(const std::string& parentName);
    bool AddParent(ResourceDatabase* parent);
    void RemoveParent(ResourceDatabase* parent) { Invalidate(parent); }
    void GetParentResourceDatabases(std::vector<std::string>& names) const;
    // A folder searched before the database's own for each file a lookup
    // reads; it may be added while other threads look up.
    void AddVariant(const std::string& variant);
    void SetWarnings(bool on) const { warnings.store(on); }
    bool GetWarnings() const { return warnings.load(); }
    void Lock() const { lock.lock(); }
    void Unlock() const { lock.unlock(); }

    // Drops the database's own reference to the resource that lookups of
    // the name find (an entry of the name whose deletion has begun goes by
    // itself).
    void Remove(const std::string& resourceName) const;
    // Takes every resource of the type out of the table; a resource that
    // nobody holds is deleted, one that callers hold is detached and deleted
    // by its last release (their references stay theirs).
    void Remove(const ResourceTypeBase* type);

    std::size_t GetEntryCount() const { return entryCount.load(); }
    // The entries of that name in table order (for inspection).
    std::vector<Resource*> Entries(const std::string& resourceName) const;

    // Used by resources, bins and the resource system.
    // Takes the resource out of the table, if it stands there, and clears
    // its owner.
    void Remove(Resource* resource) const;
    // Drops `other` from the parents (and this from its children); the
    // redirects into it leave the table as Remove takes them out.
    void Invalidate(ResourceDatabase* other);
    // The redirects into `other` leave the table as Remove takes them out,
    // held into `left` for LetGo.
    void TakeOutRedirectsInto(const ResourceDatabase* other, std::vector<Resource*>& left);
    // Once the caller has given up every lock: the redirects of each left
    // resource leave their databases, and the hold goes (destroying what
    // nothing else holds).
    static void LetGo(const std::vector<Resource*>& left);
    // Under the state lock: hands an unreferenced resource of this table to
    // the bin.
    void Inactive(Resource* resource) const;
    // Under the state lock: the resource's owner, pinned (null for none);
    // Unpin gives it back, without the state lock.
    static const ResourceDatabase* Pin(const Resource& resource);
    // The same for a load: nothing for an owner whose teardown has begun.
    static const ResourceDatabase* PinOpenOwner(const Resource& resource);
    // Under the state lock, for a database known to be alive (in its
    // system's list, under that list's lock): pinned, or false once its
    // teardown has begun.
    bool PinAlive() const;
    void Unpin() const;
    // A pin given back at the end of a scope.
    class Pinned {
    public:
        explicit Pinned(const ResourceDatabase* database) : database(database) {}
        ~Pinned()
        {
            if (database)
                database->Unpin();
        }
        Pinned(const Pinned&) = delete;
        Pinned& operator=(const Pinned&) = delete;
        const ResourceDatabase* get() const { return database; }

    private:
        const ResourceDatabase* database;
    };
    // Without the state lock: PinOpenOwner taken under it, given back at
    // the end of the caller's scope.
    static Pinned PinnedOpenOwner(const Resource& resource);
    void ProcessLRU(long long& excess);
    void DumpUnusedResourcesFromCache();
    static int OrderResourceLRU(const Resource* const* a, const Resource* const* b);
    Resource* CreateAliasResource(const std::string& aliasName, const std::string& aliasFile) const;
    void Dump() {}

protected:
    friend class Find;
    // A new search over the database's files, owned by the caller.
    virtual SearchHandle* GetSearchHandle() const;

    // Without files of its own.
    explicit ResourceDatabase(std::string name);
    // Over the archive layers + ".qa" and the folder layers + "/".
    struct WithFiles {};
    ResourceDatabase(const std::string& layers, const std::string& name, WithFiles);

private:
    // Enters the list of the installed system, once the database is built.
    void EnterList();
    // The databases one lookup has asked; most chains are short, so the
    // first few live in place and a lookup allocates nothing for them.
    class Visited {
    public:
        // The database whose own table, files or types gave the resource a
        // lookup found (a parent's: this database remembers it as a
        // redirect). Set by the lookup, never read from the resource's
        // owner, which a removal on another thread may clear meanwhile.
        const ResourceDatabase* foundIn = nullptr;
        // The resource was reached through a redirect of that database's
        // table (which stands for it already: no new redirect is made).
        bool redirected = false;
        // Its status when the lookup took it, under the state lock.
        Resource::Status status = Resource::Status::None;
        // The lookup queues what it takes for the loader (Cache), in the
        // same hold of the state lock.
        bool cache = false;

        bool insert(const ResourceDatabase* db)
        {
            for (std::size_t i = 0; i < count; ++i)
                if (inPlace[i] == db)
                    return false;
            for (const ResourceDatabase* d : more)
                if (d == db)
                    return false;
            if (count < kInPlace)
                inPlace[count++] = db;
            else
                more.push_back(db);
            return true;
        }

    private:
        static constexpr std::size_t kInPlace = 8;
        std::size_t count = 0;
        // Only the first `count` are ever read, so the rest stays unwritten:
        // a lookup makes one of these and mostly asks one database.
        const ResourceDatabase* inPlace[kInPlace];
        std::vector<const ResourceDatabase*> more;
    };

    Resource* GetFromThis(const std::string& name, Visited& visited) const;
    Resource* GetOneFromThis(const std::string& name, Visited& visited) const;
    // Under this lock and the state lock, for the resource an entry of this
    // table stands for: takes it back from the bin when it lies there,
    // raises its external count and queues it when the lookup caches; false
    // (nothing taken) when it is being deleted, or has left its own
    // database.
    static bool TakeFound(Resource* resource, Visited& visited);
    // Under this lock and the state lock: the live entry of the name taken
    // for the lookup, or null.
    Resource* TakeLive(const std::string& name, Visited& visited) const;
    // Without this lock: a new resource for the name from the files or the
    // types (not yet in the table), or null.
    Resource* GetFromFile(const std::string& name) const;
    Resource* GetFromPath(const std::string& name, const std::string& variant) const;
    Resource* GetFromOnTheFly(const std::string& name) const;
    Resource* GetFromParents(const std::string& name, Visited& visited) const;
    Resource* GetFromAlias(const std::string& aliasFile, Visited& visited) const;
    static std::string ExtractTemplateName(const std::string& name);
    Resource* CreateResource(const std::string& name, const std::string& loadName, bool textFlag) const;
    Resource* CreateResource(const Resource* target) const;
    void CreateInvalidResource(const std::string& name) const;
    // Under the lock: puts a new redirect on its target's list and into the
    // table, or deletes it when the target has left its database (null).
    Resource* EnterRedirect(RedirResource* redirect, const Resource* target) const;
    // False, entering nothing, once the teardown has begun.
    bool Enter(Resource* resource, int status) const;
    Resource* FindLive(const std::string& name) const;
    bool HasLive(const std::string& name) const; // under this lock
    bool HasAncestor(const ResourceDatabase* other) const;
    // Under this lock and the state lock: the resource leaves the table, the
    // bin and the load-complete list, loses its owner and lets go of this
    // database's reference (a redirect: when it is still on its target's
    // list, which it leaves), held into `left` for LetGo.
    void Leave(Resource* resource, std::vector<Resource*>& left) const;
    // Under this lock and the state lock.
    void TakeOutOfTable(Resource* resource) const;
    std::vector<Resource*> Candidates() const;

    // Names are looked up as they are given, without a copy.
    struct NameHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>()(s); }
    };
    struct NameEqual {
        using is_transparent = void;
        bool operator()(std::string_view a, std::string_view b) const { return a == b; }
    };

    std::string name;
    mutable std::recursive_mutex lock;
    // The table's nodes, names and entry lists come from a pool of its own,
    // so that a lookup walks memory packed close together rather than spread
    // among the resources. Used only under the lock.
    mutable std::pmr::unsynchronized_pool_resource tableMemory;
    using Table = std::pmr::unordered_map<std::pmr::string, std::pmr::vector<Resource*>, NameHash, NameEqual>;
    mutable Table table{&tableMemory};
    // An open-addressed index over the table (linear probing, at most half
    // full), one slot per name: the low half of the name's hash, its length,
    // its characters (those of the table's own key) and the first resource of
    // its entry list. A lookup compares the hash and the length, then the
    // characters, and reaches the resource, without reading the table's node
    // or the list; the rest of the list is read only when that first resource
    // is going away. Kept with the table, under the lock.
    struct Slot {
        std::uint32_t hash = 0;
        std::uint32_t length = 0; // kLongName for a name at least that long
        const char* text = nullptr;
        Resource* front = nullptr;
    };
    static constexpr std::uint32_t kLongName = 0xFFFFFFFFu;
    mutable std::vector<Slot> index;
    mutable std::size_t indexed = 0;
    const Slot* Lookup(std::string_view name) const;
    void AddToIndex(const Table::value_type& entry) const;
    void Place(const Slot& slot) const;
    Slot& SlotOf(const Table::value_type& entry) const;
    void ResetFront(const Table::value_type& entry) const;
    Table::iterator EraseEntry(Table::iterator at) const;
    mutable std::atomic<std::size_t> entryCount{0};
    // Under the state lock: the parent graph, each link kept on both sides.
    std::vector<ResourceDatabase*> parents;
    std::vector<ResourceDatabase*> children;
    // Under the state lock: one link of `child` to `parent` taken out of
    // both lists; false when there is none.
    static bool Unlink(ResourceDatabase* parent, ResourceDatabase* child);
    std::vector<std::string> variants; // under the database lock
    mutable std::atomic<bool> warnings{true};
    mutable int pins = 0;         // under the state lock
    mutable bool closing = false; // under the state lock: the teardown has begun
    bool hasFiles = false;
};

class QOR_API ResourceNamelessDatabase final : public ResourceDatabase {
public:
    ResourceNamelessDatabase(const std::string& path, std::string name);
    ~ResourceNamelessDatabase() override = default;
};

} // namespace Qor
