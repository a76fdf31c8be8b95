// Qor::Resource, the base of every loadable object of the resource manager,
// with Qor::RedirResource (a resource that stands for another) and the
// observer interface Qor::ResourceObserver.
//
// A resource is owned by its database through its internal reference (1 at
// construction) and destroyed once nothing holds it (rule 3 below). Lookups
// hand it out with an external reference, given back with ReleaseReference.
// The first lock loads it unless a loader has done so already.
//
// The rule of status and references, which every path of the resource
// manager keeps (the databases' side is in ResourceDatabase.h):
// 1. A lookup hands back only a resource it holds an external reference on,
//    Invalid placeholders included; what it reads of an entry after it has
//    given up its locks it reads through that reference; and a caller that
//    does not hand a reference on gives it back (Get of an Invalid one,
//    Exists, CreateAliasResource's target). CreateAliasResource hands the
//    alias on with a reference taken under the lock it entered under.
// 2. The state lock (ResourceStateLock, one lock of the whole resource
//    system) guards every status, both reference counts, the owner, the
//    redirect lists, the mark of a load in flight, the lists of the bin,
//    the load-complete list and the loader's queue, and every database's
//    parents, children and pins; every change of those, and every decision
//    taken from them, is made under it, but for an external release that
//    decides nothing, which drops the count by a compare-and-swap without
//    the lock: one that leaves another holder, and the last one of a
//    resource that stands in its database and is not marked for deletion
//    (it stays there unreferenced). The count's word holds a mark that
//    sends the last release to the lock, set under the lock from the start
//    for a free-standing resource and by the step that clears the owner or
//    sets Delete, before that step reads the count. So under the lock the
//    count only falls, and without the mark only to what a locked release
//    just after the hold would leave; a count found at 0 stays there.
//    Loading is serialised per resource:
//    one thread at a time loads or finishes a resource (it is the
//    resource's worker), and a lock that finds another
//    worker takes the resource back from the loader's queue or waits for it.
//    The lock, and every database's lock, is given up around every call
//    into code outside the resource manager (the types' Create and
//    CreateOnTheFly, Load, OnLoad, the observers) and before a resource is
//    destroyed; only the size calculations run under the state lock, and
//    they must not call back into the resource system. A database that such
//    code reaches through a resource or a lookup is pinned, or not reached
//    at all: a load whose database's teardown has begun is given no
//    database (ResourceDatabase.h).
// 3. A resource is destroyed once nothing holds it: no external reference,
//    no internal one (its database's, the loader's, the load-complete list's,
//    a step's own hold), decided under the state lock by the step that lets
//    the last one go, which marks it gone (no lookup takes it any more) and
//    destroys it after giving up every lock. Its database's reference goes
//    when it leaves the table (or, free-standing, with its last external
//    release); a redirect's goes when it leaves its target's list.
// Lock order: a lock slot, then the loader's load mutex, then the system's
// list of databases, then a database's lock (never two databases' at once),
// then the state lock, then the leaf locks (the loader's queue, a
// resource's observer list). Only a thread that works on no resource (it is
// no resource's worker) takes a slot, for a lock that may load; the loader
// thread, the finishing of loads and every lock nested in a load or a
// finish take none. So nothing waits for a thread that waits for a slot,
// and the slots bound only the loads begun on callers' threads. A lock that
// waits for another thread's load or finish keeps its own slot: only
// threads that work on nothing wait for that. RemoveObserver waits for a
// call of that observer under way only on a thread that holds nothing of
// the resource system (it works on no resource, is in no notification and,
// being outside the resource manager, holds none of its locks), so the
// notifying thread never waits for it. A wait for the state lock's
// announcements holds the state lock once and no database's lock (the pull
// loop of Resource::Inactive would hold it twice, but its callers pass only
// Available and Loaded resources, so it never waits). Load,
// OnLoad and the observers must not destroy a database: its teardown waits
// for the loader's load and for the pins of loads, which may wait for
// theirs.
// Statistics and the atomic fields may be read without the lock; such a read
// decides nothing, but for one: a lock that finds the resource Available
// counts a hit without the lock, since a resource its caller holds leaves
// Available only by a forced Cache, after which the hit stands for a lock
// made just before it. The owner is read under the state lock and pinned
// before it is used, but for GetOwnerName, which a caller uses only while it
// keeps the owner alive.
// Observers: a notification calls each observer still listed when its call
// begins (checked under the observer lock, never from a copy), once. So no
// call of an observer starts after RemoveObserver; on a thread that holds
// nothing of the resource system it also returns only once no call of it is
// under way (every call in flight counts, those of nested notifications
// too), but from inside a load, a finish or a notification a call on
// another thread may still be running when it returns. Only the resource's
// worker notifies, so one thread at a time does.
//
// Also:
// - a redirect is owned by the redirect list of its target: deleting the
//   target deletes its redirects, and a deleted redirect leaves that list;
// - identities are not copied: copy construction and assignment are deleted;
// - the amounts the tallies counted a resource with are kept here, so that
//   the reverse step subtracts exactly those.
#pragma once

