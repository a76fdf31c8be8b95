// The header lines of "Interface.txt" come with interfaces that users make
// and share: any bytes must give a header whose fields are parts of the text,
// and a resolution that is either nothing or two positive numbers.
#include "frame/core/interfaceheader/InterfaceHeader.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const frame::InterfaceHeader header = frame::parseInterfaceHeader(bytes);
    if (header.resolution) {
        if (const auto wh = frame::parseResolution(*header.resolution))
            if (wh->first <= 0 || wh->second <= 0)
                __builtin_trap();
    }
    (void)frame::parseResolution(bytes);
    return 0;
}
