// The resource object: counts, status machine, locking and loading,
// observers, redirections and the size caches.
#include "Qor/Mondrel/resources/Resource.h"

#include "Qor/Mondrel/resources/ResourceDatabase.h"

#include "Qor/Mondrel/resources/ResourceSystemLink.h"
#include "Qor/Mondrel/resources/ResourceType.h"

#include <algorithm>
#include <chrono>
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
    : owner(owner), status(owner ? Status::None : Status::Ready), templated(name.find('<') != std::string::npos),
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

Resource::Results Resource::Lock(const ResourceDatabase* database)
{
    Touch();
    ResourceSystemLink* rs = GetRS();
    Status s = GetStatus();
    if ((s == Status::Cached || s == Status::Loading) && rs)
        rs->PullLoad(*this);
    if (GetStatus() == Status::Available) {
        if (hitCount.fetch_add(1) == 0)
            totalHits.fetch_add(1);
        lockCount.fetch_add(1);
        return RES_OK;
    }
    SlotGuard slot(rs, *this);
    // Queued or picked up by the loader since the first look: take it back
    // or wait for that load. A Ready resource is claimed (Locking) so that
    // nothing queues it while it loads here.
    s = GetStatus();
    if ((s == Status::Cached || s == Status::Loading) && rs)
        rs->PullLoad(*this);
    if (GetStatus() == Status::Ready && !ExchangeStatus(Status::Ready, Status::Locking) && rs)
        rs->PullLoad(*this);
    if (GetStatus() == Status::Loaded) {
        if (rs)
            rs->RemoveLoadComplete(*this);
        if (GetStatus() == Status::Loaded)
            OnLoad();
    }
    s = GetStatus();
    if (s == Status::Available) {
        if (hitCount.fetch_add(1) == 0)
            totalHits.fetch_add(1);
    } else if (s == Status::Invalid) {
        return RES_INVALID;
    } else {
        loadCount.fetch_add(1);
        totalMisses.fetch_add(1);
        std::string text = loadName;
        if (!TemplateLoad(database, text)) {
            SetStatus(Status::Invalid);
            return RES_FAILED_TO_LOAD;
        }
        SetStatus(Status::Loaded);
        totalLoaded.fetch_add(1);
        OnLoad();
    }
    lockCount.fetch_add(1);
    return RES_OK;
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

void Resource::PreLoad()
{
    std::string text = loadName;
    if (TemplateLoad(nullptr, text)) {
        SetStatus(Status::Loaded);
        totalLoaded.fetch_add(1);
    } else {
        SetStatus(Status::Invalid);
    }
}

void Resource::AddObserver(const ResourceObserver* observer)
{
    std::lock_guard<std::mutex> guard(listLock);
    observers.push_back(observer);
}

void Resource::RemoveObserver(const ResourceObserver* observer)
{
    std::lock_guard<std::mutex> guard(listLock);
    auto it = std::find(observers.begin(), observers.end(), observer);
    if (it != observers.end())
        observers.erase(it);
}

Resource* Resource::CreateInstance(const std::string& instanceName) const
{
    if (!type)
        return nullptr;
    Resource* made = type->Create(instanceName, GetOwner());
    if (!made)
        return nullptr;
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
    if (!IsCounted()) {
        if (ResourceSystemLink* rs = GetRS())
            rs->CountLoaded(*this);
        else
            MarkCounted(true);
    }
    if (GetStatus() == Status::Loaded) {
        if (GetReferenceCount() > 0)
            SetStatus(Status::Available);
        else
            Inactive();
    }
}

void Resource::OnLoadNotify()
{
    std::vector<const ResourceObserver*> copy;
    {
        std::lock_guard<std::mutex> guard(listLock);
        copy = observers;
    }
    for (auto it = copy.rbegin(); it != copy.rend(); ++it)
        (*it)->ResourceLoaded(this);
}

bool Resource::InternalReleaseReference()
{
    if (internalReferences.fetch_sub(1, std::memory_order_acq_rel) != 1)
        return false;
    DeleteThis();
    return true;
}

void Resource::Cache(bool force)
{
    if (force)
        SetStatus(Status::Ready);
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
    std::lock_guard<std::mutex> guard(listLock);
    redirections.push_back(redirect);
}

void Resource::RemoveRedir(const Resource* redirect)
{
    std::lock_guard<std::mutex> guard(listLock);
    auto it = std::find(redirections.begin(), redirections.end(), redirect);
    if (it != redirections.end())
        redirections.erase(it);
}

std::size_t Resource::GetRedirCount() const
{
    std::lock_guard<std::mutex> guard(listLock);
    return redirections.size();
}

void Resource::RemoveRedirs() { TakeRedirsOut(false); }

void Resource::DropEnteredRedirs() { TakeRedirsOut(true); }

void Resource::TakeRedirsOut(bool enteredOnly)
{
    for (;;) {
        RedirResource* last = nullptr;
        {
            // Taken off the list and held in one step: two walks over the
            // same list (a removal's and a last release's) never take the
            // same redirect, and its database's teardown cannot free it
            // under this walk. The list is let go of only under the same
            // lock that found it empty: a redirect entered meanwhile by a
            // lookup on another thread stays on it.
            std::lock_guard<std::mutex> guard(listLock);
            for (auto it = redirections.rbegin(); it != redirections.rend(); ++it)
                if (!enteredOnly || (*it)->GetOwner()) {
                    last = static_cast<RedirResource*>(const_cast<Resource*>(*it));
                    redirections.erase(std::next(it).base());
                    break;
                }
            if (!last) {
                if (redirections.empty())
                    redirections.shrink_to_fit();
                break;
            }
            last->InternalAddReference();
        }
        // Out of its database's table and without its target under that
        // database's lock, which lookups through it hold: forgetting the
        // target without that lock would let a lookup follow the redirect
        // and take a reference on this resource while it is deleted.
        if (const ResourceDatabase* db = last->GetOwner())
            db->DropRedirect(*last);
        else
            last->Orphan();
        // Its table's reference, unless its database's teardown took it.
        if (last->ClaimDeletion())
            last->InternalReleaseReference();
        last->InternalReleaseReference();
    }
}

RedirResource::RedirResource(std::string name, const ResourceDatabase* owner, const Resource* target)
    : Resource(std::move(name), owner), target(target)
{
    SetRedir(true);
}

RedirResource::~RedirResource()
{
    if (const Resource* t = GetRedirection())
        const_cast<Resource*>(t)->RemoveRedir(this);
}

} // namespace Qor
