// Qor::ResourceInstance, the handle through which an engine program holds a
// resource: it looks the resource up by name, keeps the external reference
// the lookup handed out, remembers the database for locking, and remembers
// whether it has locked the resource, so that Lock and Unlock through the
// handle are idempotent.
//
// Invariants:
// - a handle that holds a resource owns exactly one external reference on
//   it;
// - a handle is locked only while it holds a resource: whatever drops the
//   resource or points the handle at another one (Init, assignment, Reset,
//   destruction) first gives back the lock the handle took, so no lock count
//   is left behind that nobody can return;
// - a copy of a locked handle takes a lock of its own; an assigned handle
//   starts unlocked.
#pragma once

#include "Qor/Mondrel/resources/Resource.h"
#include "Qor/Tarvik/base/QorApi.h"

#include <string>

namespace Qor {

class ResourceDatabase;

class QOR_API ResourceInstance {
public:
    ResourceInstance() = default;
    ResourceInstance(const ResourceInstance& other);
    ~ResourceInstance();
    ResourceInstance& operator=(const ResourceInstance& other);

    // Looks the name up (an empty name empties the handle); the database is
    // kept when a resource was found.
    void Init(const ResourceDatabase* database, const std::string& name);
    void Init(const ResourceDatabase* database, const std::string& name, bool flag);

    Resource::Results Lock();
    void Unlock();
    bool IsAvailable() const;
    void Reset();

    std::string GetName() const;
    Resource* Get() const { return resource; }
    const ResourceDatabase* GetDatabase() const { return database; }
    bool IsLocked() const { return locked; }

    explicit operator bool() const { return resource != nullptr; }
    bool operator!() const { return resource == nullptr; }
    bool operator==(const ResourceInstance& other) const { return resource == other.resource; }
    bool operator!=(const ResourceInstance& other) const { return resource != other.resource; }
    bool operator==(const std::string& name) const { return resource && *resource == name; }
    bool operator!=(const std::string& name) const { return !(*this == name); }

protected:
    void Inc();
    void Dec();

private:
    void Take(const ResourceDatabase* db, const std::string& name, int flags);

    Resource* resource = nullptr;
    const ResourceDatabase* database = nullptr;
    bool locked = false;
};

} // namespace Qor
