// The plug-in system: the one registry of the process, of the registered
// types, the entries of "plugins.ini" (groups, plug-ins and the libraries
// that provide them) and the remaps of ids. It is made when something first
// holds it (a type, a lookup, a collection), reading "plugins.ini" then, and
// deleted when the last holder lets go.
//
// Code is loaded only from where the program put it: "plugins.ini" is read
// from the folder of the module that holds the kernel and from the program's
// folder, never from the working folder; a library named there must be a
// plain file name and is opened by absolute path from one of those folders.
//
// Thread safety: making and deleting the system take a lock of their own;
// every table, every reference count of a library or group, and the loading
// and unloading of libraries run under the system's re-entrant lock
// "PluginSystemAccess", so a library's entry point registers its types on the
// loading thread. The list lookups of a collection read the tables without
// the lock and expect that no library loads meanwhile.
#pragma once

#include "Qor/Tarvik/base/QorApi.h"
#include "Qor/Tarvik/base/ResultClass.h"
#include "Qor/Tarvik/memory/FastDynamicArray.h"
#include "Qor/Tarvik/random/UId.h"
#include "Qor/Tarvik/text/PString.h"

#include <cstdint>

namespace Qor {

class PluginType;
class PluginSystem;
class DynamicLibrary;

// One plug-in library named in "plugins.ini".
class QOR_API PluginLibrary {
public:
    enum Code : std::uint32_t { OK = 0, RES_LIBRARYNOTFOUND, RES_ENTRYPOINTNOTFOUND, RES_NOTSUPPORTED };
    static const ResultTable results[];

    explicit PluginLibrary(const PString& name);
    virtual ~PluginLibrary();
    PluginLibrary(const PluginLibrary&) = delete;
    PluginLibrary& operator=(const PluginLibrary&) = delete;

    // Loads the library and runs its entry point; a library that failed
    // once is not tried again. An entry point that faults or throws is
    // reported (not once the handler ignores), and the library is unloaded
    // and marked failed (code 2), after what it threw is destroyed. The
    // thread's own end inside it passes on, the library unloaded and failed.
    Code Load();
    // Destroys the types it registered, then frees the module.
    virtual void Unload();

    // The count is kept under the system's lock; the last release unloads.
    void AddReference();
    void ReleaseReference();

    const PString& GetName() const { return name; }
    bool IsLoaded() const;
    bool HasFailed() const { return failed; }
    long RefCount() const { return count; }
    void AddType(PluginType* type) { types.Add(type); }
    void RemoveType(PluginType* type);

    // The file that Load opens for a name of "plugins.ini": an extension
    // "dll" or "so" is replaced by ".so", any other name gets ".so" added,
    // except a name with the extension "exe", which is taken as it stands.
    static PString FileName(const char* name);

    QOR_ALLOCATED_CLASS

private:
    PString name;
    long count = 0;
    FastDynamicArray<PluginType> types;
    DynamicLibrary* module = nullptr;
    bool failed = false;
};

// One "PluginGroup" or "Plugin" item of "plugins.ini".
class QOR_API PluginConfig {
public:
    PluginConfig(const PString& name, const UId& id, PluginConfig* parent, PluginLibrary* library, bool group);
    PluginConfig(const PluginConfig&) = default;
    PluginConfig& operator=(const PluginConfig&) = default;

    const PString& GetName() const { return name; }
    const UId& GetId() const { return id; }
    PluginConfig* GetParent() const { return parent; }
    const UId& GetParentId() const { return parent->id; }
    PluginLibrary* GetLibrary() const { return library; }
    bool HasChildren() const { return !children.IsEmpty(); }
    bool IsGroup() const { return group; }
    bool IsMissing() const { return missing; }
    void SetMissing() { missing = true; }
    void Add(PluginConfig* child) { children.Add(child); }
    bool operator==(const UId& other) const { return id == other; }
    // Appends every non-group entry below this one, depth first.
    void Enumerate(FastDynamicArray<PluginConfig>& out) const;

    QOR_ALLOCATED_CLASS

private:
    PString name;
    UId id;
    PluginConfig* parent = nullptr;
    PluginLibrary* library = nullptr;
    FastDynamicArray<PluginConfig> children;
    bool group = false;
    bool missing = false;
};

// The lookups of plug-in types.
class QOR_API PluginBase {
public:
    enum Code : std::uint32_t {
        OK = 0,
        RES_PLUGINIDNOTFOUND,
        RES_PLUGINGROUPIDNOTFOUND,
        RES_PLUGINNAMENOTFOUND,
        RES_PLUGINLIBRARYNOTFOUND,
    };
    static const ResultTable results[];
    using Result = ResultClass<PluginBase, Code>;

    // On success `out` holds a reference, given back with ReleaseReference.
    static Result LookupPluginType(PluginType*& out, const UId& id);
    // The type of that name in the group or in a group below it.
    static Result LookupPluginType(PluginType*& out, const UId& groupId, const PString& name);
    // The caller holds the system (as a collection does).
    static Result LookupPluginType(FastDynamicArray<PluginConfig>& out, const UId& groupId);
    static Result LookupPluginType(FastDynamicArray<PluginConfig>& out, const UId& groupId, const PString& name);

    static bool IsRemapped(const UId& id);
    // One step: the id it is remapped to, or the id itself.
    static UId GetRemap(const UId& id);

    // The system's own holders: types and collections.
    static void AcquireSystem();
    static void ReleaseSystem();
    // The live system, or null; for the system's own classes.
    static PluginSystem* System();
};

// The entries of a group, filled when made; it holds the system while it
// lives, so its entries stay valid.
class QOR_API PluginCollection : public FastDynamicArray<PluginConfig> {
public:
    explicit PluginCollection(const UId& groupId);
    PluginCollection(const UId& groupId, const PString& name);
    PluginCollection(const PluginCollection& other);
    PluginCollection& operator=(const PluginCollection& other) = default;
    ~PluginCollection();
};

} // namespace Qor
