// Registry hive files: any text parses without harm, and what the parser
// keeps is written in a form that reads back to the same hive.
#include "host/Registry.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::string_view text(reinterpret_cast<const char*>(data), size);
    std::string once = host::RegistryHive::parse(text).serialise();
    std::string twice = host::RegistryHive::parse(once).serialise();
    if (once != twice)
        __builtin_trap();
    return 0;
}
