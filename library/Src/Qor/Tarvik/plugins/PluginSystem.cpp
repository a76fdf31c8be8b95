// The lookups of plug-in types, the loading and unloading of plug-in
// libraries, the entries of "plugins.ini" and the collections of a group.
// Every lookup holds the plug-in system and its lock from start to end; a
// library is loaded under the lock, so the types its entry point constructs
// register on this thread.
#include "Qor/Tarvik/plugins/PluginSystem.h"

#include "Qor/Tarvik/diagnostics/ExceptionHandler.h"
#include "Qor/Tarvik/plugins/DynamicLibrary.h"
#include "Qor/Tarvik/plugins/PluginRegistry.h"
#include "Qor/Tarvik/text/PlainFileName.h"
#include "Qor/Tarvik/threads/SingleLock.h"
#include "host/Text.h"

namespace Qor {

const ResultTable PluginBase::results[] = {
    {"RES_PLUGINIDNOTFOUND", "Plugin id not found"},
    {"RES_PLUGINGROUPIDNOTFOUND", "Plugin group id not found"},
    {"RES_PLUGINNAMENOTFOUND", "Plugin name not found"},
    {"RES_PLUGINLIBRARYNOTFOUND", "Plugin has no library associated or library was not found"},
    {nullptr, nullptr},
};

const ResultTable PluginLibrary::results[] = {
    {"RES_LIBRARYNOTFOUND", "Plugin library not found"},
    {"RES_ENTRYPOINTNOTFOUND", "Plugin library has no entry point"},
    {"RES_NOTSUPPORTED", "Dynamic loading not supported"},
    {nullptr, nullptr},
};

namespace {

// Holds the system and its lock for one lookup.
class Held {
public:
    Held() : system((PluginBase::AcquireSystem(), *PluginBase::System())), lock(&system.lock, true) {}
    ~Held()
    {
        lock.Unlock();
        PluginBase::ReleaseSystem();
    }
    PluginSystem& system;

private:
    SingleLock lock;
};

// Runs a library's entry point under the fatal-error handler of its own, so
// that a fault or an exception in it is reported and abandons only the entry
// point, inside this frame: the lookup that loads the library goes on and
// lets go of the system's lock as usual. False when the entry point did not
// return. While the handler runs nothing more, the entry point is called
// plainly.
bool RunEntryPoint(void* entry)
{
    if (ExceptionHandler::IsIgnoring()) {
        reinterpret_cast<void (*)()>(entry)();
        return true;
    }
    return ExceptionHandler::Main(
               [](void* function) {
                   reinterpret_cast<void (*)()>(function)();
                   return 1;
               },
               entry)
           == 1;
}

UId Remapped(const PluginSystem& system, const UId& id)
{
    const PluginSystem::Remap* remap = system.FindRemap(id);
    return remap ? remap->to : id;
}

PluginBase::Result HandOut(PluginType* type, PluginType*& out)
{
    if (!type->GetLibrary())
        return PluginBase::RES_PLUGINLIBRARYNOTFOUND;
    type->AddReference();
    out = type;
    return PluginBase::OK;
}

PluginBase::Result ById(PluginSystem& system, PluginType*& out, const UId& asked)
{
    const UId id = Remapped(system, asked);
    if (PluginType* type = system.TypeById(id))
        return HandOut(type, out);
    PluginConfig* entry = system.EntryById(id);
    PluginLibrary* library = entry ? entry->GetLibrary() : nullptr;
    if (library && !entry->IsMissing() && !library->HasFailed() && !library->IsLoaded()
        && library->Load() == PluginLibrary::OK) {
        if (PluginType* type = system.TypeById(id))
            return HandOut(type, out);
        entry->SetMissing();
        library->Unload();
    }
    return PluginBase::RES_PLUGINIDNOTFOUND;
}

bool GroupChainHolds(const PluginType* type, const UId& groupId)
{
    for (const PluginGroup* group = type->GetParent(); group; group = group->GetParent())
        if (group->GetId() == groupId)
            return true;
    return false;
}

bool GroupChainHolds(const PluginConfig* entry, const UId& groupId)
{
    for (const PluginConfig* group = entry->GetParent(); group; group = group->GetParent())
        if (group->GetId() == groupId)
            return true;
    return false;
}

// Steps 1 and 2 of the lookup by group and name: a registered type.
PluginBase::Result NamedType(PluginSystem& system, PluginType*& out, const UId& groupId, const PString& name)
{
    PluginType* type = system.typesByName.Find(NameKey(name), [&](PluginType* candidate) {
        return candidate->GetName() == name && GroupChainHolds(candidate, groupId);
    });
    if (!type)
        return PluginBase::RES_PLUGINNAMENOTFOUND;
    if (system.FindRemap(type->GetId())) {
        PluginType* other = nullptr;
        if (ById(system, other, type->GetId()) == PluginBase::OK) {
            out = other;
            return PluginBase::OK;
        }
    }
    return HandOut(type, out);
}

} // namespace

PluginLibrary::PluginLibrary(const PString& name) : name(name) {}

PluginLibrary::~PluginLibrary()
{
    types.FreeAll();
    delete module;
}

PString PluginLibrary::FileName(const char* name)
{
    const char* dot = name ? std::strrchr(name, '.') : nullptr;
    if (dot && host::asciiEqualNoCase(dot, ".exe"))
        return PString(name);
    if (dot && (host::asciiEqualNoCase(dot, ".dll") || host::asciiEqualNoCase(dot, ".so")))
        return PString(name, unsigned(dot - name)) + ".so";
    return PString(name ? name : "") + ".so";
}

bool PluginLibrary::IsLoaded() const
{
    return module != nullptr;
}

PluginLibrary::Code PluginLibrary::Load()
{
    if (failed)
        return RES_LIBRARYNOTFOUND;
    const PString file = FileName(name.Text());
    if (!IsPlainFileName(name.Text()) || !IsPlainFileName(file.Text())) {
        failed = true;
        return RES_LIBRARYNOTFOUND;
    }
    auto* opened = new DynamicLibrary;
    bool found = false;
    for (const std::string& folder : PluginSystem::CodeFolders())
        if ((found = opened->Open(folder.c_str(), file.Text())))
            break;
    if (!found) {
        delete opened;
        failed = true;
        return RES_LIBRARYNOTFOUND;
    }
    void* entry = nullptr;
    if (!opened->Import(&entry, "QorGetPlugins")) {
        delete opened;
        failed = true;
        return RES_ENTRYPOINTNOTFOUND;
    }
    module = opened;
    PluginSystem& system = *PluginBase::System();
    PluginLibrary* outer = system.loading;
    system.loading = this;
    bool ran = false;
    try {
        ran = RunEntryPoint(entry);
    } catch (...) {
        // The thread's own end (the kernel's or the runtime's) goes on with
        // the library gone as one whose entry point failed: the types made
        // from here on are no code of it. Any other throw (once the handler
        // ignores) is the library's own, its destructor the library's code:
        // it is destroyed as the catch is left, and the library goes after,
        // as one whose entry point failed.
        try {
            RethrowThreadEnd();
        } catch (...) {
            system.loading = outer;
            Unload();
            failed = true;
            throw;
        }
    }
    system.loading = outer;
    if (!ran) {
        // A library whose entry point faults or throws cannot be used: the
        // types it registered so far go with it, and it is not tried again.
        Unload();
        failed = true;
        return RES_ENTRYPOINTNOTFOUND;
    }
    return OK;
}

void PluginLibrary::Unload()
{
    DynamicLibrary* held = module;
    module = nullptr;
    // The types' destructors are code of the library: destroy them first.
    while (!types.IsEmpty()) {
        PointerBlockList::Iterator first = types.Begin(), next;
        PluginType* type = FastDynamicArray<PluginType>::At(first);
        types.Remove(next, first);
        type->SetLibrary(nullptr);
        delete type;
    }
    delete held;
}

void PluginLibrary::AddReference()
{
    SingleLock hold(&PluginBase::System()->lock, true);
    ++count;
}

void PluginLibrary::ReleaseReference()
{
    // Unloading destroys types, which may be the system's last holders.
    PluginBase::AcquireSystem();
    {
        SingleLock hold(&PluginBase::System()->lock, true);
        if (count > 0 && --count == 0 && module)
            Unload();
    }
    PluginBase::ReleaseSystem();
}

void PluginLibrary::RemoveType(PluginType* type)
{
    PointerBlockList::Iterator at = types.Find(type), next;
    if (!at.AtEnd())
        types.Remove(next, at);
}

PluginConfig::PluginConfig(const PString& name, const UId& id, PluginConfig* parent, PluginLibrary* library,
                           bool group)
    : name(name), id(id), parent(parent), library(library), group(group)
{
}

void PluginConfig::Enumerate(FastDynamicArray<PluginConfig>& out) const
{
    for (PluginConfig* child : children) {
        if (child->IsGroup())
            child->Enumerate(out);
        else
            out.Add(child);
    }
}

PluginBase::Result PluginBase::LookupPluginType(PluginType*& out, const UId& id)
{
    Held held;
    return ById(held.system, out, id);
}

PluginBase::Result PluginBase::LookupPluginType(PluginType*& out, const UId& asked, const PString& name)
{
    Held held;
    PluginSystem& system = held.system;
    const UId groupId = Remapped(system, asked);
    Result result = NamedType(system, out, groupId, name);
    if (result != RES_PLUGINNAMENOTFOUND)
        return result;
    PluginConfig* entry = system.entriesByName.Find(NameKey(name), [&](PluginConfig* candidate) {
        return candidate->GetName() == name && GroupChainHolds(candidate, groupId);
    });
    if (!entry)
        return RES_PLUGINNAMENOTFOUND;
    PluginLibrary* library = entry->GetLibrary();
    if (!library || library->HasFailed() || library->IsLoaded())
        return RES_PLUGINNAMENOTFOUND;
    if (library->Load() != PluginLibrary::OK)
        return RES_PLUGINLIBRARYNOTFOUND;
    result = NamedType(system, out, groupId, name);
    if (result != OK && library->RefCount() == 0)
        library->Unload();
    return result;
}

PluginBase::Result PluginBase::LookupPluginType(FastDynamicArray<PluginConfig>& out, const UId& groupId)
{
    PluginSystem* system = System();
    PluginConfig* group = system ? system->EntryById(groupId) : nullptr;
    if (!group)
        return RES_PLUGINGROUPIDNOTFOUND;
    group->Enumerate(out);
    return OK;
}

PluginBase::Result PluginBase::LookupPluginType(FastDynamicArray<PluginConfig>& out, const UId& groupId,
                                                const PString& name)
{
    FastDynamicArray<PluginConfig> all;
    const Result result = LookupPluginType(all, groupId);
    if (result != OK)
        return result;
    for (PluginConfig* entry : all)
        if (entry->GetName() == name || (entry->GetParent() && entry->GetParent()->GetName() == name))
            out.Add(entry);
    all.FreeAll();
    return OK;
}

bool PluginBase::IsRemapped(const UId& id)
{
    Held held;
    return held.system.FindRemap(id) != nullptr;
}

UId PluginBase::GetRemap(const UId& id)
{
    Held held;
    return Remapped(held.system, id);
}

PluginCollection::PluginCollection(const UId& groupId)
{
    PluginBase::AcquireSystem();
    PluginBase::LookupPluginType(*this, groupId);
}

PluginCollection::PluginCollection(const UId& groupId, const PString& name)
{
    PluginBase::AcquireSystem();
    PluginBase::LookupPluginType(*this, groupId, name);
}

PluginCollection::PluginCollection(const PluginCollection& other) : FastDynamicArray<PluginConfig>(other)
{
    PluginBase::AcquireSystem();
}

PluginCollection::~PluginCollection()
{
    FreeAll();
    PluginBase::ReleaseSystem();
}

} // namespace Qor
