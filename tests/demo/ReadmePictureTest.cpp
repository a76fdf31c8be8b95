// The README's picture, committed as docs/demo-livery.png, against what the
// demo generator draws today, and the PNG reader that makes the comparison.
#include "demo/core/LiveryPicture.h"
#include "demo/core/PngFile.h"

#include "host/BoundedRead.h"

#include <cstdint>
#include <gtest/gtest.h>

#include <zlib.h>

namespace {

TEST(ReadmePicture, TheCommittedPictureIsWhatTheCodeDraws)
{
    const host::Image drawn = demo::drawLiveryPicture();
    // A build whose drawing returns an empty image skips the comparison instead of failing it.
    if (drawn.empty())
        GTEST_SKIP() << "this build has no recolouring to draw the picture with";
    std::string bytes;
    // DAPPLEX_SOURCE_ROOT joins the path by string-literal concatenation, so it must expand to a
    // string literal.
    ASSERT_TRUE(host::readWholeFile(DAPPLEX_SOURCE_ROOT "/docs/demo-livery.png", bytes, SIZE_MAX));
    const auto committed = demo::decodePng(bytes);
    // decodePng gives an empty result for input it refuses.
    ASSERT_TRUE(committed) << "docs/demo-livery.png is no PNG that the reader takes";
    ASSERT_EQ(committed->width, drawn.width);
    ASSERT_EQ(committed->height, drawn.height);
    int differing = 0;
    for (int y = 0; y < drawn.height; ++y)
        for (int x = 0; x < drawn.width; ++x)
            differing += (committed->at(x, y) & 0xFFFFFF) != (drawn.at(x, y) & 0xFFFFFF);
    EXPECT_EQ(differing, 0) << "docs/demo-livery.png is out of date: run scripts/draw-readme-picture";
}

// A picture whose rows the filters change: a gradient and some noise.
host::Image samplePicture()
{
    // A 37 x 11 picture starting at 0. Its width makes each row 111 RGB bytes.
    host::Image image(37, 11, 0);
    std::uint32_t seed = 12345;
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) {
            // A linear congruential step. Bits 16 to 23 of the seed give the blue noise.
            seed = seed * 1103515245u + 12345u;
            // Red is x * 7, at most 252, and green is y * 23, at most 230, so both fit a byte. The
            // top byte stays 0.
            image.at(x, y) = (std::uint32_t(x * 7) << 16) | (std::uint32_t(y * 23) << 8) | ((seed >> 16) & 0xFF);
        }
    return image;
}

TEST(PngFile, WrittenPicturesReadBackAndBrokenOnesAreRefused)
{
    const host::Image picture = samplePicture();
    const std::string png = demo::encodePng(picture);
    const auto back = demo::decodePng(png);
    // The picture written by encodePng must decode to the same size and the same RGB.
    ASSERT_TRUE(back);
    ASSERT_EQ(back->width, picture.width);
    ASSERT_EQ(back->height, picture.height);
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x)
            ASSERT_EQ(back->at(x, y) & 0xFFFFFF, picture.at(x, y)) << x << "," << y;

    // Dropping the last 20 bytes must be refused.
    EXPECT_FALSE(demo::decodePng(png.substr(0, png.size() - 20))) << "cut";
    std::string flipped = png;
    // The signature and IHDR take 8 + 25 bytes, so byte 40 is the last type byte of the second
    // chunk. That byte is covered by that chunk's CRC.
    flipped[40] = char(flipped[40] ^ 1);
    EXPECT_FALSE(demo::decodePng(flipped)) << "a byte changed under its CRC";
    // A buffer without the PNG signature.
    EXPECT_FALSE(demo::decodePng("GIF89a")) << "another kind";
}

// Rows written with each of the five filters decode to the same pixels.
TEST(PngFile, EveryRowFilterIsUndone)
{
    const host::Image picture = samplePicture();
    // 3 bytes per pixel, in red, green, blue order.
    const int stride = picture.width * 3;
    // c picks red (bits 16 to 23), green or blue. A neighbour left of column 0 or above row 0
    // counts as 0, as PNG filtering requires.
    auto byteAt = [&](int x, int y, int c) -> int {
        if (x < 0 || y < 0)
            return 0;
        return int((picture.at(x, y) >> (16 - 8 * c)) & 0xFF);
    };
    std::string raw;
    for (int y = 0; y < picture.height; ++y) {
        // Row y uses filter y % 5, so 11 rows use each of the five filters at least twice.
        const int filter = y % 5;
        raw.push_back(char(filter));
        for (int i = 0; i < stride; ++i) {
            const int x = i / 3, c = i % 3;
            const int value = byteAt(x, y, c), left = byteAt(x - 1, y, c), up = byteAt(x, y - 1, c),
                      upLeft = byteAt(x - 1, y - 1, c);
            int predicted = 0;
            // Filter 1 predicts from the left byte, 2 from the byte above, 3 from their floored
            // mean and 4 by Paeth. Filter 0 predicts 0.
            if (filter == 1)
                predicted = left;
            else if (filter == 2)
                predicted = up;
            else if (filter == 3)
                predicted = (left + up) / 2;
            else if (filter == 4) {
                // Paeth picks the neighbour closest to left + up - upLeft, breaking ties in the
                // order left, up, upLeft. With left 10, up 20 and upLeft 15, p is 15, pa and pb
                // are 5 and pc is 0, so upLeft is picked.
                const int p = left + up - upLeft;
                const int pa = std::abs(p - left), pb = std::abs(p - up), pc = std::abs(p - upLeft);
                predicted = pa <= pb && pa <= pc ? left : pb <= pc ? up : upLeft;
            }
            // The residual is stored modulo 256, as the decoder adds it back modulo 256.
            raw.push_back(char((value - predicted) & 0xFF));
        }
    }
    // The encoder's own file with its IDAT replaced by the filtered rows.
    std::string png = demo::encodePng(picture);
    // The chunk starts 4 bytes before its type, at its length field.
    const std::size_t idat = png.find("IDAT") - 4;
    // compressBound gives room for the worst case. compress2 then shrinks packedSize to the real
    // length.
    uLongf packedSize = compressBound(uLong(raw.size()));
    std::string packed(packedSize, '\0');
    // compress2 writes a zlib stream, the form PNG's IDAT data takes.
    ASSERT_EQ(compress2(reinterpret_cast<Bytef*>(packed.data()), &packedSize,
                        reinterpret_cast<const Bytef*>(raw.data()), uLong(raw.size()), 6), Z_OK);
    packed.resize(packedSize);
    std::string chunk;
    // The chunk length is written big-endian, most significant byte first.
    for (int shift = 24; shift >= 0; shift -= 8)
        chunk.push_back(char(packed.size() >> shift));
    const std::string body = "IDAT" + packed;
    chunk += body;
    // The CRC covers the chunk type and data, not the length.
    const auto crc = crc32(0L, reinterpret_cast<const Bytef*>(body.data()), uInt(body.size()));
    for (int shift = 24; shift >= 0; shift -= 8)
        chunk.push_back(char(crc >> shift));
    // Everything from the old IDAT's length field up to IEND's length field is replaced by the one
    // new chunk.
    const std::string rebuilt = png.substr(0, idat) + chunk + png.substr(png.find("IEND") - 4);

    const auto back = demo::decodePng(rebuilt);
    ASSERT_TRUE(back);
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x)
            ASSERT_EQ(back->at(x, y) & 0xFFFFFF, picture.at(x, y)) << x << "," << y;
}

} // namespace
