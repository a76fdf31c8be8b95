// Base behaviour of resource types and the plain table of types.
#include "Qor/Mondrel/ResourceType.h"

#include "Qor/Mondrel/Resource.h"

namespace Qor {

// The base knows no class of its own, so it makes nothing and callers get null.
Resource* ResourceTypeBase::Create(const std::string&, const ResourceDatabase*) const { return nullptr; }

Resource* ResourceTypeBase::CreateOnTheFly(const std::string&, const ResourceDatabase*) const
{
    return nullptr;
}

void ResourceTypeBase::Init(Resource& resource) const { resource.SetType(this); }

void ResourceTypeTable::Register(const std::string& extension, const ResourceTypeBase* type)
{
    std::lock_guard<std::mutex> guard(lock);
    // Registering an extension again replaces the earlier type; the table keeps only the pointer
    // and takes no reference on it.
    types[extension] = type;
}

void ResourceTypeTable::Unregister(const std::string& extension)
{
    std::lock_guard<std::mutex> guard(lock);
    types.erase(extension);
}

const ResourceTypeBase* ResourceTypeTable::Find(const std::string& extension) const
{
    std::lock_guard<std::mutex> guard(lock);
    auto it = types.find(extension);
    // An extension with no entry gives null, so a caller checks the result before calling Create.
    return it == types.end() ? nullptr : it->second;
}

} // namespace Qor
