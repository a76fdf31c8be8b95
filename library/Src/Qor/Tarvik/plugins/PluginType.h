// The registered plug-in types. A type has an id, a name, the library that
// provides it (or none) and the group it belongs to (or none); constructing
// one registers it with the process's plug-in system, destroying it takes it
// out again. A reference on a type is a reference on its library.
//
// A plug-in library constructs its types on the heap in its entry point
// QorGetPlugins; they are destroyed by the kernel, while the library is still
// loaded, when the library unloads. Types are registered by identity and are
// never copied.
//
// A group (Qor::PluginGroup) is a type that other types belong to; it is made
// from "plugins.ini" when its first member registers and deleted when the
// last member goes.
#pragma once

#include "Qor/Tarvik/base/QorApi.h"
#include "Qor/Tarvik/memory/Alloc.h"
#include "Qor/Tarvik/memory/FastDynamicArray.h"
#include "Qor/Tarvik/random/UId.h"
#include "Qor/Tarvik/text/PString.h"

namespace Qor {

class PluginGroup;
class PluginInstance;
class PluginLibrary;

class QOR_API PluginSystemBase {};

class QOR_API PluginType : public PluginSystemBase {
public:
    PluginType(const PString& name, const UId& id, const UId& parentId);
    virtual void AddReference();
    virtual void ReleaseReference();
    virtual ~PluginType();
    PluginType(const PluginType&) = delete;
    PluginType& operator=(const PluginType&) = delete;

    bool operator==(const PString& other) const { return name == other; }
    bool operator==(const PluginType& other) const { return id == other.id; }

    const PString& GetName() const { return name; }
    const UId& GetId() const { return id; }
    PluginGroup* GetParent() const { return parent; }
    // Only for a type with a parent.
    const UId& GetParentId() const;
    PluginLibrary* GetLibrary() const { return library; }
    void SetLibrary(PluginLibrary* to) { library = to; }

    QOR_ALLOCATED_CLASS

private:
    UId id;
    PString name;
    PluginLibrary* library = nullptr;
    PluginGroup* parent = nullptr;
};

// A type that makes objects.
class QOR_API PluginFactory : public PluginType {
public:
    using PluginType::PluginType;
    // A new instance with one reference, or null.
    virtual PluginInstance* Create() = 0;
};

class QOR_API PluginGroup : public PluginType {
public:
    PluginGroup(const PString& name, const UId& id, const UId& parentId) : PluginType(name, id, parentId) {}
    void AddReference() override;
    void ReleaseReference() override;
    ~PluginGroup() override;

    void AddChild(PluginType* child) { children.Add(child); }
    void RemoveChild(PluginType* child);
    const FastDynamicArray<PluginType>& Children() const { return children; }

private:
    long count = 1;
    FastDynamicArray<PluginType> children;
};

} // namespace Qor
