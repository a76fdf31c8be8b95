// The BMP reader and the 24-bit writer.
//
// Every number of the headers is checked against the bytes that are really
// there before anything is allocated or read: the header, bit fields and
// palette must lie before the pixel data, uncompressed rows must fit in the
// file, and the sides may not pass kBmpMaxSide, so a damaged or hostile file
// is refused with a reason and never read past its end. All file fields are
// little-endian; "long" fields are 32 bits. The last row may lack its padding
// (some writers drop it); every other row must be whole.
//
// Depths and layouts read: 1, 4 and 8 bits through a palette, 4 and 8 bits
// run-length compressed (see BmpRle.h: a short stream is no error, what it
// does not reach stays black; but a large picture whose stream could never
// fill it is refused, so that a tiny file cannot claim a gigabyte), 16 bits as 5-5-5 or through bit fields (5-6-5
// and any other masks), 24 bits, and 32 bits plain or through bit fields.
// A mask of any width is scaled to a byte by rounding, so a 5-bit 31 and a
// 10-bit 1023 both read as 255; an empty mask reads as 0.
#include "host/Bmp.h"

#include "host/AtomicFile.h"
#include "host/BmpRle.h"
#include "host/Paths.h"

#include <algorithm>
#include <sys/stat.h>

namespace host {

namespace {

constexpr std::size_t kFileHeaderSize = 14;
constexpr std::uint32_t kCoreHeaderSize = 12;
constexpr std::uint32_t kInfoHeaderSize = 40;
constexpr std::uint32_t kCompressionNone = 0;
constexpr std::uint32_t kCompressionRle8 = 1;
constexpr std::uint32_t kCompressionRle4 = 2;
constexpr std::uint32_t kCompressionBitfields = 3;
// The largest compressed picture read whatever its stream holds (4 MB of
// pixels); a larger one must be one its stream can fill.
constexpr std::uint64_t kRunLengthFreeArea = 1u << 20;
// Bit fields inside the header start with headers of this size.
constexpr std::uint32_t kMasksInHeaderSize = kInfoHeaderSize + 12;

std::uint16_t u16At(std::string_view b, std::size_t at)
{
    return std::uint16_t(std::uint8_t(b[at]) | (std::uint8_t(b[at + 1]) << 8));
}

std::uint32_t u32At(std::string_view b, std::size_t at)
{
    return std::uint32_t(std::uint8_t(b[at])) | (std::uint32_t(std::uint8_t(b[at + 1])) << 8)
           | (std::uint32_t(std::uint8_t(b[at + 2])) << 16) | (std::uint32_t(std::uint8_t(b[at + 3])) << 24);
}

void putU16(std::string& out, std::uint16_t v)
{
    out += char(v & 0xFF);
    out += char(v >> 8);
}

void putU32(std::string& out, std::uint32_t v)
{
    for (int shift = 0; shift < 32; shift += 8)
        out += char((v >> shift) & 0xFF);
}

std::optional<Image> refuse(std::string* error, const char* reason)
{
    if (error)
        *error = reason;
    return std::nullopt;
}

std::uint32_t pixelFromBgr(std::uint8_t blue, std::uint8_t green, std::uint8_t red)
{
    return std::uint32_t(blue) | (std::uint32_t(green) << 8) | (std::uint32_t(red) << 16);
}

// One colour of a pixel given by a mask: its bits, shifted down and scaled
// to 0..255.
class Channel {
public:
    explicit Channel(std::uint32_t mask) : mask_(mask)
    {
        if (mask == 0)
            return;
        shift_ = unsigned(__builtin_ctz(mask));
        most_ = std::uint64_t(mask >> shift_);
    }

