// Qor::ResourceTypeBase, the maker of resources of one kind, and
// Qor::ResourceTypeRegistry, the narrow seam through which databases find
// the type of a name's extension.
//
// A type is registered under the lower-case extension of its resources
// without the dot, and under that extension followed by ".txt" for resources
// read from the text form of their file. The registry is an interface so that
// the plug-in system's group of resource types can stand behind it later;
// until then ResourceTypeTable (a plain table) backs it.
//
// Invariants:
// - every resource that names a type holds one reference on it; the type's
//   count says how many objects still use it;
// - a registry hands out types without a reference: the resource that is
//   made takes its own (Resource::SetType / AttachType).
#pragma once

#include "DapplexExport.h"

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

// The seam: extension (lower case, no dot, maybe followed by ".txt") to type.
class QOR_API ResourceTypeRegistry {
public:
    virtual ~ResourceTypeRegistry() = default;
    virtual const ResourceTypeBase* Find(const std::string& extension) const = 0;
};

// A plain table of types, locked, that the caller keeps alive while it is
// registered.
class QOR_API ResourceTypeTable final : public ResourceTypeRegistry {
public:
    void Register(const std::string& extension, const ResourceTypeBase* type);
    void Unregister(const std::string& extension);
    const ResourceTypeBase* Find(const std::string& extension) const override;

private:
    mutable std::mutex lock;
    std::map<std::string, const ResourceTypeBase*> types;
};

} // namespace Qor
