// The interface of the library's symmetric ciphers. A cipher works in place
// on whole buffers; its key is set by SetKey, which may be called again at any
// time. Operations answer result codes from `results` (0: success) and never
// throw.
//
// Ciphers are reference counted: an instance starts with one reference, its
// creator's, and deletes itself when the last one is released. An instance
// is not locked: one thread at a time keys or uses it.
//
// CreateInstance without arguments makes the built-in cipher, keyed with its
// default key; the forms by id and by name make one through a plug-in type
// (see PluginSystem.h), whose library stays loaded while the instance lives.
#pragma once

#include "Qor/Tarvik/base/QorApi.h"
#include "Qor/Tarvik/base/ResultClass.h"
#include "Qor/Tarvik/memory/ReferenceCount.h"
#include "Qor/Tarvik/plugins/PluginInstance.h"
#include "Qor/Tarvik/random/UId.h"

#include <cstdint>

namespace Qor {

class QOR_API Encrypt : public PluginInstance {
public:
    enum Code : std::uint32_t {
        OK = 0,
        UNKNOWN,
        INVALID_PARAMETERS,
        KEY_TOO_SHORT,
        KEY_TOO_LONG,
        BUFFER_TOO_SMALL,
        BUFFER_TOO_LARGE,
    };
    static const ResultTable results[];
    using Result = ResultClass<Encrypt, Code>;

    // The limits of a cipher, in bytes.
    struct Info {
        std::uint32_t minKeyLength;
        std::uint32_t maxKeyLength;
        std::uint32_t blockSize;
        std::uint32_t largestBuffer;
        std::uint32_t defaultKeyLength;
    };

    Encrypt() = default;
    ~Encrypt() override;
    Encrypt(const Encrypt&) = delete;
    Encrypt& operator=(const Encrypt&) = delete;

    // A new built-in cipher with one reference, keyed with the default key;
    // null when memory runs out.
    static Encrypt* CreateInstance();
    // Made by the plug-in type with that id (remaps applied), or by the type
    // of that name in the cipher group or a group below it; null when there
    // is none, it makes nothing, or its making throws. No exception comes
    // out.
    static Encrypt* CreateInstance(const UId& id);
    static Encrypt* CreateInstance(const PString& name);

    // The id of the cipher group.
    static const UId uid;
    // The same, usable before the library's statics are built.
    static const UId& GroupId();

    virtual Result GetInfo(Info& info) = 0;
    // A failed call leaves the key in force unchanged.
    virtual Result SetKey(const void* key, unsigned length) = 0;
    // The size rounded up to whole blocks.
    virtual unsigned RoundSize(unsigned size) = 0;
    virtual Result EncryptBuffer(void* buffer, unsigned size) = 0;
    virtual Result DecryptBuffer(void* buffer, unsigned size) = 0;
};

} // namespace Qor
