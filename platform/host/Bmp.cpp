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
#include "host/RegularFile.h"

#include <algorithm>
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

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

std::nullopt_t refuse(std::string* error, const char* reason)
{
    if (error)
        *error = reason;
    return std::nullopt;
}

std::uint32_t pixelFromBgr(std::uint8_t blue, std::uint8_t green, std::uint8_t red)
{
    return std::uint32_t(blue) | (std::uint32_t(green) << 8) | (std::uint32_t(red) << 16);
}

// Rows of 24-bit pixels (blue, green, red) to pixels and back: four pixels a
// step with a byte shuffle where the processor has SSSE3, one at a time
// elsewhere and for the last pixels of a row, which no 16-byte access may
// pass. Both paths move the same bytes.
#if defined(__x86_64__) && defined(__GNUC__)
#define HOST_HAVE_SHUFFLE_PATH 1

bool haveShuffle()
{
    static const bool have = __builtin_cpu_supports("ssse3");
    return have;
}

__attribute__((target("ssse3"))) int pixelsFromBgrFours(std::uint32_t* dst, const std::uint8_t* src, int width)
{
    const __m128i spread = _mm_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1);
    int x = 0;
    for (; 3 * x + 16 <= 3 * width; x += 4) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 3 * x));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + x), _mm_shuffle_epi8(bytes, spread));
    }
    return x;
}

__attribute__((target("ssse3"))) int bgrFromPixelsFours(std::uint8_t* dst, const std::uint32_t* src, int width)
{
    const __m128i gather = _mm_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1);
    int x = 0;
    for (; 3 * x + 16 <= 3 * width; x += 4) {
        const __m128i pixels = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + x));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + 3 * x), _mm_shuffle_epi8(pixels, gather));
    }
    return x;
}
#endif

void pixelsFromBgr(std::uint32_t* dst, const std::uint8_t* src, int width)
{
    int x = 0;
#if defined(HOST_HAVE_SHUFFLE_PATH)
    if (haveShuffle())
        x = pixelsFromBgrFours(dst, src, width);
#endif
    for (; x < width; ++x)
        dst[x] = pixelFromBgr(src[3 * x], src[3 * x + 1], src[3 * x + 2]);
}

