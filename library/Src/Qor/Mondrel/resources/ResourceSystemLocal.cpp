// The plain resource system: synchronous loading without lock slots, the
// load-complete list, the tallies and the list of databases.
#include "Qor/Mondrel/resources/ResourceSystemLink.h"

#include "Qor/Mondrel/resources/Resource.h"
#include "Qor/Mondrel/resources/ResourceBin.h"
#include "Qor/Mondrel/resources/ResourceDatabase.h"
#include "Qor/Mondrel/resources/ResourceType.h"
#include "Qor/Tarvik/diagnostics/ExceptionHandler.h"

#include <algorithm>
#include <exception>
#include <new>
#include <stdexcept>

namespace Qor {

namespace {

std::uint64_t Known(std::uint32_t size) { return size == Resource::kNoSize ? 0 : size; }

// The type of the extension, with a reference for the caller; a registry
// that throws (a plug-in library that fails to load) has none to give.
const ResourceTypeBase* TypeOf(const ResourceTypeRegistry& types, const std::string& extension)
{
    try {
        return types.Acquire(extension);
    } catch (...) {
        RethrowThreadEnd();
        return nullptr;
    }
}

// What the type's code (`make`) made, taking over the registry's reference
// on the type; the reference goes back when nothing was made or the type's
// Create attached itself already (with a reference of its own), and before
// the thread's own end passes on.
template <class Make> Resource* Adopt(const ResourceTypeBase* type, Make make)
{
    Resource* made;
    try {
        made = MadeByType(make);
    } catch (...) {
        type->ReleaseReference();
        throw;
    }
    if (made && !made->GetType())
        made->AttachType(type);
    else
        type->ReleaseReference();
    return made;
}

} // namespace

ResourceSystemLocal::ResourceSystemLocal(const ResourceTypeRegistry* types, std::unique_ptr<ResourceBin> bin)
    : bin(bin ? std::move(bin) : std::make_unique<ResourceBinInstant>()),
      types(types ? types : &ResourceTypePlugins::Instance())
{
    this->bin->Init(nullptr);
}

ResourceSystemLocal::~ResourceSystemLocal()
{
    Resource::UninstallRS(this);
    // What the load-complete list still holds is let go of with the list.
    std::vector<Resource*> left;
    {
        ResourceStateLock state;
        left.swap(loadComplete);
    }
    for (Resource* r : left)
        r->InternalReleaseReference();
}

void ResourceSystemLocal::Install() { Resource::InitRS(this); }

void ResourceSystemLocal::Update(double seconds)
{
    FinishLoaded(true);
    bin->Update(seconds);
}

namespace {

// What a throw of a plug-in's code says, in classes that do not live in the
// plug-in's library: running out of memory stays so, and the text of any
// other standard exception is kept.
std::exception_ptr CopyOfPluginThrow(const std::exception_ptr& thrown)
{
    try {
        std::rethrow_exception(thrown);
    } catch (const std::bad_alloc&) {
        return std::make_exception_ptr(std::bad_alloc());
    } catch (const std::exception& e) {
        return std::make_exception_ptr(std::runtime_error(e.what()));
    } catch (...) {
        RethrowThreadEnd();
        return std::make_exception_ptr(std::runtime_error("A plug-in resource's OnLoad failed"));
    }
}

} // namespace

void ResourceSystemLocal::FinishLoaded(bool all)
{
    std::vector<Resource*> batch;
    {
        ResourceStateLock state;
        const std::size_t n = loadComplete.size();
        const std::size_t k = all ? n : std::min(n, std::max<std::size_t>(5, n / 4));
        batch.assign(loadComplete.begin(), loadComplete.begin() + std::ptrdiff_t(k));
        loadComplete.erase(loadComplete.begin(), loadComplete.begin() + std::ptrdiff_t(k));
    }
    // The list's references came with the resources and hold them here. A
    // lock that finished one meanwhile has made it Available; one that is
    // finishing it is its worker.
    // An OnLoad that throws reaches the caller once the whole batch is
    // through: the rest of it would keep the list's references for ever.
    // The thread's own end passes at once, and what it leaves of the batch
    // lets go of the list's references on its way.
    struct Rest {
        const std::vector<Resource*>& batch;
        std::size_t next = 0;
        ~Rest()
        {
            for (; next < batch.size(); ++next)
                LetGo(batch[next]);
        }
        static void LetGo(Resource* r)
        {
            bool unheld;
            {
                ResourceStateLock state;
                unheld = r->UnholdIsLast();
            }
            if (unheld)
                r->DeleteThis();
        }
    } rest{batch};
    // A plug-in type's resource keeps that type's library loaded: the type
    // of the one whose throw is kept is held while the throw is, for the
    // exception object may be of a class of that library.
    struct TypeHeld {
        const ResourceTypeBase* type = nullptr;
        ~TypeHeld()
        {
            if (type)
                type->ReleaseReference();
        }
    } thrownType;
    std::exception_ptr thrown;
    for (; rest.next < batch.size(); ++rest.next) {
        Resource* r = batch[rest.next];
        {
            ResourceStateLock state;
            if (r->GetStatus() == Resource::Status::Loaded && !r->BusyElsewhere()) {
                try {
                    r->Finish(state);
                } catch (...) {
                    const bool first = !thrown;
                    KeepFirstThrow(thrown);
                    if (first && thrown) {
                        thrownType.type = dynamic_cast<const ResourcePluginType*>(r->GetType());
                        if (thrownType.type)
                            thrownType.type->AddReference();
                    }
                }
            }
        }
        Rest::LetGo(r);
    }
    if (!thrown)
        return;
    // A plug-in's throw reaches the caller as a copy of the library's own
    // classes, made before its type (and so its library) may go: the
    // original is destroyed first.
    if (thrownType.type) {
        std::exception_ptr own = CopyOfPluginThrow(thrown);
        thrown = nullptr;
        std::rethrow_exception(own);
    }
    std::rethrow_exception(thrown);
}

void ResourceSystemLocal::QueueLoad(Resource&) {}

bool ResourceSystemLocal::PullLoad(Resource& resource, ResourceStateLock&)
{
    if (resource.GetStatus() == Resource::Status::Cached)
        resource.SetStatus(Resource::Status::Locking);
    return false;
}

// Nothing to bound: a resource's loads are serialised by its worker mark
// under the state lock (Resource.h), and without a loader thread the loads
// on callers' threads are all there are.
void ResourceSystemLocal::AcquireResourceLock(const Resource&) {}

void ResourceSystemLocal::ReleaseResourceLock(const Resource&) {}

// The list holds an internal reference on each resource it names, taken as
// the resource goes in and dropped as it leaves (or by whoever takes it off
// to finish it): the loader's own reference, and its external count, may
// both reach zero before the list is processed, and without the list's
// reference the last of them would delete a resource the list still names,
// which finishing it would then take a reference on again and delete twice.
void ResourceSystemLocal::AddLoadComplete(Resource& resource)
{
    ResourceStateLock state;
    if (resource.GetStatus() == Resource::Status::Invalid)
        return;
    if (std::find(loadComplete.begin(), loadComplete.end(), &resource) == loadComplete.end()) {
        resource.Hold();
        loadComplete.push_back(&resource);
    }
}

void ResourceSystemLocal::TakeOffLoadComplete(Resource& resource)
{
    ResourceStateLock state;
    auto it = std::find(loadComplete.begin(), loadComplete.end(), &resource);
    if (it == loadComplete.end())
        return;
    loadComplete.erase(it);
    resource.Unhold();
}

void ResourceSystemLocal::RemoveLoadComplete(Resource& resource)
{
    bool unheld;
    {
        ResourceStateLock state;
        TakeOffLoadComplete(resource);
        unheld = resource.LetGoIfUnheld();
    }
    if (unheld)
        resource.DeleteThis();
}

std::size_t ResourceSystemLocal::LoadCompleteCount() const
{
    ResourceStateLock state;
    return loadComplete.size();
}

void ResourceSystemLocal::CountResource(Resource& resource)
{
    std::uint64_t bytes = Known(resource.GetSize());
    resource.countedResourceBytes.store(bytes);
    resource.countedInSystem.store(true);
    resourceCount.fetch_add(1);
    resourceBytes.fetch_add(bytes);
}

void ResourceSystemLocal::UncountResource(Resource& resource)
{
    if (!resource.countedInSystem.exchange(false))
        return;
    resourceCount.fetch_sub(1);
    resourceBytes.fetch_sub(resource.countedResourceBytes.exchange(0));
}

void ResourceSystemLocal::CountLoaded(Resource& resource)
{
    std::uint64_t bytes = Known(resource.GetDataSize());
    resource.countedLoadedBytes.store(bytes);
    resource.MarkCounted(true);
    loadedBytes.fetch_add(bytes);
}

void ResourceSystemLocal::UncountLoaded(Resource& resource)
{
    if (!resource.IsCounted())
        return;
    resource.MarkCounted(false);
    loadedBytes.fetch_sub(resource.countedLoadedBytes.exchange(0));
}

void ResourceSystemLocal::CountBinned(Resource& resource)
{
    if (resource.countedInBin.exchange(true))
        return;
    std::uint64_t bytes = Known(resource.GetSize()) + Known(resource.GetDataSize());
    resource.countedBinnedBytes.store(bytes);
    binnedCount.fetch_add(1);
    binnedBytes.fetch_add(bytes);
}

void ResourceSystemLocal::UncountBinned(Resource& resource)
{
    if (!resource.countedInBin.exchange(false))
        return;
    binnedCount.fetch_sub(1);
    binnedBytes.fetch_sub(resource.countedBinnedBytes.exchange(0));
}

Resource* ResourceSystemLocal::CreateResource(const std::string& extension, const std::string& name,
                                              const ResourceDatabase* database)
{
    const ResourceTypeBase* type = TypeOf(*types, extension);
    return type ? Adopt(type, [&] { return type->Create(name, database); }) : nullptr;
}

Resource* ResourceSystemLocal::CreateOnTheFly(const std::string& extension, const std::string& name,
                                              const ResourceDatabase* database)
{
    for (const std::string& key : {extension, extension + ".txt"}) {
        const ResourceTypeBase* type = TypeOf(*types, key);
        if (!type)
            continue;
        if (Resource* made = Adopt(type, [&] { return type->CreateOnTheFly(name, database); }))
            return made;
    }
    return nullptr;
}

ResourceDatabase* ResourceSystemLocal::FindDatabase(const std::string& name)
{
    std::lock_guard<std::recursive_mutex> guard(databasesLock);
    for (ResourceDatabase* db : databases)
        if (*db == name)
            return db;
    return nullptr;
}

const ResourceDatabase* ResourceSystemLocal::PinDatabase(const std::string& name)
{
    std::lock_guard<std::recursive_mutex> guard(databasesLock);
    ResourceStateLock state;
    for (ResourceDatabase* db : databases)
        if (*db == name)
            return db->PinAlive() ? db : nullptr;
    return nullptr;
}

bool ResourceSystemLocal::PinDatabase(const ResourceDatabase* database)
{
    std::lock_guard<std::recursive_mutex> guard(databasesLock);
    ResourceStateLock state;
    return std::find(databases.begin(), databases.end(), database) != databases.end() && database->PinAlive();
}

void ResourceSystemLocal::AddDatabase(ResourceDatabase* database)
{
    std::lock_guard<std::recursive_mutex> guard(databasesLock);
    databases.push_back(database);
}

void ResourceSystemLocal::RemoveDatabase(ResourceDatabase* database,
                                         const std::vector<ResourceDatabase*>& formerChildren)
{
    // A former child is reached only while it stands in the list, which
    // keeps it alive; one made under another system keeps its redirects,
    // which name resources, not the database. The redirects are let go of
    // once the list's lock is given up.
    std::vector<Resource*> left;
    {
        std::lock_guard<std::recursive_mutex> guard(databasesLock);
        for (auto it = databases.rbegin(); it != databases.rend(); ++it)
            if (*it != database &&
                std::find(formerChildren.begin(), formerChildren.end(), *it) != formerChildren.end())
                (*it)->TakeOutRedirectsInto(database, left);
        databases.erase(std::remove(databases.begin(), databases.end(), database), databases.end());
    }
    ResourceDatabase::LetGo(left);
}

} // namespace Qor
