// The plug-in forms of the codec factories: look the type up, let it make an
// instance, and let go of the lookup's reference (the instance holds its
// own). Shared by the compressor and the cipher factories, with the making
// of their built-in forms. Every failure gives null, an exception thrown
// by a faulty plug-in or by memory running out included.
#pragma once

#include "Qor/Tarvik/plugins/PluginInstance.h"
#include "Qor/Tarvik/plugins/PluginSystem.h"
#include "Qor/Tarvik/plugins/PluginType.h"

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
Codec* CreateFromPlugin(const Key&... key) noexcept
{
    PluginType* type = nullptr;
    try {
        if (PluginBase::LookupPluginType(type, key...) != PluginBase::OK || !type)
            return nullptr;
    } catch (...) {
        return nullptr; // no reference was handed out
    }
    Codec* codec = nullptr;
    try {
        codec = CreateFromType<Codec>(type);
    } catch (...) {
        // Let out, the exception would skip the release below, and the
        // type's library would stay loaded for good.
    }
    type->ReleaseReference();
    return codec;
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