    std::uint8_t of(std::uint32_t pixel) const
    {
        if (most_ == 0)
            return 0;
        const std::uint64_t v = (pixel & mask_) >> shift_;
        return std::uint8_t((v * 255 + most_ / 2) / most_);
    }

private:
    std::uint32_t mask_;
    unsigned shift_ = 0;
    std::uint64_t most_ = 0;
};

struct Masks {
    Channel red, green, blue;
    std::uint32_t of(std::uint32_t pixel) const { return pixelFromBgr(blue.of(pixel), green.of(pixel), red.of(pixel)); }
};

} // namespace

std::optional<Image> decodeBmp(std::string_view bytes, std::string* error)
{
    if (bytes.size() < kFileHeaderSize + 4 || bytes[0] != 'B' || bytes[1] != 'M')
        return refuse(error, "not a BMP file");
    std::uint32_t dataOffset = u32At(bytes, 10);
    std::uint32_t headerSize = u32At(bytes, 14);
    bool core = headerSize == kCoreHeaderSize;
    if (!core && headerSize < kInfoHeaderSize)
        return refuse(error, "unsupported BMP header");
    if (kFileHeaderSize + std::uint64_t(headerSize) > bytes.size())
        return refuse(error, "truncated BMP header");

    std::int64_t width, height;
    std::uint16_t planes, bitsPerPixel;
    std::uint32_t compression = kCompressionNone, coloursUsed = 0;
    if (core) {
        width = u16At(bytes, 18);
        height = u16At(bytes, 20);
        planes = u16At(bytes, 22);
        bitsPerPixel = u16At(bytes, 24);
    } else {
        width = std::int32_t(u32At(bytes, 18));
        height = std::int32_t(u32At(bytes, 22));
        planes = u16At(bytes, 26);
        bitsPerPixel = u16At(bytes, 28);
        compression = u32At(bytes, 30);
        coloursUsed = u32At(bytes, 46);
    }
    bool topDown = height < 0;
    if (topDown)
        height = -height;
    if (planes != 1)
        return refuse(error, "inconsistent BMP header (planes)");
    if (bitsPerPixel != 1 && bitsPerPixel != 4 && bitsPerPixel != 8 && bitsPerPixel != 16 && bitsPerPixel != 24
        && bitsPerPixel != 32)
        return refuse(error, "unsupported BMP bit depth");
    if (width <= 0 || height <= 0)
        return refuse(error, "inconsistent BMP header (size)");
    if (width > kBmpMaxSide || height > kBmpMaxSide)
        return refuse(error, "BMP image too large");

    const bool runLength = compression == kCompressionRle8 || compression == kCompressionRle4;
    if (runLength) {
        if (bitsPerPixel != (compression == kCompressionRle8 ? 8 : 4))
            return refuse(error, "inconsistent BMP header (compression and bit depth)");
        // The format has no top-down compressed picture.
        if (topDown)
            return refuse(error, "inconsistent BMP header (top-down compressed)");
    } else if (compression == kCompressionBitfields) {
        if (bitsPerPixel != 16 && bitsPerPixel != 32)
            return refuse(error, "inconsistent BMP header (compression and bit depth)");
    } else if (compression != kCompressionNone) {
        return refuse(error, "unsupported BMP compression");
    }

    std::uint64_t tablesEnd = kFileHeaderSize + std::uint64_t(headerSize);
    Masks masks{Channel(0x7C00), Channel(0x03E0), Channel(0x001F)}; // 16 bits without bit fields
    if (compression == kCompressionBitfields) {
        // The masks follow a 40-byte header; headers of 52 bytes or more
        // hold them inside. A size between the two leaves no place for them.
        if (headerSize == kInfoHeaderSize)
            tablesEnd += 12;
        else if (headerSize < kMasksInHeaderSize)
            return refuse(error, "inconsistent BMP header (bit fields)");
        if (tablesEnd > bytes.size())
            return refuse(error, "truncated BMP header");
        masks = {Channel(u32At(bytes, 54)), Channel(u32At(bytes, 58)), Channel(u32At(bytes, 62))};
    }

    std::uint32_t paletteEntries = 0;
    std::uint64_t paletteStart = tablesEnd;
    std::size_t entrySize = core ? 3 : 4;
    if (bitsPerPixel <= 8) {
        std::uint32_t most = 1u << bitsPerPixel;
        if (coloursUsed > most)
            return refuse(error, "inconsistent BMP header (palette size)");
        paletteEntries = coloursUsed ? coloursUsed : most;
        // The small header has no colour count: its palette is what lies
        // before the pixel data, up to the depth's number of colours.
        if (core && dataOffset >= tablesEnd)
            paletteEntries = std::uint32_t(std::min<std::uint64_t>(most, (dataOffset - tablesEnd) / entrySize));
        tablesEnd += std::uint64_t(paletteEntries) * entrySize;
    }
    // Deeper files may carry a palette for displays of few colours; the
    // pixel data's offset passes over it.
    if (dataOffset < tablesEnd)
        return refuse(error, "inconsistent BMP header (pixel data overlaps the header)");
    if (dataOffset > bytes.size())
        return refuse(error, "truncated BMP file");

    std::uint64_t rowBytes = (std::uint64_t(width) * bitsPerPixel + 7) / 8;
    std::uint64_t stride = (std::uint64_t(width) * bitsPerPixel + 31) / 32 * 4;
    std::uint64_t needed = std::uint64_t(dataOffset) + stride * std::uint64_t(height - 1) + rowBytes;
    if (!runLength && needed > bytes.size())
        return refuse(error, "truncated BMP file");
    // A compressed picture is black where its stream does not reach, but
    // no code yields more than 255 pixels for two bytes: a large picture
    // that its stream cannot fill is a claim the stream cannot back, and is
    // refused before its pixels are allocated. Pictures up to
    // kRunLengthFreeArea pixels read whatever their stream holds.
    if (runLength && std::uint64_t(width) * std::uint64_t(height) > kRunLengthFreeArea
        && std::uint64_t(width) * std::uint64_t(height) > (bytes.size() - dataOffset) / 2 * 255)
        return refuse(error, "truncated BMP file");

    std::uint32_t palette[256] = {};
    for (std::uint32_t i = 0; i < paletteEntries; ++i) {
        std::size_t at = std::size_t(paletteStart) + i * entrySize;
        palette[i] = pixelFromBgr(std::uint8_t(bytes[at]), std::uint8_t(bytes[at + 1]), std::uint8_t(bytes[at + 2]));
    }
    // Indices past a short palette read as black, as the system draws them.

    Image image(static_cast<int>(width), static_cast<int>(height));
    if (runLength) {
        decodeBmpRunLength(bytes.substr(dataOffset), bitsPerPixel, palette, image);
        return image;
    }
    const bool plain32 = compression == kCompressionNone;
    const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data()) + dataOffset;
    for (std::int64_t fileRow = 0; fileRow < height; ++fileRow) {
        const std::uint8_t* src = data + std::size_t(fileRow) * stride;
        std::uint32_t* dst = image.row(int(topDown ? fileRow : height - 1 - fileRow));
        switch (bitsPerPixel) {
        case 1:
            for (std::int64_t x = 0; x < width; ++x)
                dst[x] = palette[(src[x >> 3] >> (7 - (x & 7))) & 1];
            break;
        case 4:
            for (std::int64_t x = 0; x < width; ++x)
                dst[x] = palette[(src[x >> 1] >> ((x & 1) ? 0 : 4)) & 0xF];
            break;
        case 8:
            for (std::int64_t x = 0; x < width; ++x)
                dst[x] = palette[src[x]];
            break;
        case 16:
            for (std::int64_t x = 0; x < width; ++x, src += 2)
                dst[x] = masks.of(std::uint32_t(src[0]) | (std::uint32_t(src[1]) << 8));
            break;
        case 24:
            for (std::int64_t x = 0; x < width; ++x, src += 3)
                dst[x] = pixelFromBgr(src[0], src[1], src[2]);
            break;
        case 32:
            if (plain32) {
                for (std::int64_t x = 0; x < width; ++x, src += 4)
                    dst[x] = pixelFromBgr(src[0], src[1], src[2]);
            } else {
                for (std::int64_t x = 0; x < width; ++x, src += 4)
                    dst[x] = masks.of(std::uint32_t(src[0]) | (std::uint32_t(src[1]) << 8)
                                      | (std::uint32_t(src[2]) << 16) | (std::uint32_t(src[3]) << 24));
            }
            break;
        }
    }
    return image;
}

