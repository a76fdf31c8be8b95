// The cipher interface's result table and the factory of the built-in cipher.
#include "Qor/Tarvik/Encrypt.h"

#include "Qor/Tarvik/BFEncrypt.h"

namespace Qor {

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

Encrypt* Encrypt::CreateInstance()
{
    return new BFEncrypt;
}

} // namespace Qor
