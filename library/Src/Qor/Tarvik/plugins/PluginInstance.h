// Qor::PluginInstance, the base of every object that a plug-in factory makes
// (the compressors and ciphers among them). An instance holds a reference on
// the factory that made it, and so on the factory's library: the library
// stays loaded until the last instance made by its types is gone. The
// reference is let go only after the instance's own destructor has run, since
// that destructor may be code of the library. An instance made directly (the
// built-in codecs) has no factory.
#pragma once

#include "Qor/Tarvik/base/QorApi.h"
#include "Qor/Tarvik/memory/ReferenceCount.h"
#include "Qor/Tarvik/random/UId.h"
#include "Qor/Tarvik/text/PString.h"

namespace Qor {

class PluginType;

class QOR_API PluginInstance : public virtual ReferenceCount {
public:
    PluginInstance() = default;
    // A copy holds a reference of its own on the same factory.
    PluginInstance(const PluginInstance& other);
    PluginInstance& operator=(const PluginInstance& other);
    ~PluginInstance() override;

    // Takes a reference on the new factory, then lets go of the old one.
    void Assign(PluginType* factory);
    PluginType* GetFactory() const { return factory; }
    // The factory's id and name; only for an instance with a factory.
    UId GetID() const;
    PString GetName() const;

protected:
    void DeleteThis() const override;

private:
    PluginType* factory = nullptr;
};

} // namespace Qor
