// Paths that enter from files and callers: separator conversion must accept
// any bytes.
#include "host/Paths.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::string_view text(reinterpret_cast<const char*>(data), size);
    std::string out = host::normalizeSeparators(text);
    if (out.size() != size)
        __builtin_trap();
    return 0;
}