#include "Qor/Tarvik/base/QorApi.h"
#include "Qor/Tarvik/base/Rect.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace Qor {

class File;
class ResourceDatabase;
class ResourceSystemLink;
class ResourceTypeBase;
class Resource;

// The state lock of the resource system (see the rule above). Recursive: a
// step that holds it may call another that takes it. Wait and Unlock are
// only for a thread that holds it once.
class QOR_API ResourceStateLock {
public:
    ResourceStateLock();
    ~ResourceStateLock();
    ResourceStateLock(const ResourceStateLock&) = delete;
    ResourceStateLock& operator=(const ResourceStateLock&) = delete;

    // Gives the lock up until another thread announces a change, then takes
    // it again.
    void Wait();
    // Gives the lock up for a call into code outside the resource manager,
    // and takes it again.
    void Unlock();
    void Relock();
    // Wakes every thread in Wait; called under the lock.
    static void Changed();
    // Whether the calling thread holds the lock.
    static bool Held();

private:
    bool locked = true;
};

class QOR_API ResourceObserver {
public:
    virtual ~ResourceObserver() = default;
    virtual void ResourceLoaded(const Resource* resource) const = 0;
};

class QOR_API Resource {
public:
    enum class Status : int {
        None,
        Ready,
        Cached,
        Loading,
        Loaded,
        Locking,
        Available,
        Inactive,
        Invalid,
        Delete,
    };

    enum Results : std::uint32_t {
        RES_OK = 0,
        RES_FAILED_TO_LOAD = 1,
        RES_NOT_AVAILABLE = 2,
        RES_LOCK_TIMEOUT = 3,
        RES_LOCK_FAILED = 4,
        RES_PARTIAL_LOAD = 5,
        RES_NO_LOAD_METHOD = 6,
        RES_INVALID = 7,
    };
    static const char* GetResultName(std::uint32_t result);
    static const char* GetResultText(std::uint32_t result);

    static constexpr std::uint32_t kNoSize = 0xFFFFFFFFu;

    // Process-wide statistics.
    static std::atomic<long> totalResources, totalActive, totalLoaded, totalHits, totalMisses,
        totalClashes, highResources;

    Resource(std::string name, const ResourceDatabase* owner);
    virtual ~Resource();
    Resource(const Resource&) = delete;
    Resource& operator=(const Resource&) = delete;

    // The system that resources use; set by the resource system.
    static void InitRS(ResourceSystemLink* system);
    // Clears the system only while it is the one installed, so that the
    // end of an older system leaves a newer one in place.
    static void UninstallRS(ResourceSystemLink* system);
    static ResourceSystemLink* GetRS() { return resourceSystem.load(std::memory_order_acquire); }

    // Virtual operations.
    virtual Results Lock(const ResourceDatabase* database, int timeout);
    virtual Results Lock(const ResourceDatabase* database);
    virtual void Unlock() { lockCount.fetch_sub(1, std::memory_order_acq_rel); }
    virtual void SetPriority(double value) { priority.store(value, std::memory_order_relaxed); }
    virtual void AddObserver(const ResourceObserver* observer);
    virtual void RemoveObserver(const ResourceObserver* observer);
    // A new resource of this type and load name, free-standing: the caller
    // holds it through the external references it takes.
    virtual Resource* CreateInstance(const std::string& name) const;
    virtual bool Load(File& file, bool flag);
    virtual Results Load(const ResourceDatabase* database, const std::string& name);
    virtual Results LoadTxt(const ResourceDatabase* database, const std::string& name);
    virtual bool Unload() { return false; }
    virtual void OnLoad();
    virtual bool LoadSectionBegin(int keyIndex, const char* const* keyEntry);
    virtual bool LoadSectionEnd(int keyIndex, const char* const* keyEntry);
    virtual bool LoadKey(const ResourceDatabase* database, int keyIndex, char* value);
    virtual void CaptureChildren() {}
    virtual void ReleaseChildren() {}
    virtual std::uint32_t CalculateSize() const { return kNoSize; }
    virtual std::uint32_t CalculateDataSize() const { return 0; }
    virtual const Resource* GetRedirection() const { return nullptr; }