std::optional<Image> readBmp(std::string_view path, std::string* error)
{
    // The largest file a BMP within the limits can need, with room for headers.
    constexpr std::uint64_t kMostBytes = std::uint64_t(kBmpMaxSide) * kBmpMaxSide * 4 + (1u << 20);
    std::optional<std::string> resolved = resolvePath(path);
    struct stat st;
    if (!resolved || ::stat(resolved->c_str(), &st) != 0)
        return refuse(error, "file not found");
    if (std::uint64_t(st.st_size) > kMostBytes)
        return refuse(error, "BMP image too large");
    std::string bytes;
    if (!ReadWholeFile(*resolved, bytes))
        return refuse(error, "file cannot be read");
    return decodeBmp(bytes, error);
}

std::string encodeBmp24(const Image& image)
{
    if (image.empty() || image.pixels.size() != std::size_t(image.width) * std::size_t(image.height))
        return std::string();
    std::uint64_t stride = (std::uint64_t(image.width) * 3 + 3) / 4 * 4;
    std::uint64_t dataSize = stride * std::uint64_t(image.height);
    std::uint64_t fileSize = kFileHeaderSize + kInfoHeaderSize + dataSize;
    if (fileSize > 0xFFFFFFFFu)
        return std::string();

    std::string out;
    out.reserve(std::size_t(fileSize));
    out += "BM";
    putU32(out, std::uint32_t(fileSize));
    putU32(out, 0);
    putU32(out, kFileHeaderSize + kInfoHeaderSize);
    putU32(out, kInfoHeaderSize);
    putU32(out, std::uint32_t(image.width));
    putU32(out, std::uint32_t(image.height)); // positive: rows bottom-up
    putU16(out, 1);
    putU16(out, 24);
    putU32(out, kCompressionNone);
    putU32(out, std::uint32_t(dataSize));
    putU32(out, 3780); // 96 dots per inch, in dots per metre
    putU32(out, 3780);
    putU32(out, 0);
    putU32(out, 0);

    std::size_t rowStart = out.size();
    out.resize(std::size_t(fileSize), '\0');
    for (int y = 0; y < image.height; ++y) {
        char* dst = out.data() + rowStart + std::size_t(image.height - 1 - y) * std::size_t(stride);
        const std::uint32_t* src = image.row(y);
        for (int x = 0; x < image.width; ++x) {
            dst[3 * x] = char(src[x] & 0xFF);
            dst[3 * x + 1] = char((src[x] >> 8) & 0xFF);
            dst[3 * x + 2] = char((src[x] >> 16) & 0xFF);
        }
    }
    return out;
}

bool writeBmp24(std::string_view path, const Image& image)
{
    std::string bytes = encodeBmp24(image);
    return !bytes.empty() && ReplaceFileAtomically(path, bytes);
}

} // namespace host
