// Qor::ResourceTypeBase, the maker of resources of one kind, and
// Qor::ResourceTypeRegistry, the narrow seam through which databases find
// the type of a name's extension.
//
// A type is registered under the lower-case extension of its resources
// without the dot, and under that extension followed by ".txt" for resources
// read from the text form of their file. Two registries stand behind the
// seam: the plug-in system's group of resource types (ResourceTypePlugins,
// where plug-in libraries register Qor::ResourcePluginType types), and a
// plain table that the caller fills (ResourceTypeTable).
//
// Invariants:
// - every resource that names a type holds one reference on it; the type's
//   count says how many objects still use it, and a plug-in type's
//   references are its library's, so the library stays loaded while
//   resources of its types live;
// - a registry hands out a type with one reference for the caller, who
//   passes it on to the resource made (Resource::AttachType) or gives it
//   back.
#pragma once

#include "Qor/Tarvik/base/QorApi.h"
#include "Qor/Tarvik/plugins/PluginType.h"

#include <atomic>
#include <map>
#include <mutex>
#include <string>

namespace Qor {

class Resource;
class ResourceDatabase;

class QOR_API ResourceTypeBase {
public:
    explicit ResourceTypeBase(std::string name) : name(std::move(name)) {}
    virtual ~ResourceTypeBase() = default;
    ResourceTypeBase(const ResourceTypeBase&) = delete;
    ResourceTypeBase& operator=(const ResourceTypeBase&) = delete;

    const std::string& GetName() const { return name; }

    virtual void AddReference() const { references.fetch_add(1, std::memory_order_relaxed); }
    virtual void ReleaseReference() const { references.fetch_sub(1, std::memory_order_acq_rel); }
    int GetReferenceCount() const { return references.load(std::memory_order_acquire); }

    // A new resource of the type's class with that name and owner; the base
    // makes none.
    virtual Resource* Create(const std::string& name, const ResourceDatabase* database) const;
    // Kept for the slot that nothing calls.
    virtual Resource* Reserved() const { return nullptr; }
    // A resource made without a file, or null.
    virtual Resource* CreateOnTheFly(const std::string& name, const ResourceDatabase* database) const;

protected:
    // Attaches this type to a resource (one reference taken).
    void Init(Resource& resource) const;

private:
    std::string name;
    mutable std::atomic<int> references{0};
};

// A resource type that a plug-in library provides: registered with the
// plug-in system in the group of resource types under its extension, and
// kept, with its library, by the references of its resources.
class QOR_API ResourcePluginType : public PluginType, public ResourceTypeBase {
public:
    // The plug-in group of resource types.
    static const char* const kGroupId;

    ResourcePluginType(const char* extension, const UId& id);

    using ResourceTypeBase::GetName;
    // References on the type are references on its library, through either
    // base.
    using PluginType::AddReference;
    using PluginType::ReleaseReference;
    void AddReference() const override;
    void ReleaseReference() const override;
};

// The seam: extension (lower case, no dot, maybe followed by ".txt") to type.
class QOR_API ResourceTypeRegistry {
public:
    virtual ~ResourceTypeRegistry() = default;
    // The type with one reference for the caller, or null.
    virtual const ResourceTypeBase* Acquire(const std::string& extension) const = 0;
};

// The resource types of the plug-in system, found by name in their group;
// the lookup loads the library that "plugins.ini" names for the type.
class QOR_API ResourceTypePlugins final : public ResourceTypeRegistry {
public:
    const ResourceTypeBase* Acquire(const std::string& extension) const override;
    static const ResourceTypePlugins& Instance();
};

// A plain table of types, locked, that the caller keeps alive while it is
// registered.
class QOR_API ResourceTypeTable final : public ResourceTypeRegistry {
public:
    void Register(const std::string& extension, const ResourceTypeBase* type);
    void Unregister(const std::string& extension);
    const ResourceTypeBase* Acquire(const std::string& extension) const override;

private:
    mutable std::mutex lock;
    std::map<std::string, const ResourceTypeBase*> types;
};

} // namespace Qor