    // Name and identity.
    const std::string& GetName() const { return name; }
    const ResourceDatabase* GetOwner() const { return owner.load(std::memory_order_seq_cst); }
    // For a caller that keeps the owner alive (its name is read unpinned).
    const std::string& GetOwnerName() const;
    bool operator==(const std::string& other) const { return name == other; }
    bool operator!=(const std::string& other) const { return name != other; }
    const std::string& GetLoadName() const { return loadName; }
    void SetLoadName(const std::string& value) { loadName = value; }
    const std::string& GetTemplateName() const { return templateName; }
    bool IsTemplate() const { return templated; }
    bool IsOrigTemplate() const { return name.find("<%") != std::string::npos; }

    // Type.
    const ResourceTypeBase* GetType() const { return type; }
    void SetType(const ResourceTypeBase* value);
    void AttachType(const ResourceTypeBase* value);

    // Status: written under the state lock (SetStatus takes it).
    Status GetStatus() const { return status.load(std::memory_order_acquire); }
    void SetStatus(Status value);
    static const char* GetStatus(Status value);
    bool IsAvailable() const { return GetStatus() == Status::Available; }
    bool IsInvalid() const { return GetStatus() == Status::Invalid; }
    void SetAvailable(bool) { SetStatus(Status::Available); }
    void SetInvalid(bool) { SetStatus(Status::Invalid); }
    bool IsLocked() const { return lockCount.load(std::memory_order_acquire) != 0; }
    // Another thread, or any thread, loads or finishes the resource; under
    // the state lock.
    bool BusyElsewhere() const;
    bool HasWorker() const { return workDepth > 0; }
    int GetLockCount() const { return lockCount.load(std::memory_order_acquire); }

    // Flags.
    bool IsTxt() const { return flags.load() & kTxt; }
    void SetTxt(bool on) { SetFlag(kTxt, on); }
    bool IsAliased() const { return flags.load() & kAliased; }
    void SetAliased(bool on) { SetFlag(kAliased, on); }
    bool IsRedir() const { return flags.load() & kRedir; }
    void SetRedir(bool on) { SetFlag(kRedir, on); }
    bool IsCounted() const { return flags.load() & kCounted; }

    // Reference counts, changed under the state lock (an external release
    // that decides nothing changes the count without it, rule 2). The
    // releases may destroy the resource, so they are called without it.
    void AddReference();
    bool ReleaseReference();
    int GetReferenceCount() const { return references.load(std::memory_order_acquire) & kReferenceCount; }
    void InternalAddReference();
    bool InternalReleaseReference();
    int GetInternalReferenceCount() const { return internalReferences.load(std::memory_order_acquire); }
    void ParentAddReference() { parentReferences.fetch_add(1, std::memory_order_acq_rel); }
    bool ParentReleaseReference() { return parentReferences.fetch_sub(1, std::memory_order_acq_rel) == 1; }
    int GetParentReferenceCount() const { return parentReferences.load(std::memory_order_acquire); }

    // Priorities and times (seconds, double).
    double GetPriority() const { return priority.load(std::memory_order_relaxed); }
    double GetHeapPriority() const { return heapPriority.load(std::memory_order_relaxed); }
    void UpdateHeapPriority(double age) { heapPriority.store(age + GetPriority(), std::memory_order_relaxed); }
    double GetTime() const { return creationTime; }
    double GetTouchTime() const { return touchTime.load(std::memory_order_relaxed); }
    void Touch();

    // Counters.
    int GetHitCount() const { return hitCount.load(std::memory_order_acquire); }
    int GetLoadCount() const { return loadCount.load(std::memory_order_acquire); }

