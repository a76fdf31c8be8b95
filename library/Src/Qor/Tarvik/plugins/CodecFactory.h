// The plug-in forms of the codec factories: look the type up, let it make an
// instance, and let go of the lookup's reference (the instance holds its
// own). Shared by the compressor and the cipher factories, with the making
// of their built-in forms. Every failure gives null, an exception thrown
// by a faulty plug-in or by memory running out included. The calling
// thread's own end is no failure of the plug-in's: a cancel meanwhile is
// held off until the factory returns, and a Thread::End inside the plug-in
// passes on, with the type let go of.
#pragma once

#include "Qor/Tarvik/diagnostics/ExceptionHandler.h"
#include "Qor/Tarvik/plugins/PluginInstance.h"
#include "Qor/Tarvik/plugins/PluginSystem.h"
#include "Qor/Tarvik/plugins/PluginType.h"
#include "Qor/Tarvik/threads/CancellationHold.h"

namespace Qor {

// An instance of Codec made by the type; null when the type is no factory,
// makes nothing, or makes something of another kind (which is released).
template <class Codec>
Codec* CreateFromType(PluginType* type)
{
    auto* factory = dynamic_cast<PluginFactory*>(type);
    PluginInstance* made = factory ? factory->Create() : nullptr;
    if (!made)
        return nullptr;
    // An instance keeps its factory's library loaded, also when the library
    // did not say so itself.
    if (made->GetFactory() != type)
        made->Assign(type);
    Codec* codec = dynamic_cast<Codec*>(made);
    if (!codec)
        made->Release();
    return codec;
}

template <class Codec, class... Key>
Codec* CreateFromPlugin(const Key&... key)
{
    CancellationHold hold;
    PluginType* type = nullptr;
    try {
        if (PluginBase::LookupPluginType(type, key...) != PluginBase::OK || !type)
            return nullptr;
    } catch (...) {
        RethrowThreadEnd();
        return nullptr; // no reference was handed out
    }
    // Let go of on every way out, or the type's library would stay loaded
    // for good.
    struct Release {
        PluginType* type;
        ~Release() { type->ReleaseReference(); }
    } release{type};
    try {
        return CreateFromType<Codec>(type);
    } catch (...) {
        RethrowThreadEnd();
        return nullptr;
    }
}

// A new built-in codec; null when memory runs out.
template <class Made>
Made* CreateBuiltIn() noexcept
{
    try {
        return new Made;
    } catch (...) {
        return nullptr;
    }
}

} // namespace Qor
