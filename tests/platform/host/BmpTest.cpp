// The BMP reader against small hand-made files, the 24-bit writer, and the
// files the reader must refuse.
#include "host/Bmp.h"

#include "TempFolder.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <gtest/gtest.h>

namespace {

void put16(std::string& s, std::size_t at, std::uint16_t v)
{
    s[at] = char(v & 0xFF);
    s[at + 1] = char(v >> 8);
}
void put32(std::string& s, std::size_t at, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        s[at + std::size_t(i)] = char((v >> (8 * i)) & 0xFF);
}

struct HandMade {
    int bits;
    int width;
    int height;                        // negative: top-down
    std::vector<std::uint32_t> palette; // 0x00RRGGBB
    std::vector<std::string> rows;     // file order, padding included
    bool coreHeader = false;
    std::uint32_t coloursUsed = 0;
};

// Lays out a BMP from its parts, as a writer of the format would.
std::string build(const HandMade& m)
{
    std::uint32_t headerSize = m.coreHeader ? 12 : 40;
    std::size_t entry = m.coreHeader ? 3 : 4;
    std::size_t offset = 14 + headerSize + m.palette.size() * entry;
    std::string s(offset, '\0');
    s[0] = 'B';
    s[1] = 'M';
    put32(s, 10, std::uint32_t(offset));
    put32(s, 14, headerSize);
    if (m.coreHeader) {
        put16(s, 18, std::uint16_t(m.width));
        put16(s, 20, std::uint16_t(m.height));
        put16(s, 22, 1);
        put16(s, 24, std::uint16_t(m.bits));
    } else {
        put32(s, 18, std::uint32_t(m.width));
        put32(s, 22, std::uint32_t(m.height));
        put16(s, 26, 1);
        put16(s, 28, std::uint16_t(m.bits));
        put32(s, 46, m.coloursUsed);
    }
    for (std::size_t i = 0; i < m.palette.size(); ++i) {
        std::size_t at = 14 + headerSize + i * entry;
        s[at] = char(m.palette[i] & 0xFF);
        s[at + 1] = char((m.palette[i] >> 8) & 0xFF);
        s[at + 2] = char((m.palette[i] >> 16) & 0xFF);
    }
    for (const std::string& row : m.rows)
        s += row;
    put32(s, 2, std::uint32_t(s.size()));
    return s;
}

constexpr std::uint32_t A = 0x00112233, B = 0x00AABBCC, C = 0x00FF0080;

// Every file below holds the picture top [A B C] / bottom [C B A], but
// the 1-bit one.
std::vector<std::pair<std::string, std::string>> pictures()
{
    using namespace std::string_literals;
    std::vector<std::pair<std::string, std::string>> all;
    auto add = [&](std::string name, HandMade m) { all.emplace_back(std::move(name), build(m)); };
    add("1-bit", {1, 3, 2, {A, B}, {"\x80\0\0\0"s, "\x20\0\0\0"s}}); // two colours: [A A B] / [B A A]
    add("4-bit", {4, 3, 2, {0, A, B, C}, {"\x32\x10\0\0"s, "\x12\x30\0\0"s}, false, 4});
    add("8-bit", {8, 3, 2, {A, B, C}, {"\x02\x01\x00\0"s, "\x00\x01\x02\0"s}, false, 3});
    add("8-bit top-down", {8, 3, -2, {A, B, C}, {"\x00\x01\x02\0"s, "\x02\x01\x00\0"s}, false, 3});
    add("8-bit core header", {8, 3, 2, {A, B, C, 0}, {"\x02\x01\x00\0"s, "\x00\x01\x02\0"s}, true});
    std::string bottom24 = "\x80\x00\xFF\xCC\xBB\xAA\x33\x22\x11"s + "\0\0\0"s;
    std::string top24 = "\x33\x22\x11\xCC\xBB\xAA\x80\x00\xFF"s + "\0\0\0"s;
    add("24-bit", {24, 3, 2, {}, {bottom24, top24}});
    add("24-bit top-down", {24, 3, -2, {}, {top24, bottom24}});
    add("32-bit", {32, 3, 2, {}, {"\x80\x00\xFF\x01\xCC\xBB\xAA\x02\x33\x22\x11\x03"s,
                                  "\x33\x22\x11\xFF\xCC\xBB\xAA\xFF\x80\x00\xFF\xFF"s}});
    return all;
}

TEST(DecodeBmp, EachBitDepthFromAHandMadeFile)
{
    for (const auto& [name, file] : pictures()) {
        std::string error;
        std::optional<host::Image> image = host::decodeBmp(file, &error);
        ASSERT_TRUE(image.has_value()) << name << ": " << error;
        ASSERT_EQ(image->width, 3) << name;
        ASSERT_EQ(image->height, 2) << name;
        std::vector<std::uint32_t> expected = name == "1-bit" ? std::vector<std::uint32_t>{A, A, B, B, A, A}
                                                                : std::vector<std::uint32_t>{A, B, C, C, B, A};
        EXPECT_EQ(image->pixels, expected) << name;
    }
}

TEST(DecodeBmp, RefusesTruncatedOversizedAndInconsistentFiles)
{
    const std::string good = pictures()[2].second; // 8-bit, 3 colours, 8 bytes of rows
    auto changed = [&](std::size_t at, std::uint32_t v, bool sixteen = false) {
        std::string s = good;
        sixteen ? put16(s, at, std::uint16_t(v)) : put32(s, at, v);
        return s;
    };
    struct Case {
        const char* what;
        std::string file;
    } cases[] = {
        {"not BM", "XY" + good.substr(2)},
        {"header cut", good.substr(0, 40)},
        {"last row cut", good.substr(0, good.size() - 2)},
        {"data offset past the end", changed(10, 4096)},
        {"data offset inside the palette", changed(10, 60)},
        {"header size past the end", changed(14, 0x7FFFFFFF)},
        {"header size unknown", changed(14, 20)},
        {"width over the limit", changed(18, host::kBmpMaxSide + 1)},
        {"height over the limit", changed(22, std::uint32_t(-(host::kBmpMaxSide + 1)))},
        {"height INT_MIN", changed(22, std::uint32_t(INT_MIN))},
        {"zero width", changed(18, 0)},
        {"negative width", changed(18, std::uint32_t(-3))},
        {"two planes", changed(26, 2, true)},
        {"16-bit rows past the end", changed(28, 16, true)},
        {"run-length compression of another depth", changed(30, 2)},
        {"bit fields at 8 bits", changed(30, 3)},
        {"unknown compression", changed(30, 4)},
        {"more colours than the depth holds", changed(46, 300)},
        {"palette past the pixel data", changed(46, 200)},
        {"bit fields over the pixel data", [] {
             std::string s = pictures().back().second;
             put32(s, 30, 3);
             return s;
         }()},
        {"bit fields with no room for the masks", [] {
             std::string s = pictures().back().second;
             put32(s, 14, 41);
             put32(s, 30, 3);
             return s.substr(0, 56); // the masks would lie past the end
         }()},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(host::decodeBmp(c.file, &error).has_value()) << c.what;
        EXPECT_FALSE(error.empty()) << c.what;
    }

    // 32-bit with the usual masks is the plain layout under another name.
    std::string masked = pictures().back().second;
    masked.insert(54, std::string("\0\0\xFF\0\0\xFF\0\0\xFF\0\0\0", 12));
    put32(masked, 10, 66);
    put32(masked, 30, 3);
    std::optional<host::Image> plain = host::decodeBmp(masked);
    ASSERT_TRUE(plain.has_value());
    EXPECT_EQ(plain->pixels, (std::vector<std::uint32_t>{A, B, C, C, B, A}));

    // The last row's padding may be missing; any byte less is truncation.
    EXPECT_TRUE(host::decodeBmp(good.substr(0, good.size() - 1)).has_value());
    for (std::size_t n = 0; n + 1 < good.size(); ++n)
        EXPECT_FALSE(host::decodeBmp(good.substr(0, n)).has_value()) << n;
}

TEST(Bmp24, WritesWhatTheReaderReadsBack)
{
    host::Image image(5, 3); // 15 bytes a row: padding on every row
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x)
            image.at(x, y) = std::uint32_t(x * 0x35 + y * 0x1100 + (x ^ y) * 0x170000) & 0x00FFFFFF;

