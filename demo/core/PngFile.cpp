// A PNG is the signature and three chunks: IHDR (size, 8-bit truecolour),
// IDAT (the rows, each led by filter byte 0, deflated by zlib) and IEND. Each
// chunk carries a CRC-32 over its type and data. The reader undoes the five
// row filters, since other tools that rewrite the picture may use them.
#include "demo/core/PngFile.h"

#include <zlib.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace demo {

namespace {

// Writes the four bytes with the most significant byte first, as PNG lengths, sizes and CRCs
// require.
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
    // The CRC covers the type and data but not the length word.
    putWord(out, std::uint32_t(crc32(0L, reinterpret_cast<const Bytef*>(body.data()), uInt(body.size()))));
}

std::uint32_t getWord(std::string_view bytes, std::size_t at)
{
    return std::uint32_t(std::uint8_t(bytes[at])) << 24 | std::uint32_t(std::uint8_t(bytes[at + 1])) << 16 |
           std::uint32_t(std::uint8_t(bytes[at + 2])) << 8 | std::uint32_t(std::uint8_t(bytes[at + 3]));
}

// The predictor nearest to a + b - c wins, with ties going to a first and then to b.
int paeth(int a, int b, int c)
{
    const int p = a + b - c;
    const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
    return pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
}

constexpr std::string_view kSignature("\x89PNG\r\n\x1a\n", 8);
// Caps the decoded size at 4096 per side, so the raw buffer stays below about 50 MB (4096 × 12289
// bytes).
constexpr std::uint32_t kMaxSide = 4096;

} // namespace

std::string encodePng(const host::Image& image)
{
    std::string raw;
    // Each row is one filter byte and three bytes a pixel: a 400-pixel row takes 1201 bytes.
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
    // On a compression failure an empty string is returned, so callers must treat an empty result
    // as an error.
    if (compress2(packed.data(), &packedSize, reinterpret_cast<const Bytef*>(raw.data()), uLong(raw.size()), 9) != Z_OK)
        return {};

    std::string out(kSignature);
    std::string header;
    putWord(header, std::uint32_t(image.width));
    putWord(header, std::uint32_t(image.height));
    // The fixed header fields are bit depth 8, colour type 2 (RGB), and compression, filter and
    // interlace methods all 0.
    header += std::string("\x08\x02\x00\x00\x00", 5);
    putChunk(out, "IHDR", header);
    putChunk(out, "IDAT", std::string(reinterpret_cast<const char*>(packed.data()), packedSize));
    putChunk(out, "IEND", {});
    return out;
}

std::optional<host::Image> decodePng(std::string_view bytes)
{
    if (bytes.substr(0, kSignature.size()) != kSignature)
        return std::nullopt;
    std::uint32_t width = 0, height = 0;
    std::string packed;
    bool ended = false;
    // Chunks are walked until IEND; anything left after IEND is ignored.
    for (std::size_t at = kSignature.size(); !ended;) {
        // Each chunk needs at least 12 bytes: length, type and CRC.
        if (bytes.size() - at < 12)
            return std::nullopt;
        const std::uint32_t length = getWord(bytes, at);
        // The length is checked against the bytes left, written as a subtraction so a huge length
        // cannot overflow the sum.
        if (length > bytes.size() - at - 12)
            return std::nullopt;
        const std::string_view body = bytes.substr(at + 4, 4 + std::size_t(length));
        if (crc32(0L, reinterpret_cast<const Bytef*>(body.data()), uInt(body.size())) != getWord(bytes, at + 8 + length))
            return std::nullopt;
        const std::string_view type = body.substr(0, 4), data = body.substr(4);
        if (type == "IHDR") {
            // Only the exact header the encoder writes is accepted: 8-bit RGB, not interlaced.
            if (length != 13 || data.substr(8) != std::string_view("\x08\x02\x00\x00\x00", 5))
                return std::nullopt;
            width = getWord(data, 0);
            height = getWord(data, 4);
            if (width == 0 || height == 0 || width > kMaxSide || height > kMaxSide)
                return std::nullopt;
        } else if (type == "IDAT") {
            // IDAT chunks are joined in order; chunk types other than IHDR, IDAT and IEND are
            // skipped once their CRC checks out.
            packed.append(data);
        } else if (type == "IEND") {
            ended = true;
        }
        at += 12 + std::size_t(length);
    }
    // A file with no IHDR before its IEND is rejected.
    if (width == 0)
        return std::nullopt;

    const std::size_t stride = std::size_t(width) * 3;
    std::vector<Bytef> raw(std::size_t(height) * (stride + 1));
    uLongf rawSize = uLongf(raw.size());
    // The inflated data must fill the buffer exactly; short or overlong data are rejected.
    if (uncompress(raw.data(), &rawSize, reinterpret_cast<const Bytef*>(packed.data()), uLong(packed.size())) != Z_OK ||
        rawSize != raw.size())
        return std::nullopt;

    host::Image image(int(width), int(height), 0);
    std::vector<int> previous(stride, 0), row(stride, 0);
    for (std::uint32_t y = 0; y < height; ++y) {
        const Bytef* line = raw.data() + std::size_t(y) * (stride + 1);
        const int filter = line[0];
        for (std::size_t i = 0; i < stride; ++i) {
            // left and upLeft are the same channel one pixel (three bytes) back; on the first row
            // previous is all zeros.
            const int left = i >= 3 ? row[i - 3] : 0, up = previous[i], upLeft = i >= 3 ? previous[i - 3] : 0;
            int predicted = 0;
            switch (filter) {
            case 0: break;
            case 1: predicted = left; break;
            case 2: predicted = up; break;
            // The average is rounded down, as integer division on these non-negative values does.
            case 3: predicted = (left + up) / 2; break;
            case 4: predicted = paeth(left, up, upLeft); break;
            default: return std::nullopt;
            }
            // Adding the prediction wraps modulo 256, undoing the filter's subtraction.
            row[i] = (line[1 + i] + predicted) & 0xFF;
        }
        for (std::uint32_t x = 0; x < width; ++x)
            image.at(int(x), int(y)) = std::uint32_t(row[x * 3]) << 16 | std::uint32_t(row[x * 3 + 1]) << 8 |
                                       std::uint32_t(row[x * 3 + 2]);
        // The decoded row becomes previous; the old buffer is overwritten in full on the next row.
        previous.swap(row);
    }
    return image;
}

} // namespace demo
