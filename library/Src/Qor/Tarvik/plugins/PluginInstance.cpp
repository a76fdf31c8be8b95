// Qor::PluginInstance: the reference an instance holds on its factory.
#include "Qor/Tarvik/plugins/PluginInstance.h"

#include "Qor/Tarvik/plugins/PluginType.h"

namespace Qor {

PluginInstance::PluginInstance(const PluginInstance& other) : ReferenceCount(other)
{
    Assign(other.factory);
}

PluginInstance& PluginInstance::operator=(const PluginInstance& other)
{
    Assign(other.factory);
    return *this;
}

PluginInstance::~PluginInstance() = default;

void PluginInstance::Assign(PluginType* next)
{
    if (next)
        next->AddReference();
    PluginType* old = factory;
    factory = next;
    if (old)
        old->ReleaseReference();
}

UId PluginInstance::GetID() const
{
    return factory ? factory->GetId() : UId();
}

PString PluginInstance::GetName() const
{
    return factory ? factory->GetName() : PString();
}

void PluginInstance::DeleteThis() const
{
    PluginType* held = factory;
    delete this;
    // The factory (and the library whose code the destructor was) goes only
    // now.
    if (held)
        held->ReleaseReference();
}

} // namespace Qor
