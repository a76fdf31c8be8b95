// Base behaviour of resource types, the plug-in resource types with their
// registry, and the plain table of types.
#include "Qor/Mondrel/resources/ResourceType.h"

#include "Qor/Tarvik/plugins/PluginSystem.h"

namespace Qor {

// The base type makes no resources; a type that has files overrides this, and callers treat null
// as "no resource".
Resource* ResourceTypeBase::Create(const std::string&, const ResourceDatabase*) const { return nullptr; }

Resource* ResourceTypeBase::CreateOnTheFly(const std::string&, const ResourceDatabase*) const
{
    return nullptr;
}

const char* const ResourcePluginType::kGroupId = "4C414E80-BBDA-11d4-9AD7-0001025364B8";

ResourcePluginType::ResourcePluginType(const char* extension, const UId& id)
    : PluginType(PString(extension), id, UId(kGroupId)), ResourceTypeBase(extension)
{
}

// The const override forwards to the plug-in reference count. Plug-in types therefore never touch
// the atomic count of ResourceTypeBase.
void ResourcePluginType::AddReference() const { const_cast<ResourcePluginType*>(this)->PluginType::AddReference(); }

void ResourcePluginType::ReleaseReference() const
{
    const_cast<ResourcePluginType*>(this)->PluginType::ReleaseReference();
}

const ResourceTypeBase* ResourceTypePlugins::Acquire(const std::string& extension) const
{
    // An empty extension returns null without asking the plug-in system.
    if (extension.empty())
        return nullptr;
    PluginType* found = nullptr;
    if (PluginBase::LookupPluginType(found, UId(ResourcePluginType::kGroupId), PString(extension.c_str())) !=
            PluginBase::OK ||
        !found)
        return nullptr;
    // Only a resource type makes resources; the reference goes with it.
    if (auto* type = dynamic_cast<const ResourceTypeBase*>(found))
        return type;
    // The plug-in found under this name is not a resource type, so the reference the lookup handed
    // over is given back.
    found->ReleaseReference();
    return nullptr;
}

const ResourceTypePlugins& ResourceTypePlugins::Instance()
{
    // A function-local static is built on the first call, and the language makes that first
    // construction thread-safe.
    static const ResourceTypePlugins instance;
    return instance;
}

void ResourceTypeTable::Register(const std::string& extension, const ResourceTypeBase* type)
{
    std::lock_guard<std::mutex> guard(lock);
    // A repeated extension replaces the earlier entry. No reference is taken, so the caller must
    // keep the type alive until Unregister.
    types[extension] = type;
}

void ResourceTypeTable::Unregister(const std::string& extension)
{
    std::lock_guard<std::mutex> guard(lock);
    // An extension that is not in the table is ignored. Types already acquired keep their own
    // references.
    types.erase(extension);
}

const ResourceTypeBase* ResourceTypeTable::Acquire(const std::string& extension) const
{
    std::lock_guard<std::mutex> guard(lock);
    auto it = types.find(extension);
    if (it == types.end())
        return nullptr;
    // The reference is taken while the lock is held, so an Unregister on another thread cannot run
    // between the find and AddReference.
    it->second->AddReference();
    return it->second;
}

} // namespace Qor
