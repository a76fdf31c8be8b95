// The resource object: counts, status machine, locking and loading,
// observers, redirections and the size caches.
#include "Qor/Mondrel/resources/Resource.h"

#include "Qor/Mondrel/resources/ResourceDatabase.h"

#include "Qor/Mondrel/resources/ResourceSystemLink.h"
#include "Qor/Mondrel/resources/ResourceType.h"

#include <algorithm>
#include <cassert>
#include <chrono>
#include <condition_variable>
#include <iterator>

namespace Qor {

std::atomic<long> Resource::totalResources{0}, Resource::totalActive{0}, Resource::totalLoaded{0},
    Resource::totalHits{0}, Resource::totalMisses{0}, Resource::totalClashes{0}, Resource::highResources{0};
std::atomic<ResourceSystemLink*> Resource::resourceSystem{nullptr};

namespace {

double CounterSeconds()
{
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

struct ResultRow {
    const char* name;
    const char* text;
};
const ResultRow kResults[] = {
    {"RES_OK", "OK"},
    {"RES_FAILED_TO_LOAD", "Failed to load resource"},
    {"RES_NOT_AVAILABLE", "Resource not available"},
    {"RES_LOCK_TIMEOUT", "Lock timed out"},
    {"RES_LOCK_FAILED", "Failed to lock resource"},
    {"RES_PARTIAL_LOAD", "Resource is partially loaded"},
    {"RES_NO_LOAD_METHOD", "No load method provided for resource"},
    {"RES_INVALID", "Unable to load resource or is missing"},
};

// The state lock, built before any code runs and never torn down (resources
// may outlive their system), and the announcement of its changes, made on
// first use and kept to the end of the process. The lock is taken once per
// thread: the thread's depth makes it recursive, so that a nested hold costs
// no atomic step.
constinit std::mutex stateMutex;

std::mutex& StateMutex() { return stateMutex; }

std::condition_variable_any& StateChange()
{
    static auto* change = new std::condition_variable_any;
    return *change;
}

thread_local int stateDepth = 0;

// The resources the calling thread is the worker of (it loads or finishes
// them): such a thread never waits for a lock slot.
thread_local int workingHere = 0;

// The notifications the calling thread is inside of.
thread_local int notifyingHere = 0;

// The announcement that a notification of observers has ended.
std::condition_variable_any& NotificationEnded()
{
    static auto* ended = new std::condition_variable_any;
    return *ended;
}

// Gives the lock slot back on every way out of Lock.
class SlotGuard {
public:
    SlotGuard(ResourceSystemLink* system, const Resource& resource) : system(system), resource(resource)
    {
        if (system)
            system->AcquireResourceLock(resource);
    }
    ~SlotGuard()
    {
        if (system)
            system->ReleaseResourceLock(resource);
    }
    SlotGuard(const SlotGuard&) = delete;
    SlotGuard& operator=(const SlotGuard&) = delete;

private:
    ResourceSystemLink* system;
    const Resource& resource;
};

} // namespace

ResourceStateLock::ResourceStateLock()
{
    if (stateDepth++ == 0)
        StateMutex().lock();
}

ResourceStateLock::~ResourceStateLock()
{
    if (locked && --stateDepth == 0)
        StateMutex().unlock();
}

void ResourceStateLock::Wait()
{
    // Held more than once, the wait would keep the lock it gives up.
    assert(stateDepth == 1);
    --stateDepth;
    StateChange().wait(StateMutex());
    ++stateDepth;
}

void ResourceStateLock::Unlock()
{
    assert(stateDepth == 1 && locked);
    locked = false;
    --stateDepth;
    StateMutex().unlock();
}

void ResourceStateLock::Relock()
{
    assert(stateDepth == 0 && !locked);
    StateMutex().lock();
    ++stateDepth;
    locked = true;
}

void ResourceStateLock::Changed() { StateChange().notify_all(); }

bool ResourceStateLock::Held() { return stateDepth > 0; }

const char* Resource::GetResultName(std::uint32_t result)
{
    return result < std::size(kResults) ? kResults[result].name : "RES_UNKNOWN";
}

const char* Resource::GetResultText(std::uint32_t result)
{
    return result < std::size(kResults) ? kResults[result].text : "Unknown result";
}

const char* Resource::GetStatus(Status value)
{
    static const char* const names[] = {"None",   "Ready",     "Cached",   "Loading", "Loaded",
                                        "Locking", "Available", "Inactive", "Invalid", "Delete"};
    auto i = static_cast<unsigned>(value);
    return i < std::size(names) ? names[i] : "Unknown";
}

Resource::Resource(std::string name, const ResourceDatabase* owner)
    : owner(owner), status(owner ? Status::None : Status::Ready), references(owner ? 0 : kLastReleaseLocked),
      templated(name.find('<') != std::string::npos),
      name(std::move(name)), creationTime(CounterSeconds())
{
    loadName = this->name;
    totalResources.fetch_add(1);
}

Resource::~Resource()
{
    totalResources.fetch_sub(1);
    Status s = GetStatus();
    if (s == Status::Available || s == Status::Inactive)
        totalLoaded.fetch_sub(1);
}

void Resource::InitRS(ResourceSystemLink* system) { resourceSystem.store(system, std::memory_order_release); }

void Resource::UninstallRS(ResourceSystemLink* system)
{
    resourceSystem.compare_exchange_strong(system, nullptr, std::memory_order_acq_rel);
}

void Resource::SetType(const ResourceTypeBase* value)
{
    if (value)
        value->AddReference();
    if (type)
        type->ReleaseReference();
    type = value;
}

void Resource::AttachType(const ResourceTypeBase* value)
{
    if (type)
        type->ReleaseReference();
    type = value;
}

// The type attaching itself to a resource it made: one reference taken.
void ResourceTypeBase::Init(Resource& resource) const { resource.SetType(this); }

void Resource::Touch()
{
    ResourceSystemLink* rs = GetRS();
    touchTime.store(rs ? rs->Clock() : 0.0, std::memory_order_relaxed);
}

Resource::Results Resource::Lock(const ResourceDatabase*, int) { return RES_OK; }

void Resource::SetStatus(Status value)
{
    ResourceStateLock state;
    if (value == Status::Delete)
        SendLastReleaseToLock();
    status.store(value, std::memory_order_release);
}

bool Resource::BusyElsewhere() const { return workDepth > 0 && worker != std::this_thread::get_id(); }

void Resource::BeginWork()
{
    worker = std::this_thread::get_id();
    ++workDepth;
    ++workingHere;
}

void Resource::EndWork()
{
    if (--workDepth == 0)
        worker = std::thread::id();
    --workingHere;
    ResourceStateLock::Changed();
}

Resource::Results Resource::Lock(const ResourceDatabase* database)
{
    Touch();
    // A loaded resource that the caller holds stays loaded until the caller
    // lets it go (only an unreferenced one goes to the bin; a forced Cache
    // makes it Ready, and the hit stands for a lock just before), so this
    // read changes no status and takes nothing another step decides on.
    if (GetStatus() == Status::Available) {
        if (hitCount.fetch_add(1) == 0)
            totalHits.fetch_add(1);
        lockCount.fetch_add(1);
        return RES_OK;
    }
    // The slot first, taken only by a thread that neither loads nor
    // finishes anything: it bounds the loads begun on callers' threads, and
    // a thread inside a load or a finish, which others may wait for, never
    // waits for one.
    ResourceSystemLink* rs = GetRS();
    SlotGuard slot(workingHere == 0 ? rs : nullptr, *this);
    ResourceStateLock state;
    for (;;) {
        // Queued: taken back; loaded by the loader thread: waited for, and
        // looked at again (it may have been queued again meanwhile).
        const Status s = GetStatus();
        if ((s == Status::Cached || s == Status::Loading) && rs && rs->PullLoad(*this, state))
            continue;
        if (!BusyElsewhere())
            break;
        state.Wait(); // a lock on another thread loads or finishes it
    }
    if (GetStatus() == Status::Loaded)
        Finish(state);
    const Status s = GetStatus();
    if (s == Status::Invalid)
        return RES_INVALID;
    if (s == Status::Available) {
        if (hitCount.fetch_add(1) == 0)
            totalHits.fetch_add(1);
    } else if (!LoadHere(database, state)) {
        return RES_FAILED_TO_LOAD;
    }
    lockCount.fetch_add(1);
    return RES_OK;
}

bool Resource::LoadHere(const ResourceDatabase* database, ResourceStateLock& state)
{
    // Locking keeps it out of the loader's queue while it loads here. This
    // load hands nothing on until its OnLoad does: what an earlier load
    // handed on (before a forced Cache made it Ready again) decides nothing
    // for a throw of this one.
    BeginWork();
    handedOn = false;
    status.store(Status::Locking, std::memory_order_release);
    loadCount.fetch_add(1);
    totalMisses.fetch_add(1);
    std::string text = loadName;
    state.Unlock();
    bool loaded;
    try {
        loaded = LoadPinned(database, text);
    } catch (...) {
        state.Relock();
        Abandon();
        throw;
    }
    state.Relock();
    status.store(loaded ? Status::Loaded : Status::Invalid, std::memory_order_release);
    if (loaded) {
        totalLoaded.fetch_add(1);
        OnLoadUnlocked(state);
    }
    EndWork();
    return loaded;
}

void Resource::Finish(ResourceStateLock& state)
{
    BeginWork();
    if (ResourceSystemLink* rs = GetRS())
        rs->TakeOffLoadComplete(*this);
    OnLoadUnlocked(state);
    EndWork();
}

void Resource::OnLoadUnlocked(ResourceStateLock& state)
{
    handedOn = false;
    state.Unlock();
    try {
        OnLoad();
    } catch (...) {
        state.Relock();
        Abandon();
        throw;
    }
    state.Relock();
}

void Resource::Abandon()
{
    // Not yet made Available (or handed to the bin) by OnLoad: failed, as a
    // load that returns false. A resource that OnLoad handed on stays as
    // it is now, whatever another thread made of it since: only an observer
    // threw.
    if (handedOn) {
        EndWork();
        return;
    }
    const Status s = GetStatus();
    if (s == Status::Loaded)
        totalLoaded.fetch_sub(1);
    if (s == Status::Locking || s == Status::Loaded)
        status.store(Status::Invalid, std::memory_order_release);
    EndWork();
}

bool Resource::TemplateLoad(const ResourceDatabase* database, std::string& text)
{
    std::size_t open = text.find('<');
    if (open != std::string::npos) {
        std::size_t close = text.find('>', open + 1);
        if (close != std::string::npos) {
            templateName = text.substr(open + 1, close - open - 1);
            text.erase(open, close - open + 1);
        }
    }
    if (IsTxt()) {
        text += ".txt";
        return LoadTxt(database, text) == RES_OK;
    }
    return Load(database, text) == RES_OK;
}

bool Resource::LoadPinned(const ResourceDatabase* database, std::string& text)
{
    // Its database, read and pinned under the state lock, outlives the
    // load; one whose database's teardown has begun, or that has left its
    // database, loads as a free-standing one, given no database.
    const ResourceDatabase::Pinned ownerPin = ResourceDatabase::PinnedOpenOwner(*this);
    const ResourceDatabase* owned = ownerPin.get();
    // The caller's database is passed on only while it is alive, pinned.
    ResourceSystemLink* rs = GetRS();
    const bool callerAlive = !database || database == owned || (rs && rs->PinDatabase(database));
    const ResourceDatabase::Pinned callerPin(callerAlive && database != owned ? database : nullptr);
    return TemplateLoad(callerAlive ? database : nullptr, text);
}

void Resource::PreLoad()
{
    std::string text = loadName;
    const bool loaded = LoadPinned(nullptr, text);
    ResourceStateLock state;
    status.store(loaded ? Status::Loaded : Status::Invalid, std::memory_order_release);
    if (loaded)
        totalLoaded.fetch_add(1);
}

void Resource::AddObserver(const ResourceObserver* observer)
{
    std::lock_guard<std::mutex> guard(observerLock);
    observers.push_back(observer);
}

void Resource::RemoveObserver(const ResourceObserver* observer)
{
    std::unique_lock<std::mutex> guard(observerLock);
    auto it = std::find(observers.begin(), observers.end(), observer);
    if (it != observers.end())
        observers.erase(it);
    // A call of it under way is waited for, but only by a thread that holds
    // nothing of the resource system (works on no resource and is in no
    // notification): the notifying thread may wait for what this one holds.
    // Otherwise no new call starts, but one under way may still run.
    if (workingHere == 0 && notifyingHere == 0)
        NotificationEnded().wait(guard, [&] {
            return std::find(calling.begin(), calling.end(), observer) == calling.end();
        });
}

Resource* Resource::CreateInstance(const std::string& instanceName) const
{
    // An instance is its caller's own: free-standing from the start (no
    // owner, no entry in any table; its last external release destroys
    // it). Its type is told this resource's database, pinned while it makes
    // the instance; nothing once that database's teardown has begun.
    if (!type)
        return nullptr;
    Resource* made;
    {
        const ResourceDatabase::Pinned ownerPin = ResourceDatabase::PinnedOpenOwner(*this);
        made = type->Create(instanceName, ownerPin.get());
    }
    if (!made)
        return nullptr;
    {
        ResourceStateLock state;
        made->SetOwner(nullptr);
        if (made->GetStatus() == Status::None)
            made->status.store(Status::Ready, std::memory_order_release);
    }
    made->SetLoadName(loadName);
    made->SetType(type);
    made->SetTxt(IsTxt());
    return made;
}

bool Resource::Load(File&, bool) { return false; }
Resource::Results Resource::Load(const ResourceDatabase*, const std::string&) { return RES_NO_LOAD_METHOD; }
Resource::Results Resource::LoadTxt(const ResourceDatabase*, const std::string&) { return RES_NO_LOAD_METHOD; }
bool Resource::LoadSectionBegin(int, const char* const*) { return true; }
bool Resource::LoadSectionEnd(int, const char* const*) { return true; }
bool Resource::LoadKey(const ResourceDatabase*, int, char*) { return true; }

void Resource::OnLoad()
{
    SetAvailableOnLoad();
    OnLoadNotify();
}

void Resource::SetAvailableOnLoad()
{
    ResourceStateLock state;
    if (!IsCounted()) {
        if (ResourceSystemLink* rs = GetRS())
            rs->CountLoaded(*this);
        else
            MarkCounted(true);
    }
    if (GetStatus() == Status::Loaded) {
        handedOn = true;
        if (GetReferenceCount() > 0)
            SetStatus(Status::Available);
        else
            Inactive();
    }
}

void Resource::OnLoadNotify()
{
    // Only the resource's worker notifies (from OnLoad), so one thread at a
    // time does; a notification nested in one of its observers ends inside.
    // Each call goes to an observer still listed when it begins, from the
    // back of the list, once; each call is listed while it runs, for
    // RemoveObserver.
    std::vector<const ResourceObserver*> called;
    std::unique_lock<std::mutex> guard(observerLock);
    ++notifyingHere;
    for (;;) {
        auto next = std::find_if(observers.rbegin(), observers.rend(), [&](const ResourceObserver* o) {
            return std::find(called.begin(), called.end(), o) == called.end();
        });
        if (next == observers.rend())
            break;
        const ResourceObserver* const observer = *next;
        called.push_back(observer);
        calling.push_back(observer);
        const auto ended = [&] {
            calling.erase(std::find(calling.begin(), calling.end(), observer));
            NotificationEnded().notify_all();
        };
        guard.unlock();
        try {
            observer->ResourceLoaded(this);
        } catch (...) {
            // An observer that throws ends the notification; its call is no
            // longer under way, which RemoveObserver waits for.
            guard.lock();
            ended();
            --notifyingHere;
            throw;
        }
        guard.lock();
        ended();
    }
    --notifyingHere;
}

void Resource::InternalAddReference()
{
    ResourceStateLock state;
    Hold();
}

bool Resource::InternalReleaseReference()
{
    bool unheld;
    {
        ResourceStateLock state;
        unheld = UnholdIsLast();
    }
    if (unheld)
        DeleteThis();
    return unheld;
}

void Resource::AddReference()
{
    ResourceStateLock state;
    references.fetch_add(1, std::memory_order_relaxed);
}

bool Resource::TakeForLookup()
{
    // Through a redirect a lookup may meet a target that has left its
    // database or is being destroyed; neither is handed out.
    if (gone || !GetOwner())
        return false;
    references.fetch_add(1, std::memory_order_relaxed);
    return true;
}

void Resource::ReleaseMaker()
{
    if (makerReleased)
        return;
    makerReleased = true;
    Unhold();
}

bool Resource::LetGoIfUnheld()
{
    // The count is read after the owner was cleared (the last hold goes
    // only then), which stopped the releases that drop it without the lock:
    // acquired, it takes in what they did before their drops.
    if (gone || internalReferences.load(std::memory_order_relaxed) > 0 || GetReferenceCount() > 0)
        return false;
    gone = true;
    return true;
}

bool Resource::UnholdIsLast()
{
    Unhold();
    return LetGoIfUnheld();
}

void Resource::Cache(bool force)
{
    ResourceStateLock state;
    // A queued resource stays queued, once: forced Ready, it would be queued
    // a second time, and the loader would take the second entry while a lock
    // loads the resource it took out of the queue.
    if (force && GetStatus() != Status::Cached)
        status.store(Status::Ready, std::memory_order_release);
    if (GetStatus() == Status::Ready)
        if (ResourceSystemLink* rs = GetRS())
            rs->QueueLoad(*this);
}

void Resource::AddComplete()
{
    if (ResourceSystemLink* rs = GetRS())
        rs->AddLoadComplete(*this);
}

std::uint32_t Resource::GetSize()
{
    std::uint32_t v = sizeCache.load();
    if (v == kNoSize) {
        v = CalculateSize();
        sizeCache.store(v);
    }
    return v;
}

std::uint32_t Resource::GetDataSize()
{
    std::uint32_t v = dataSizeCache.load();
    if (v == kNoSize) {
        v = CalculateDataSize();
        dataSizeCache.store(v);
    }
    return v;
}

void Resource::AddRedir(const Resource* redirect)
{
    ResourceStateLock state;
    redirections.push_back(redirect);
}

bool Resource::TakeRedirOff(const Resource* redirect)
{
    auto it = std::find(redirections.begin(), redirections.end(), redirect);
    if (it == redirections.end())
        return false;
    redirections.erase(it);
    return true;
}

void Resource::RemoveRedir(const Resource* redirect)
{
    ResourceStateLock state;
    TakeRedirOff(redirect);
}

std::size_t Resource::GetRedirCount() const
{
    ResourceStateLock state;
    return redirections.size();
}

void Resource::RemoveRedirs() { TakeRedirsOut(false); }

void Resource::DropEnteredRedirs() { TakeRedirsOut(true); }

void Resource::TakeRedirsOut(bool enteredOnly)
{
    // Each redirect leaves this list and forgets its target in one step
    // under the state lock, held; whoever takes it off the list drops its
    // database's reference. It leaves its table under that database's lock
    // (which the lookups through it hold) after the state lock is given up.
    for (;;) {
        RedirResource* last = nullptr;
        {
            ResourceStateLock state;
            for (auto it = redirections.rbegin(); it != redirections.rend() && !last; ++it)
                if (!enteredOnly || (*it)->GetOwner()) {
                    last = static_cast<RedirResource*>(const_cast<Resource*>(*it));
                    redirections.erase(std::next(it).base());
                }
            if (!last) {
                if (redirections.empty())
                    redirections.shrink_to_fit();
                return;
            }
            last->Orphan();
            last->Hold();
        }
        last->Discard();
    }
}

RedirResource::RedirResource(std::string name, const ResourceDatabase* owner, const Resource* target)
    : Resource(std::move(name), owner), target(target)
{
    SetRedir(true);
}

RedirResource::~RedirResource()
{
    ResourceStateLock state;
    if (const Resource* t = GetRedirection())
        const_cast<Resource*>(t)->RemoveRedir(this);
}

} // namespace Qor
