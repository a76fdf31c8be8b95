// The cipher interface's result table, its group id and its factories.
#include "Qor/Tarvik/cipher/Encrypt.h"

#include "Qor/Tarvik/cipher/BFEncrypt.h"
#include "Qor/Tarvik/plugins/CodecFactory.h"

namespace Qor {

// Entries follow the order of Code from UNKNOWN on, and a pair of nulls ends the table.
const ResultTable Encrypt::results[] = {
    {"UNKNOWN", "Unknown file error"},
    {"INVALID_PARAMETERS", "Invalid parameters"},
    {"KEY_TOO_SHORT", "Key is too short"},
    {"KEY_TOO_LONG", "Key is too long"},
    {"BUFFER_TOO_SMALL", "Buffer is too small"},
    {"BUFFER_TOO_LARGE", "Buffer is too lagre"},
    {nullptr, nullptr},
};

Encrypt::~Encrypt() = default;

const UId& Encrypt::GroupId()
{
    // A local static is built on the first call, so the id is ready even when another file's
    // static initialisation asks for it first.
    static const UId id("AAF296E0-17A7-11d5-A9C2-00E01898A4A9");
    return id;
}

// Taken through GroupId, so it holds the id whatever order the statics are built in.
const UId Encrypt::uid = Encrypt::GroupId();

Encrypt* Encrypt::CreateInstance(const UId& id)
{
    return CreateFromPlugin<Encrypt>(id);
}

Encrypt* Encrypt::CreateInstance(const PString& name)
{
    return CreateFromPlugin<Encrypt>(GroupId(), name);
}

Encrypt* Encrypt::CreateInstance()
{
    // BFEncrypt's constructor applies DefaultKey, so no SetKey call is needed here.
    return CreateBuiltIn<BFEncrypt>();
}

} // namespace Qor
