// A PNG is the signature and three chunks: IHDR (size, 8-bit truecolour),
// IDAT (the rows, each led by filter byte 0, deflated by zlib) and IEND. Each
// chunk carries a CRC-32 over its type and data.
#include "demo/core/PngFile.h"

#include <zlib.h>

#include <cstdint>
#include <vector>

namespace demo {

namespace {

void putWord(std::string& out, std::uint32_t v)
{
    out.push_back(char(v >> 24));
    out.push_back(char(v >> 16));
    out.push_back(char(v >> 8));
    out.push_back(char(v));
}

void putChunk(std::string& out, const char* type, const std::string& data)
{
    putWord(out, std::uint32_t(data.size()));
    std::string body = std::string(type, 4) + data;
    out += body;
    putWord(out, std::uint32_t(crc32(0L, reinterpret_cast<const Bytef*>(body.data()), uInt(body.size()))));
}

} // namespace

std::string encodePng(const host::Image& image)
{
    std::string raw;
    raw.reserve(std::size_t(image.height) * (std::size_t(image.width) * 3 + 1));
    for (int y = 0; y < image.height; ++y) {
        raw.push_back(0);
        for (int x = 0; x < image.width; ++x) {
            std::uint32_t p = image.at(x, y);
            raw.push_back(char(p >> 16));
            raw.push_back(char(p >> 8));
            raw.push_back(char(p));
        }
    }
    uLongf packedSize = compressBound(uLong(raw.size()));
    std::vector<Bytef> packed(packedSize);
    if (compress2(packed.data(), &packedSize, reinterpret_cast<const Bytef*>(raw.data()), uLong(raw.size()), 9) != Z_OK)
        return {};

    std::string out = "\x89PNG\r\n\x1a\n";
    std::string header;
    putWord(header, std::uint32_t(image.width));
    putWord(header, std::uint32_t(image.height));
    header += std::string("\x08\x02\x00\x00\x00", 5);
    putChunk(out, "IHDR", header);
    putChunk(out, "IDAT", std::string(reinterpret_cast<const char*>(packed.data()), packedSize));
    putChunk(out, "IEND", {});
    return out;
}

} // namespace demo