    std::string bytes = host::encodeBmp24(image);
    ASSERT_EQ(bytes.size(), 54u + 16u * 3u);
    EXPECT_EQ(bytes.substr(0, 2), "BM");
    EXPECT_EQ(std::uint8_t(bytes[28]), 24); // bits per pixel
    // Bottom-up: the first row in the file is the image's last, blue first.
    EXPECT_EQ(std::uint8_t(bytes[54]), image.at(0, 2) & 0xFF);
    EXPECT_EQ(std::uint8_t(bytes[56]), (image.at(0, 2) >> 16) & 0xFF);

    std::optional<host::Image> back = host::decodeBmp(bytes);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->pixels, image.pixels);

    testing_support::TempFolder folder;
    ASSERT_TRUE(host::writeBmp24(folder / "shot.bmp", image));
    std::optional<host::Image> read = host::readBmp(folder / "SHOT.BMP");
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(read->pixels, image.pixels);

    EXPECT_TRUE(host::encodeBmp24(host::Image()).empty());
    EXPECT_FALSE(host::writeBmp24(folder / "empty.bmp", host::Image()));
    std::string error;
    EXPECT_FALSE(host::readBmp(folder / "missing.bmp", &error).has_value());
    EXPECT_FALSE(error.empty());
}

// Reading from a file goes a block of rows at a time and the sides come from
// the headers alone: both must say what decoding the whole file says, for
// small files, for files of many blocks (the last row without its padding
// too) and for every file decoding refuses.
TEST(ReadBmp, FromAFileAgreesWithDecodingItsBytes)
{
    std::vector<std::pair<std::string, std::string>> files = pictures();
    host::Image large(1001, 700); // 3003 bytes a row: padded, many blocks
    for (int y = 0; y < large.height; ++y)
        for (int x = 0; x < large.width; ++x)
            large.at(x, y) = std::uint32_t(x * 0x010203 + y * 0x030100) & 0x00FFFFFF;
    const std::string large24 = host::encodeBmp24(large);
    files.emplace_back("large 24-bit", large24);
    files.emplace_back("large 24-bit, last row unpadded", large24.substr(0, large24.size() - 1));
    files.emplace_back("large 24-bit, last row cut", large24.substr(0, large24.size() - 4));
    {
        HandMade m{8, 1201, -400, {A, B, C}, {}, false, 3};
        for (int y = 0; y < 400; ++y) {
            std::string row(1204, '\0');
            for (int x = 0; x < 1201; ++x)
                row[std::size_t(x)] = char((x + y) % 3);
            m.rows.push_back(row);
        }
        files.emplace_back("large 8-bit top-down", build(m));
    }
    std::string wrongDepth = pictures()[2].second;
    put16(wrongDepth, 28, 7);
    files.emplace_back("unsupported depth", wrongDepth);
    files.emplace_back("header cut", pictures()[2].second.substr(0, 40));
    files.emplace_back("tiny", "BM");

    testing_support::TempFolder folder;
    for (const auto& [name, bytes] : files) {
        const std::string path = folder / "picture.bmp";
        {
            std::FILE* out = std::fopen(path.c_str(), "wb");
            ASSERT_NE(out, nullptr);
            ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), out), bytes.size());
            std::fclose(out);
        }
        std::string decodeError, readError, sizeError;
        const std::optional<host::Image> decoded = host::decodeBmp(bytes, &decodeError);
        const std::optional<host::Image> read = host::readBmp(path, &readError);
        const std::optional<host::BmpSize> size = host::readBmpSize(path, &sizeError);
        ASSERT_EQ(read.has_value(), decoded.has_value()) << name;
        ASSERT_EQ(size.has_value(), decoded.has_value()) << name;
        EXPECT_EQ(readError, decodeError) << name;
        EXPECT_EQ(sizeError, decodeError) << name;
        std::string rowsError;
        std::optional<host::BmpRowReader> rows = host::BmpRowReader::open(path, &rowsError);
        ASSERT_EQ(rows.has_value(), decoded.has_value()) << name;
        EXPECT_EQ(rowsError, decodeError) << name;
        if (decoded) {
            EXPECT_EQ(read->width, decoded->width) << name;
            EXPECT_EQ(read->pixels, decoded->pixels) << name;
            EXPECT_EQ(size->width, decoded->width) << name;
            EXPECT_EQ(size->height, decoded->height) << name;
            // Bands of rows from the bottom up, the top one short.
            ASSERT_EQ(rows->width(), decoded->width) << name;
            ASSERT_EQ(rows->height(), decoded->height) << name;
            host::Image banded(decoded->width, decoded->height, 0xDEADBEEF);
            for (int top = decoded->height; top > 0; top -= 7) {
                const int first = std::max(0, top - 7);
                ASSERT_TRUE(rows->readRows(first, top - first, banded.row(first))) << name;
            }
            EXPECT_EQ(banded.pixels, decoded->pixels) << name;
            EXPECT_FALSE(rows->readRows(decoded->height - 1, 2, banded.pixels.data())) << name;
            EXPECT_FALSE(rows->readRows(-1, 1, banded.pixels.data())) << name;
        }
    }

    // The file written a block at a time holds the bytes of the encoding.
    ASSERT_TRUE(host::writeBmp24(folder / "large.bmp", large));
    std::FILE* in = std::fopen((folder / "large.bmp").c_str(), "rb");
    ASSERT_NE(in, nullptr);
    std::string written(large24.size() + 1, '\0');
    written.resize(std::fread(written.data(), 1, written.size(), in));
    std::fclose(in);
    EXPECT_TRUE(written == large24);

    // Written from rows asked for one at a time, the same bytes; a row that
    // is not given stops the writing and keeps the old file.
    ASSERT_TRUE(host::writeBmp24Rows(folder / "rows.bmp", large.width, large.height,
                                     [&large](int y) { return large.row(y); }));
    EXPECT_TRUE(host::readBmp(folder / "rows.bmp")->pixels == large.pixels);
    EXPECT_FALSE(host::writeBmp24Rows(folder / "rows.bmp", large.width, large.height,
                                      [&large](int y) { return y == 3 ? nullptr : large.row(y); }));
    EXPECT_TRUE(host::readBmp(folder / "rows.bmp")->pixels == large.pixels);
}