// One row of the file; the padding after it is left as it is.
void bgrFromPixels(std::uint8_t* dst, const std::uint32_t* src, int width)
{
    int x = 0;
#if defined(HOST_HAVE_SHUFFLE_PATH)
    if (haveShuffle())
        x = bgrFromPixelsFours(dst, src, width);
#endif
    for (; x < width; ++x) {
        dst[3 * x] = std::uint8_t(src[x] & 0xFF);
        dst[3 * x + 1] = std::uint8_t((src[x] >> 8) & 0xFF);
        dst[3 * x + 2] = std::uint8_t((src[x] >> 16) & 0xFF);
    }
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

// What the headers say of the pixel data, once checked against the file.
struct Layout {
    int width = 0;
    int height = 0;
    bool topDown = false;
    std::uint16_t bitsPerPixel = 0;
    std::uint32_t compression = 0;
    bool runLength = false;
    Masks masks{Channel(0), Channel(0), Channel(0)};
    std::uint32_t paletteEntries = 0;
    std::uint64_t paletteStart = 0;
    std::size_t entrySize = 4;
    std::uint32_t dataOffset = 0;
    std::uint64_t stride = 0;
};

// The last byte of a header field, plus one: the bit fields of a 40-byte
// header end there.
constexpr std::size_t kHeaderFieldsEnd = 66;

// Every check of the headers, made against `size`, the whole file's length;
// `bytes` holds the file or at least its first kHeaderFieldsEnd bytes (all
// of it when shorter), which is as far as any field read here lies.
std::optional<Layout> parseLayout(std::string_view bytes, std::uint64_t size, std::string* error)
{
    if (size < kFileHeaderSize + 4 || bytes[0] != 'B' || bytes[1] != 'M')
        return refuse(error, "not a BMP file");
    std::uint32_t dataOffset = u32At(bytes, 10);
    std::uint32_t headerSize = u32At(bytes, 14);
    bool core = headerSize == kCoreHeaderSize;
    if (!core && headerSize < kInfoHeaderSize)
        return refuse(error, "unsupported BMP header");
    if (kFileHeaderSize + std::uint64_t(headerSize) > size)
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
        if (tablesEnd > size)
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
    if (dataOffset > size)
        return refuse(error, "truncated BMP file");

    std::uint64_t rowBytes = (std::uint64_t(width) * bitsPerPixel + 7) / 8;
    std::uint64_t stride = (std::uint64_t(width) * bitsPerPixel + 31) / 32 * 4;
    std::uint64_t needed = std::uint64_t(dataOffset) + stride * std::uint64_t(height - 1) + rowBytes;
    if (!runLength && needed > size)
        return refuse(error, "truncated BMP file");
    // A compressed picture is black where its stream does not reach, but
    // no code yields more than 255 pixels for two bytes: a large picture
    // that its stream cannot fill is a claim the stream cannot back, and is
    // refused before its pixels are allocated. Pictures up to
    // kRunLengthFreeArea pixels read whatever their stream holds.
    if (runLength && std::uint64_t(width) * std::uint64_t(height) > kRunLengthFreeArea
        && std::uint64_t(width) * std::uint64_t(height) > (size - dataOffset) / 2 * 255)
        return refuse(error, "truncated BMP file");

    Layout layout;
    layout.width = int(width);
    layout.height = int(height);
    layout.topDown = topDown;
    layout.bitsPerPixel = bitsPerPixel;
    layout.compression = compression;
    layout.runLength = runLength;
    layout.masks = masks;
    layout.paletteEntries = paletteEntries;
    layout.paletteStart = paletteStart;
    layout.entrySize = entrySize;
    layout.dataOffset = dataOffset;
    layout.stride = stride;
    return layout;
}

// The colours of the palette; indices past a short palette read as black, as
// the system draws them. `bytes` holds the file at least up to the pixel data.
void readPalette(std::string_view bytes, const Layout& layout, std::uint32_t (&palette)[256])
{
    for (std::uint32_t i = 0; i < layout.paletteEntries; ++i) {
        std::size_t at = std::size_t(layout.paletteStart) + i * layout.entrySize;
        palette[i] = pixelFromBgr(std::uint8_t(bytes[at]), std::uint8_t(bytes[at + 1]), std::uint8_t(bytes[at + 2]));
    }
}

// One uncompressed row of the file, its bytes from `src` on, into `dst`.
void decodeRow(const Layout& layout, const std::uint32_t (&palette)[256], const std::uint8_t* src, std::uint32_t* dst)
{
    const std::int64_t width = layout.width;
    const bool plain32 = layout.compression == kCompressionNone;
    const Masks& masks = layout.masks;
    switch (layout.bitsPerPixel) {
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
        pixelsFromBgr(dst, src, int(width));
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

// The picture row that a row of the file holds.
int pictureRow(const Layout& layout, int fileRow)
{
    return layout.topDown ? fileRow : layout.height - 1 - fileRow;
}

// Uncompressed rows `first` to `first + count - 1` of the file (in the file's
// order), their bytes from `data` on, into their rows of `image`.
void decodeRows(const Layout& layout, const std::uint32_t (&palette)[256], const std::uint8_t* data, int first,
                int count, Image& image)
{
    for (int fileRow = first; fileRow < first + count; ++fileRow)
        decodeRow(layout, palette, data + std::size_t(fileRow - first) * layout.stride, image.row(pictureRow(layout, fileRow)));
}

} // namespace

std::optional<Image> decodeBmp(std::string_view bytes, std::string* error)
{
    const std::optional<Layout> layout = parseLayout(bytes, bytes.size(), error);
    if (!layout)
        return std::nullopt;
    std::uint32_t palette[256] = {};
    readPalette(bytes, *layout, palette);
    Image image(layout->width, layout->height);
    if (layout->runLength)
        decodeBmpRunLength(bytes.substr(layout->dataOffset), layout->bitsPerPixel, palette, image);
    else
        decodeRows(*layout, palette, reinterpret_cast<const std::uint8_t*>(bytes.data()) + layout->dataOffset, 0,
                   layout->height, image);
    return image;
}

namespace {

// The resolved path of a BMP file and its length, refused when missing or
// longer than any BMP within the limits can be (with room for headers).
std::optional<std::string> bmpFile(std::string_view path, std::uint64_t& size, std::string* error)
{
    constexpr std::uint64_t kMostBytes = std::uint64_t(kBmpMaxSide) * kBmpMaxSide * 4 + (1u << 20);
    std::optional<std::string> resolved = resolvePath(path);
    struct stat st;
    if (!resolved || ::stat(resolved->c_str(), &st) != 0)
        return refuse(error, "file not found");
    if (std::uint64_t(st.st_size) > kMostBytes)
        return refuse(error, "BMP image too large");
    size = std::uint64_t(st.st_size);
    return resolved;
}

} // namespace

namespace {

// `n` bytes from `at` on; false when the file gives fewer.
bool readFully(int fd, char* out, std::size_t n, std::uint64_t at)
{
    std::size_t got = 0;
    while (got < n) {
        const ssize_t r = ::pread(fd, out + got, n - got, off_t(at + got));
        if (r < 0 && errno == EINTR)
            continue;
        if (r <= 0)
            return false;
        got += std::size_t(r);
    }
    return true;
}

struct OpenFile {
    int fd;
    struct stat st;
    ~OpenFile()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

// The first bytes of a file, as far as the headers of a usual file reach
// (the whole file when it is no longer).
constexpr std::uint64_t kHeadBytes = 64 * 1024;
// The pixel rows of an uncompressed file are read this many bytes at a time.
constexpr std::uint64_t kRowBlockBytes = 256 * 1024;

// Opens the BMP file at `path` into `in` and reads its first `most` bytes
// (the whole file when it is no longer); nothing, with the reason, when it
// cannot.
std::optional<std::string> openBmpHead(std::string_view path, std::uint64_t most, OpenFile& in, std::string* error)
{
    std::uint64_t size = 0;
    const std::optional<std::string> file = bmpFile(path, size, error);
    if (!file)
        return std::nullopt;
    in.fd = openRegularFile(file->c_str(), O_RDONLY | O_CLOEXEC, 0, &in.st);
    if (in.fd < 0)
        return refuse(error, "file cannot be read");
    std::string head(std::size_t(std::min(std::uint64_t(in.st.st_size), most)), '\0');
    if (!readFully(in.fd, head.data(), head.size(), 0))
        return refuse(error, "file cannot be read");
    return head;
}

} // namespace

struct BmpRowReader::State {
    OpenFile in{-1, {}};
    std::uint64_t size = 0;
    Layout layout;
    std::uint32_t palette[256] = {};
    std::optional<Image> whole; // the picture of a file that is read whole
    std::vector<char> block;
};

namespace {

// Opens a BMP file for reading its rows: the headers checked against the
// file and the palette read; a file that is read whole (no longer than its
// first bytes, compressed, or its pixels past them) is decoded at once.
std::unique_ptr<BmpRowReader::State> openRows(std::string_view path, std::string* error)
{
    auto state = std::make_unique<BmpRowReader::State>();
    const std::optional<std::string> head = openBmpHead(path, kHeadBytes, state->in, error);
    if (!head)
        return nullptr;
    state->size = std::uint64_t(state->in.st.st_size);
    if (head->size() == state->size) {
        state->whole = decodeBmp(*head, error);
        return state->whole ? std::move(state) : nullptr;
    }
    const std::optional<Layout> layout = parseLayout(*head, state->size, error);
    if (!layout)
        return nullptr;
    if (layout->runLength || layout->dataOffset > head->size()) {
        std::string bytes(std::size_t(state->size), '\0');
        if (!readFully(state->in.fd, bytes.data(), bytes.size(), 0)) {
            refuse(error, "file cannot be read");
            return nullptr;
        }
        state->whole = decodeBmp(bytes, error);
        return state->whole ? std::move(state) : nullptr;
    }
    state->layout = *layout;
    readPalette(*head, *layout, state->palette);
    return state;
}

// The rows `first` to `first + count - 1` of the file (in the file's order)
// into the state's block; false when the file gives fewer bytes.
bool readFileRows(BmpRowReader::State& state, int first, int count)
{
    const Layout& layout = state.layout;
    const std::uint64_t at = layout.dataOffset + std::uint64_t(first) * layout.stride;
    state.block.resize(std::size_t(count) * layout.stride);
    // The last row may lack its padding.
    const std::size_t want = std::size_t(std::min<std::uint64_t>(std::uint64_t(count) * layout.stride, state.size - at));
    return readFully(state.in.fd, state.block.data(), want, at);
}

} // namespace

// An uncompressed file is read a block of rows at a time straight into its
// picture, so that its bytes are never all in memory beside it; other files
// are read whole and decoded.
std::optional<Image> readBmp(std::string_view path, std::string* error)
{
    const std::unique_ptr<BmpRowReader::State> state = openRows(path, error);
    if (!state)
        return std::nullopt;
    if (state->whole)
        return std::move(state->whole);
    const Layout& layout = state->layout;
    Image image(layout.width, layout.height);
    const int blockRows = int(std::max<std::uint64_t>(1, kRowBlockBytes / layout.stride));
    for (int first = 0; first < layout.height; first += blockRows) {
        const int rows = std::min(blockRows, layout.height - first);
        if (!readFileRows(*state, first, rows))
            return refuse(error, "truncated BMP file");
        decodeRows(layout, state->palette, reinterpret_cast<const std::uint8_t*>(state->block.data()), first, rows,
                   image);
    }
    return image;
}

std::optional<BmpRowReader> BmpRowReader::open(std::string_view path, std::string* error)
{
    std::unique_ptr<State> state = openRows(path, error);
    if (!state)
        return std::nullopt;
    return BmpRowReader(std::move(state));
}

BmpRowReader::BmpRowReader(std::unique_ptr<State> state) : state_(std::move(state)) {}
BmpRowReader::BmpRowReader(BmpRowReader&&) noexcept = default;
BmpRowReader& BmpRowReader::operator=(BmpRowReader&&) noexcept = default;
BmpRowReader::~BmpRowReader() = default;

int BmpRowReader::width() const
{
    return state_->whole ? state_->whole->width : state_->layout.width;
}

int BmpRowReader::height() const
{
    return state_->whole ? state_->whole->height : state_->layout.height;
}

bool BmpRowReader::readRows(int first, int count, std::uint32_t* out)
{
    if (first < 0 || count <= 0 || first > height() - count)
        return false;
    const std::size_t width = std::size_t(this->width());
    if (state_->whole) {
        std::copy(state_->whole->row(first), state_->whole->row(first) + std::size_t(count) * width, out);
        return true;
    }
    // Rows of a bottom-up file lie in the file from the last one up.
    const Layout& layout = state_->layout;
    const int fileFirst = layout.topDown ? first : layout.height - first - count;
    if (!readFileRows(*state_, fileFirst, count))
        return false;
    const auto* data = reinterpret_cast<const std::uint8_t*>(state_->block.data());
    for (int fileRow = fileFirst; fileRow < fileFirst + count; ++fileRow)
        decodeRow(layout, state_->palette, data + std::size_t(fileRow - fileFirst) * layout.stride,
                  out + std::size_t(pictureRow(layout, fileRow) - first) * width);
    return true;
}

std::optional<BmpSize> readBmpSize(std::string_view path, std::string* error)
{
    OpenFile in{-1, {}};
    const std::optional<std::string> head = openBmpHead(path, kHeaderFieldsEnd, in, error);
    if (!head)
        return std::nullopt;
    const std::optional<Layout> layout = parseLayout(*head, std::uint64_t(in.st.st_size), error);
    if (!layout)
        return std::nullopt;
    return BmpSize{layout->width, layout->height};
}

namespace {

// The headers of a 24-bit file of a picture of `width` x `height` and the
// length of one of its rows; empty when the picture cannot be written (no
// pixels, or a file past 4 GB).
std::string bmp24Headers(int width, int height, std::size_t& stride)
{
    if (width <= 0 || height <= 0)
        return std::string();
    stride = std::size_t((std::uint64_t(width) * 3 + 3) / 4 * 4);
    std::uint64_t dataSize = std::uint64_t(stride) * std::uint64_t(height);
    std::uint64_t fileSize = kFileHeaderSize + kInfoHeaderSize + dataSize;
    if (fileSize > 0xFFFFFFFFu)
        return std::string();

    std::string out;
    out += "BM";
    putU32(out, std::uint32_t(fileSize));
    putU32(out, 0);
    putU32(out, kFileHeaderSize + kInfoHeaderSize);
    putU32(out, kInfoHeaderSize);
    putU32(out, std::uint32_t(width));
    putU32(out, std::uint32_t(height)); // positive: rows bottom-up
    putU16(out, 1);
    putU16(out, 24);
    putU32(out, kCompressionNone);
    putU32(out, std::uint32_t(dataSize));
    putU32(out, 3780); // 96 dots per inch, in dots per metre
    putU32(out, 3780);
    putU32(out, 0);
    putU32(out, 0);
    return out;
}

bool wholePicture(const Image& image)
{
    return !image.empty() && image.pixels.size() == std::size_t(image.width) * std::size_t(image.height);
}

} // namespace

std::string encodeBmp24(const Image& image)
{
    std::size_t stride = 0;
    std::string out = wholePicture(image) ? bmp24Headers(image.width, image.height, stride) : std::string();
    if (out.empty())
        return out;
    const std::size_t rowStart = out.size();
    out.resize(rowStart + stride * std::size_t(image.height), '\0');
    for (int y = 0; y < image.height; ++y)
        bgrFromPixels(reinterpret_cast<std::uint8_t*>(out.data()) + rowStart + std::size_t(image.height - 1 - y) * stride,
                      image.row(y), image.width);
    return out;
}

bool writeBmp24(std::string_view path, const Image& image, int* cause)
{
    if (!wholePicture(image)) {
        if (cause)
            *cause = EIO;
        return false;
    }
    return writeBmp24Rows(path, image.width, image.height, [&image](int y) { return image.row(y); }, cause);
}

bool writeBmp24Rows(std::string_view path, int width, int height,
                    const std::function<const std::uint32_t*(int y)>& row, int* cause)
{
    std::size_t stride = 0;
    const std::string headers = bmp24Headers(width, height, stride);
    if (headers.empty()) {
        if (cause)
            *cause = EIO;
        return false;
    }
    // The file goes out in blocks as it is encoded, rather than whole from
    // memory; a block is a whole number of the atomic writer's 64 KB pieces,
    // so the pieces it hands the system are those of the whole file.
    constexpr std::size_t kBlock = 4 * 64 * 1024;
    return replaceFileAtomicallyWith(path, [&](int fd) {
        std::string block;
        block.reserve(kBlock);
        block = headers;
        std::string encoded(stride, '\0');
        for (int y = height - 1; y >= 0; --y) {
            const std::uint32_t* pixels = row(y);
            if (!pixels)
                return false;
            bgrFromPixels(reinterpret_cast<std::uint8_t*>(encoded.data()), pixels, width);
            std::string_view rest = encoded;
            while (!rest.empty()) {
                const std::size_t n = std::min(rest.size(), kBlock - block.size());
                block.append(rest.substr(0, n));
                rest.remove_prefix(n);
                if (block.size() == kBlock) {
                    if (!writeAllBytes(fd, block))
                        return false;
                    block.clear();
                }
            }
        }
        return block.empty() || writeAllBytes(fd, block);
    }, cause);
}

} // namespace host
