// Registration of plug-in types and the reference counts of groups. Every
// type holds the plug-in system from its construction to its destruction.
#include "Qor/Tarvik/plugins/PluginType.h"

#include "Qor/Tarvik/plugins/PluginRegistry.h"
#include "Qor/Tarvik/threads/SingleLock.h"

namespace Qor {

namespace {

// The group with that id: the registered one, with a reference taken, or
// one made from the entry of "plugins.ini", whose first reference is the
// caller's. Under the system's lock.
PluginGroup* FindParent(PluginSystem& system, const UId& id)
{
    if (PluginType* found = system.TypeById(id)) {
        auto* group = dynamic_cast<PluginGroup*>(found);
        if (group)
            group->AddReference();
        return group;
    }
    const PluginConfig* entry = system.EntryById(id);
    if (!entry || !entry->IsGroup())
        return nullptr;
    return new PluginGroup(entry->GetName(), entry->GetId(), entry->GetParent() ? entry->GetParentId() : UId());
}

} // namespace

PluginType::PluginType(const PString& name, const UId& id, const UId& parentId) : id(id), name(name)
{
    PluginBase::AcquireSystem();
    PluginSystem& system = *PluginBase::System();
    SingleLock hold(&system.lock, true);
    if (parentId) {
        parent = FindParent(system, parentId);
        if (parent)
            parent->AddChild(this);
    }
    // A type made while a library's entry point runs is code of that
    // library: it belongs to it, and goes when it unloads, even where
    // "plugins.ini" names its id under another library record or not at all
    // (then no lookup hands it out).
    const PluginConfig* entry = system.EntryById(id);
    const bool listed = entry && entry->GetLibrary();
    if (entry && entry->IsGroup()) {
        // A group lives by its members' references, not by a library.
    } else if (system.loading) {
        system.loading->AddType(this);
        library = listed ? system.loading : nullptr;
    } else if (listed) {
        library = entry->GetLibrary();
        library->AddType(this);
    }
    system.RegisterType(this);
}

PluginType::~PluginType()
{
    {
        PluginSystem& system = *PluginBase::System();
        SingleLock hold(&system.lock, true);
        if (parent) {
            parent->RemoveChild(this);
            parent->ReleaseReference();
            parent = nullptr;
        }
        system.UnregisterType(this);
        if (library)
            library->RemoveType(this);
    }
    PluginBase::ReleaseSystem();
}

const UId& PluginType::GetParentId() const
{
    return parent->GetId();
}

void PluginType::AddReference()
{
    if (library)
        library->AddReference();
}

void PluginType::ReleaseReference()
{
    if (library)
        library->ReleaseReference();
}

void PluginGroup::AddReference()
{
    SingleLock hold(&PluginBase::System()->lock, true);
    ++count;
}

void PluginGroup::ReleaseReference()
{
    // Deleting the group may let go of the system's last holder; hold it
    // until the lock is given back.
    PluginBase::AcquireSystem();
    {
        SingleLock hold(&PluginBase::System()->lock, true);
        if (--count == 0)
            delete this;
    }
    PluginBase::ReleaseSystem();
}

PluginGroup::~PluginGroup()
{
    children.FreeAll();
}

void PluginGroup::RemoveChild(PluginType* child)
{
    PointerBlockList::Iterator at = children.Find(child), next;
    if (!at.AtEnd())
        children.Remove(next, at);
}

} // namespace Qor