// A file of any layout: `masks` are written after a 40-byte header or inside
// a larger one, then the palette, then `data`.
struct Layout {
    int width;
    int height;
    int bits;
    std::uint32_t compression = 0;
    std::uint32_t headerSize = 40;
    std::vector<std::uint32_t> masks;
    std::vector<std::uint32_t> palette;
    std::string data;
};

std::string layOut(const Layout& l)
{
    std::size_t masksAfter = l.headerSize == 40 ? l.masks.size() * 4 : 0;
    std::size_t offset = 14 + l.headerSize + masksAfter + l.palette.size() * 4;
    std::string s(offset, '\0');
    s[0] = 'B';
    s[1] = 'M';
    put32(s, 10, std::uint32_t(offset));
    put32(s, 14, l.headerSize);
    put32(s, 18, std::uint32_t(l.width));
    put32(s, 22, std::uint32_t(l.height));
    put16(s, 26, 1);
    put16(s, 28, std::uint16_t(l.bits));
    put32(s, 30, l.compression);
    put32(s, 34, std::uint32_t(l.data.size()));
    put32(s, 46, std::uint32_t(l.palette.size()));
    for (std::size_t i = 0; i < l.masks.size(); ++i)
        put32(s, 54 + 4 * i, l.masks[i]);
    for (std::size_t i = 0; i < l.palette.size(); ++i)
        put32(s, 14 + l.headerSize + masksAfter + 4 * i, l.palette[i]);
    s += l.data;
    put32(s, 2, std::uint32_t(s.size()));
    return s;
}

