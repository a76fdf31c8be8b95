// BMP files from outside: the reader must refuse or decode any bytes without
// reading past them, and what it decodes must survive the 24-bit writer.
// A compressed file of a few bytes may name a picture of the largest size;
// the writer's round trip is left out for pictures that large, so that one
// input stays inside the fuzzer's memory limit.
#include "host/Bmp.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    std::string error;
    std::optional<host::Image> image = host::decodeBmp(bytes, &error);
    if (!image) {
        if (error.empty())
            __builtin_trap();
        return 0;
    }
    if (image->width <= 0 || image->height <= 0 || image->width > host::kBmpMaxSide || image->height > host::kBmpMaxSide
        || image->pixels.size() != std::size_t(image->width) * std::size_t(image->height))
        __builtin_trap();
    if (image->pixels.size() > (std::size_t(1) << 22))
        return 0;
    std::optional<host::Image> again = host::decodeBmp(host::encodeBmp24(*image));
    if (!again || again->pixels != image->pixels)
        __builtin_trap();
    return 0;
}
