// Registry values of each type, for the tests that plant records in the
// registry store and read them back.
#pragma once

#include "host/Registry.h"

#include <cstdint>
#include <string>
#include <utility>

namespace testing_support {

inline host::RegistryValue textValue(std::string text)
{
    host::RegistryValue v;
    v.text = std::move(text);
    return v;
}

inline host::RegistryValue dword(std::uint32_t number)
{
    host::RegistryValue v;
    v.type = host::RegistryType::Dword;
    v.number = number;
    return v;
}

inline host::RegistryValue binary(std::string bytes)
{
    host::RegistryValue v;
    v.type = host::RegistryType::Binary;
    v.bytes = std::move(bytes);
    return v;
}

} // namespace testing_support