std::string littleEndian(std::initializer_list<std::uint32_t> values, int bytesEach)
{
    std::string out;
    for (std::uint32_t v : values)
        for (int i = 0; i < bytesEach; ++i)
            out += char((v >> (8 * i)) & 0xFF);
    return out;
}

TEST(DecodeBmp, SixteenAndThirtyTwoBitFilesThroughTheirMasks)
{
    using namespace std::string_literals;
    const std::string pad2 = "\0\0"s;
    struct Case {
        const char* what;
        Layout file;
        std::vector<std::uint32_t> expected;
    } cases[] = {
        // 16 bits without bit fields are 5-5-5; the top bit is no colour.
        {"16-bit 5-5-5", {3, 1, 16, 0, 40, {}, {}, littleEndian({0x7FFF, 0x7C00, 0xC210}, 2) + pad2},
         {0xFFFFFF, 0xFF0000, 0x848484}},
        {"16-bit 5-5-5 in a large header", {3, 1, 16, 0, 124, {}, {}, littleEndian({0x7FFF, 0x03E0, 0x001F}, 2) + pad2},
         {0xFFFFFF, 0x00FF00, 0x0000FF}},
        {"16-bit 5-5-5 as bit fields", {3, 1, 16, 3, 40, {0x7C00, 0x03E0, 0x001F}, {}, littleEndian({0x7FFF, 0x7C00, 0xC210}, 2) + pad2},
         {0xFFFFFF, 0xFF0000, 0x848484}},
        {"16-bit 5-6-5", {3, 1, 16, 3, 40, {0xF800, 0x07E0, 0x001F}, {}, littleEndian({0xFFFF, 0x07E0, 0x8410}, 2) + pad2},
         {0xFFFFFF, 0x00FF00, 0x848284}},
        {"16-bit 5-6-5 with a palette for small displays",
         {3, 1, 16, 3, 40, {0xF800, 0x07E0, 0x001F}, {0x123456, 0x654321}, littleEndian({0xFFFF, 0x07E0, 0x8410}, 2) + pad2},
         {0xFFFFFF, 0x00FF00, 0x848284}},
        {"16-bit 4-4-4, masks inside the header",
         {3, 1, 16, 3, 108, {0x0F00, 0x00F0, 0x000F}, {}, littleEndian({0x0F00, 0x0888, 0xF00F}, 2) + pad2},
         {0xFF0000, 0x888888, 0x0000FF}},
        {"32-bit, colours in the upper bytes",
         {2, 1, 32, 3, 40, {0xFF000000, 0x00FF0000, 0x0000FF00}, {}, littleEndian({0x112233FF, 0xAABBCC00}, 4)},
         {0x112233, 0xAABBCC}},
        {"32-bit 10-10-10", {2, 1, 32, 3, 56, {0x3FF00000, 0x000FFC00, 0x000003FF}, {}, littleEndian({0x3FF00200, 0xC00FFC00}, 4)},
         {0xFF0080, 0x00FF00}},
        // A mask of all 32 bits, one of a single bit and an empty one.
        {"32-bit masks of 32, 1 and 0 bits", {2, 1, 32, 3, 40, {0xFFFFFFFF, 0x80000000, 0}, {}, littleEndian({0xFFFFFFFF, 0x7FFFFFFF}, 4)},
         {0xFFFF00, 0x7F0000}},
    };
    for (const Case& c : cases) {
        std::string error;
        std::optional<host::Image> image = host::decodeBmp(layOut(c.file), &error);
        ASSERT_TRUE(image.has_value()) << c.what << ": " << error;
        EXPECT_EQ(image->pixels, c.expected) << c.what;
    }
    // The masks of a 40-byte header must be in the file.
    std::string cut = layOut(cases[3].file).substr(0, 60);
    put32(cut, 10, 54);
    EXPECT_FALSE(host::decodeBmp(cut).has_value());
}

