// Qor::Resource, the base of every loadable object of the resource manager,
// with Qor::RedirResource (a resource that stands for another) and the
// observer interface Qor::ResourceObserver.
//
// A resource is owned by its database through its internal reference (1 at
// construction) and destroyed only when that count reaches 0. Lookups hand it
// out with an external reference, given back with ReleaseReference. The
// first lock loads it unless a loader has done so already.
//
// Invariants:
// - the reference counts, the lock, hit and load counts and the status are
//   atomics: threads that use a resource change them without a lock;
// - a resource that lost its owner (its database went away, or its type was
//   removed) is deleted by its last external release;
// - the internal reference a resource is made with (its database's) is
//   dropped once, by whichever step claims the deletion first: the bin's
//   pass, a removal, or the last external release; a thread that looks at a
//   resource that may just have lost its last external reference holds an
//   internal reference meanwhile;
// - a redirect is owned by the redirect list of its target: deleting the
//   target deletes its redirects, and a deleted redirect leaves that list;
//   a redirect leaves its database's table and forgets its target under that
//   database's lock (the lock its lookups hold) before the target can be
//   deleted, so a lookup through a redirect always meets a live target;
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
#include <vector>

namespace Qor {

class File;
class ResourceDatabase;
class ResourceSystemLink;
class ResourceTypeBase;
class Resource;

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

    // Status.
    // Sequentially consistent, as are the owner and the external count: a
    // step that marks a resource (Delete, no owner) and then reads the count
    // and a release that drops the count and then reads the mark never both
    // miss each other's write, so one of them claims the deletion.
    Status GetStatus() const { return status.load(std::memory_order_seq_cst); }
    void SetStatus(Status value) { status.store(value, std::memory_order_seq_cst); }
    // Sets the status only when it is still `expected` (a lock and a queueing
    // thread both claiming a Ready resource: one of them wins).
    bool ExchangeStatus(Status expected, Status desired)
    {
        return status.compare_exchange_strong(expected, desired, std::memory_order_acq_rel);
    }
    static const char* GetStatus(Status value);
    bool IsAvailable() const { return GetStatus() == Status::Available; }
    bool IsInvalid() const { return GetStatus() == Status::Invalid; }
    void SetAvailable(bool) { SetStatus(Status::Available); }
    void SetInvalid(bool) { SetStatus(Status::Invalid); }
    bool IsLocked() const { return lockCount.load(std::memory_order_acquire) != 0; }
    int GetLockCount() const { return lockCount.load(std::memory_order_acquire); }

    // Flags.
    bool IsTxt() const { return flags.load() & kTxt; }
    void SetTxt(bool on) { SetFlag(kTxt, on); }
    bool IsAliased() const { return flags.load() & kAliased; }
    void SetAliased(bool on) { SetFlag(kAliased, on); }
    bool IsRedir() const { return flags.load() & kRedir; }
    void SetRedir(bool on) { SetFlag(kRedir, on); }
    bool IsCounted() const { return flags.load() & kCounted; }

    // Reference counts.
    void AddReference() { references.fetch_add(1, std::memory_order_acq_rel); }
    bool ReleaseReference();
    int GetReferenceCount() const { return references.load(std::memory_order_seq_cst); }
    void InternalAddReference() { internalReferences.fetch_add(1, std::memory_order_acq_rel); }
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

    // Redirections.
    void AddRedir(const Resource* redirect);
    void RemoveRedir(const Resource* redirect);
    void RemoveRedirs();
    // Only the redirects that still stand in a database's table (one that a
    // parent's removal took out of its table waits for the target's
    // deletion).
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

    // The bin's pass, a removal and the last release may each want to drop
    // the database's reference: the first to claim it does.
    bool ClaimDeletion() { return !deletionClaimed.exchange(true); }
    // For a resource that no lookup finds in its own database any more (its
    // owner cleared, or its status Delete): takes its redirects out of their
    // databases first, so that no lookup can reach it through one of them
    // either, and then claims the deletion when nobody holds it.
    bool ClaimUnheld();

protected:
    friend class ResourceDatabase;
    void SetOwner(const ResourceDatabase* value) { owner.store(value, std::memory_order_seq_cst); }

private:
    static constexpr unsigned kCounted = 1, kAliased = 2, kTxt = 4, kRedir = 8;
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
    std::atomic<int> references{0};
    std::atomic<unsigned> flags{0};
    const bool templated; // the name holds '<'
    std::atomic<double> touchTime{0.0};
    std::string name;
    std::atomic<int> internalReferences{1};
    std::string templateName;
    double creationTime;
    std::atomic<double> priority{0.0};
    std::atomic<double> heapPriority{0.0};
    std::atomic<int> parentReferences{0};
    mutable std::mutex listLock; // observers and redirections
    std::vector<const ResourceObserver*> observers;
    const ResourceTypeBase* type = nullptr;
    std::string loadName;
    std::atomic<int> hitCount{0};
    std::atomic<int> loadCount{0};
    std::atomic<int> lockCount{0};
    std::vector<const Resource*> redirections;
    std::atomic<std::uint32_t> sizeCache{kNoSize};
    std::atomic<std::uint32_t> dataSizeCache{kNoSize};
    std::atomic<bool> deletionClaimed{false};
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
    // The target is going away: forget it before it is gone.
    void Orphan() { target.store(nullptr, std::memory_order_release); }

private:
    std::atomic<const Resource*> target;
};

} // namespace Qor