    // Sizes, calculated once and kept.
    std::uint32_t GetSize();
    std::uint32_t GetDataSize();

    // Redirections (under the state lock).
    void AddRedir(const Resource* redirect);
    void RemoveRedir(const Resource* redirect);
    void RemoveRedirs();
    // Only those that still stand in a table: one that a parent's removal
    // took out of its table waits for the target's deletion.
    void DropEnteredRedirs();
    std::size_t GetRedirCount() const;

    // Loading.
    void Cache(bool force);
    void AddComplete();
    bool TemplateLoad(const ResourceDatabase* database, std::string& name);
    void PreLoad();
    void SetAvailableOnLoad();
    void OnLoadNotify();
    void Inactive();
    void DeleteThis();

    // Resource text files.
    bool LoadAscii(const ResourceDatabase* database, const std::string& name, const char* const* keys,
                   int count);
    bool LoadData(const ResourceDatabase* database, File& file, const char* const* keys, int count);
    bool LoadSection(const ResourceDatabase* database, File& file, const char* const* keyEntry,
                     const char* const* keys, int count);
    static Size ConvertSize(const char* text);
    static Point ConvertPoint(const char* text);
    static float ConvertFloat(const char* text);
    static Rect ConvertRect(const char* text);
    // The name written in a resource text file made into a resource name:
    // relative to this resource's folder, with its codes expanded, those in
    // inserted text in turn. A code stays as written inside text that the
    // same code inserted, and an expansion that would make the name longer
    // than kLongestName (the longest path a File::Path holds) is not made.
    std::string ConvertResourceName(const std::string& text) const;
    static constexpr std::size_t kLongestName = 259;
    static int KeyCompare(const void* keyText, const void* keyEntry);
    // Sections nest at most this deep; a deeper one ends the read with false
    // (a file of nothing but openings must not exhaust the stack).
    static constexpr int kMaxSectionDepth = 64;

    static void LogStats() {}

    // Steps of the resource manager, all under the state lock.
    // Raises the external count for a lookup; false (nothing taken) for a
    // resource that is being destroyed or has left its database.
    bool TakeForLookup();
    // An internal reference taken and let go of; the step that lets go of
    // one runs LetGoIfUnheld before it gives the lock up.
    void Hold() { internalReferences.fetch_add(1, std::memory_order_relaxed); }
    void Unhold() { internalReferences.fetch_sub(1, std::memory_order_relaxed); }
    // The reference its database (or its maker) keeps goes, once.
    void ReleaseMaker();
    // True once, for the step that finds nothing holding the resource: it
    // is marked gone, and that step destroys it (DeleteThis) after giving
    // up its locks.
    bool LetGoIfUnheld();
    // An internal reference let go of, then LetGoIfUnheld.
    bool UnholdIsLast();
    bool IsGone() const { return gone; }
    // Takes the redirect off this resource's list; false when it is not on
    // it.
    bool TakeRedirOff(const Resource* redirect);
    // Finishes a Loaded resource that no thread works on: OnLoad, given the
    // lock around it (state is held once). A throw of Load, OnLoad or an
    // observer on a lock's or a finish's thread leaves a resource that is
    // not yet Available Invalid, ends the work and reaches the caller.
    void Finish(ResourceStateLock& state);
    // The calling thread becomes the resource's worker (again, for a load
    // that locks its own resource), and stops being it.
    void BeginWork();
    void EndWork();
    // For a step that holds the resource and lets it go for good (without
    // any lock): out of its database's table, the database's reference and
    // the step's hold let go, and destroyed when nothing else holds it.
    void Discard();

protected:
    friend class ResourceDatabase;
    // Under the database's lock and the state lock.
    // Cleared, the owner sends the last external release to the lock.
    void SetOwner(const ResourceDatabase* value)
    {
        if (!value)
            SendLastReleaseToLock();
        owner.store(value, std::memory_order_release);
    }

private:
    static constexpr unsigned kCounted = 1, kAliased = 2, kTxt = 4, kRedir = 8;
    // The external count's word: the count, and the mark that the last
    // release takes the state lock (set under it, once the owner is cleared
    // or Delete set, and from the start for a free-standing resource).
    static constexpr int kReferenceCount = (1 << 30) - 1, kLastReleaseLocked = 1 << 30;
    void SendLastReleaseToLock() { references.fetch_or(kLastReleaseLocked, std::memory_order_relaxed); }
    // A lock's own load on the caller's thread, from Locking to Loaded or
    // Invalid; false when it failed.
    bool LoadHere(const ResourceDatabase* database, ResourceStateLock& state);
    // OnLoad with the state lock given up around it (held once).
    void OnLoadUnlocked(ResourceStateLock& state);
    // Under the state lock, for the worker whose load or OnLoad threw: a
    // resource that this OnLoad has not handed on yet (made Available or
    // given to the bin) becomes Invalid, and the work ends.
    void Abandon();
    // Without the state lock: the load, its owner pinned through it unless
    // its teardown has begun (then it loads free-standing, given no
    // database), and the caller's database passed on only while it stands
    // in the list and is not closing (pinned too; null otherwise).
    bool LoadPinned(const ResourceDatabase* database, std::string& text);
    // Out of its owner's table (pinned meanwhile), without any lock.
    void LeaveOwner();
    void TakeRedirsOut(bool enteredOnly);
    void SetFlag(unsigned bit, bool on)
    {
        if (on)
            flags.fetch_or(bit);
        else
            flags.fetch_and(~bit);
    }
    friend class ResourceSystemLocal;
    void MarkCounted(bool on) { SetFlag(kCounted, on); }