constexpr std::uint32_t kBlack = 0;

// Palette of the run-length files: index n is A, B, C and then grey levels.
std::vector<std::uint32_t> runPalette()
{
    std::vector<std::uint32_t> p{A, B, C};
    while (p.size() < 16)
        p.push_back(std::uint32_t(p.size()) * 0x010101u);
    return p;
}

// A run-length file of 4 x 3 pixels; its stream starts with the bottom row.
std::optional<host::Image> decodeRuns(int bits, const std::string& stream)
{
    return host::decodeBmp(layOut({4, 3, bits, bits == 8 ? 1u : 2u, 40, {}, runPalette(), stream}));
}

TEST(DecodeBmp, RunLengthFilesOfEightAndFourBits)
{
    using namespace std::string_literals;
    struct Case {
        const char* what;
        int bits;
        std::string stream;
        std::vector<std::uint32_t> expected; // top row first
    } cases[] = {
        // The stream starts with the bottom row.
        {"8-bit runs and line ends", 8, "\x03\x00\x01\x01\x00\x00\x04\x02\x00\x00\x02\x01\x02\x00\x00\x01"s,
         {B, B, A, A, C, C, C, C, A, A, A, B}},
        // Literals of odd length are padded to whole 16-bit words.
        {"8-bit literals with and without padding", 8,
         "\x00\x03\x02\x01\x00\x00\x01\x02\x00\x00\x00\x04\x00\x01\x02\x01\x00\x00\x02\x02\x00\x01"s,
         {C, C, kBlack, kBlack, A, B, C, B, C, B, A, C}},
        {"8-bit delta skips pixels, which stay black", 8, "\x01\x01\x00\x02\x02\x01\x02\x02\x00\x01"s,
         {kBlack, kBlack, kBlack, kBlack, kBlack, kBlack, kBlack, C, B, kBlack, kBlack, kBlack}},
        // At 4 bits a run takes turns between the two halves of its byte.
        {"4-bit runs", 4, "\x04\x01\x00\x00\x03\x22\x00\x00\x02\x10\x00\x01"s,
         {B, A, kBlack, kBlack, C, C, C, kBlack, A, B, A, B}},
        {"4-bit literal of odd length with its padding", 4, "\x00\x05\x01\x20\x10\x00\x00\x01"s,
         {kBlack, kBlack, kBlack, kBlack, kBlack, kBlack, kBlack, kBlack, A, B, C, A}},
    };
    for (const Case& c : cases) {
        std::optional<host::Image> image = decodeRuns(c.bits, c.stream);
        ASSERT_TRUE(image.has_value()) << c.what;
        EXPECT_EQ(image->pixels, c.expected) << c.what;
    }
}