    static std::atomic<ResourceSystemLink*> resourceSystem;

    // What every lookup reads and writes sits together in the first 40
    // bytes; a lookup compares the name's characters through its database's
    // index, not here.
    std::atomic<const ResourceDatabase*> owner;
    std::atomic<Status> status;
    std::atomic<int> references; // the count and kLastReleaseLocked
    std::atomic<unsigned> flags{0};
    const bool templated; // the name holds '<'
    bool gone = false;    // under the state lock: being destroyed (every lookup reads it)
    std::atomic<double> touchTime{0.0};
    std::string name;
    std::atomic<int> internalReferences{1};
    std::string templateName;
    double creationTime;
    std::atomic<double> priority{0.0};
    std::atomic<double> heapPriority{0.0};
    std::atomic<int> parentReferences{0};
    mutable std::mutex observerLock;
    std::vector<const ResourceObserver*> observers;
    // Under observerLock: one entry per call under way (a nested
    // notification adds its own beside the outer ones).
    std::vector<const ResourceObserver*> calling;
    const ResourceTypeBase* type = nullptr;
    std::string loadName;
    std::atomic<int> hitCount{0};
    std::atomic<int> loadCount{0};
    std::atomic<int> lockCount{0};
    std::vector<const Resource*> redirections;
    std::atomic<std::uint32_t> sizeCache{kNoSize};
    std::atomic<std::uint32_t> dataSizeCache{kNoSize};
    // Under the state lock: the database's (or maker's) reference went; the
    // thread that loads or finishes it, and how often it began to.
    bool makerReleased = false;
    std::thread::id worker;
    int workDepth = 0;
    // Under the state lock: the worker's OnLoad has handed the resource on
    // (made it Available, or given it to the bin). Once it has, other
    // threads may take it and change its status while the observers run,
    // so a throw after it decides nothing from the status.
    bool handedOn = false;
    int sectionDepth = 0; // of the text file being read; one reader at a time

public:
    // Amounts the tallies counted this resource with (kept by the system);
    // after the fields a lookup touches, which come first.
    std::atomic<std::uint64_t> countedResourceBytes{0};
    std::atomic<std::uint64_t> countedLoadedBytes{0};
    std::atomic<std::uint64_t> countedBinnedBytes{0};
    std::atomic<bool> countedInSystem{false};
    std::atomic<bool> countedInBin{false};
};

class QOR_API RedirResource final : public Resource {
public:
    RedirResource(std::string name, const ResourceDatabase* owner, const Resource* target);
    ~RedirResource() override;
    const Resource* GetRedirection() const override { return target.load(std::memory_order_acquire); }
    // Under the state lock, as the redirect leaves its target's list.
    void Orphan() { target.store(nullptr, std::memory_order_release); }

private:
    std::atomic<const Resource*> target;
};

} // namespace Qor