TEST(DecodeBmp, RunLengthStreamsNeverWriteOutsideThePicture)
{
    using namespace std::string_literals;
    const std::vector<std::uint32_t> allBlack(12, kBlack);
    struct Case {
        const char* what;
        std::string stream;
        std::vector<std::uint32_t> expected;
    } cases[] = {
        // A run past the right edge is cut there, not carried to the next row.
        {"run past the right edge", "\xFF\x01\x00\x00\x01\x02\x00\x01"s, {kBlack, kBlack, kBlack, kBlack, C, kBlack, kBlack, kBlack, B, B, B, B}},
        {"literal past the right edge", "\x00\x06\x00\x01\x02\x00\x01\x02\x00\x01"s, {kBlack, kBlack, kBlack, kBlack, kBlack, kBlack, kBlack, kBlack, A, B, C, A}},
        {"delta past the last row", "\x00\x02\x00\xFF\x02\x02\x00\x01"s, allBlack},
        {"delta past the right edge", "\x00\x02\xFF\x00\x02\x02\x00\x00\x01\x01\x00\x01"s,
         {kBlack, kBlack, kBlack, kBlack, B, kBlack, kBlack, kBlack, kBlack, kBlack, kBlack, kBlack}},
        {"more line ends than rows", "\x00\x00\x00\x00\x00\x00\x00\x00\x02\x01\x00\x01"s, allBlack},
        // A cut stream keeps what it gave; the rest is black.
        {"cut after the first row", "\x04\x02\x00\x00"s, {kBlack, kBlack, kBlack, kBlack, kBlack, kBlack, kBlack, kBlack, C, C, C, C}},
        {"cut inside a literal", "\x00\x04\x01\x02"s, {kBlack, kBlack, kBlack, kBlack, kBlack, kBlack, kBlack, kBlack, B, C, kBlack, kBlack}},
        {"cut inside a delta", "\x01\x01\x00\x02\x01"s, {kBlack, kBlack, kBlack, kBlack, kBlack, kBlack, kBlack, kBlack, B, kBlack, kBlack, kBlack}},
        {"no stream at all", ""s, allBlack},
        {"indices past the palette", "\x02\xF0\x00\x01"s, allBlack},
    };
    for (const Case& c : cases) {
        std::optional<host::Image> image = decodeRuns(8, c.stream);
        ASSERT_TRUE(image.has_value()) << c.what;
        EXPECT_EQ(image->pixels, c.expected) << c.what;
    }

    // A large picture takes memory only as its stream can fill it: a few
    // bytes naming the largest sides are refused, a stream that can fill
    // its picture is read.
    struct Claim {
        int width, height, bits;
        std::size_t streamBytes;
        bool read;
    } claims[] = {
        {16384, 16384, 4, 66, false},
        {16384, 16384, 8, 66, false},
        {4096, 512, 8, 16450, true},  // 255 pixels for two bytes, just enough
        {4096, 512, 8, 16448, false}, // two bytes short of that
        {1024, 1024, 8, 2, true},     // small enough to read whatever it holds
    };
    for (const Claim& c : claims) {
        std::string stream(c.streamBytes - 2, '\0');
        for (std::size_t at = 0; at + 1 < stream.size(); at += 2)
            stream[at] = '\xFF';
        stream += "\x00\x01"s;
        std::string error;
        const std::optional<host::Image> image = host::decodeBmp(
            layOut({c.width, c.height, c.bits, c.bits == 8 ? 1u : 2u, 40, {}, runPalette(), stream}), &error);
        EXPECT_EQ(image.has_value(), c.read) << c.width << " x " << c.height << ": " << error;
        if (!c.read) {
            EXPECT_EQ(error, "truncated BMP file");
        }
    }

    // Top-down is no layout of a compressed file.
    EXPECT_FALSE(host::decodeBmp(layOut({4, -3, 8, 1, 40, {}, runPalette(), "\x00\x01"s})).has_value());
    // Every cut of a file reads without passing its end or is refused.
    const std::string whole = layOut({4, 3, 4, 2, 40, {}, runPalette(), "\x00\x05\x01\x20\x10\x00\x03\x12\x00\x02\x01\x01\x00\x01"s});
    for (std::size_t n = 0; n < whole.size(); ++n)
        (void)host::decodeBmp(whole.substr(0, n));
}

} // namespace
