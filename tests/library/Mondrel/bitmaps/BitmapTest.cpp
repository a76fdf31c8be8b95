// Bitmap storage and pixel access: pitch and size rules, the geometry that
// makes a bitmap invalid, ownership of copies, every span rule on every
// format with its floor arithmetic, single pixels and clears.
#include "Qor/Mondrel/bitmaps/Bitmap.h"
#include "Qor/Mondrel/bitmaps/BitmapSpans.h"
#include "BitmapMaking.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

using namespace Qor;

namespace {

// The using-declarations make the constructors and the protected GetBlitter usable from the tests.
struct Probe : Bitmap {
    using Bitmap::Bitmap;
    using Bitmap::GetBlitter;
};

using bitmaptest::Rgba;

} // namespace

TEST(Bitmap, PitchAndSizeFollowTheFormat)
{
    struct Case {
        Bitmap::Format format;
        int width, height;
        int pitch;
        unsigned bytes;
    } cases[] = {
        {Bitmap::Rgb24, 3, 2, 12, 24}, {Bitmap::Rgb565, 3, 1, 8, 8}, {Bitmap::Bits8, 5, 1, 8, 8},
        {Bitmap::Argb32, 3, 3, 12, 36},
    };
    // The pitch is the row's bytes rounded up to a multiple of 4: Rgb24 at width 3 has 9 bytes, so
    // the pitch is 12. The size is pitch times height, 12 * 2 = 24.
    for (const Case& c : cases) {
        Bitmap b(Size(c.width, c.height), c.format, nullptr);
        EXPECT_TRUE(b.IsValid());
        EXPECT_EQ(b.Pitch(), c.pitch) << c.format;
        EXPECT_EQ(b.GetNumBytes(), c.bytes) << c.format;
    }
}

TEST(Bitmap, GeometryThatCannotHoldItsPixelsIsInvalid)
{
    Bitmap b;
    // 8 bytes per row cannot hold 10 one-byte pixels.
    b.Init(Size(10, 4), 8, Bitmap::Bits8, nullptr, 0);
    EXPECT_FALSE(b.IsValid());
    // A row must hold width times bytes per pixel, not just width bytes.
    b.Init(Size(10, 4), 20, Bitmap::Argb32, nullptr, 0);
    EXPECT_FALSE(b.IsValid());
    // Pitch 0 is accepted where the too short pitches above are not.
    b.Init(Size(10, 4), 0, Bitmap::Argb32, nullptr, 0);
    EXPECT_TRUE(b.IsValid());
    // Sizes past the cap, negative and zero sizes, short byte counts.
    b.Init(Size(70000, 70000), 0, Bitmap::Argb32, nullptr, 0);
    EXPECT_FALSE(b.IsValid());
    // A row of 0x7fffffff four-byte pixels would not fit in an int.
    b.Init(Size(0x7fffffff, 1), 0, Bitmap::Argb32, nullptr, 0);
    EXPECT_FALSE(b.IsValid());
    b.Init(Size(-3, 4), 0, Bitmap::Argb32, nullptr, 0);
    EXPECT_FALSE(b.IsValid());
    // 4 x 4 pixels of 4 bytes need 64 bytes, and 10 are given.
    b.Init(Size(4, 4), 0, Bitmap::Argb32, nullptr, 10);
    EXPECT_FALSE(b.IsValid());
    // Opaque blocks are valid with any size; an empty one is allocated.
    b.Init(Size(0, 0), 0, Bitmap::Opaque, nullptr, 0);
    EXPECT_TRUE(b.IsValid());
    EXPECT_EQ(b.GetNumBytes(), 0u);
    // The all-ones address describes a bitmap without memory.
    Bitmap described(Size(3, 2), Bitmap::Rgb24, reinterpret_cast<std::uint8_t*>(~std::uintptr_t(0)));
    EXPECT_FALSE(described.IsValid());
    EXPECT_EQ(described.Pitch(), 12);
    EXPECT_EQ(Rect(described), Rect(0, 0, 3, 2));
    // These calls pass only if they leave the address unwritten.
    described.Clear(0xFFFFFFFFu);
    described.Line(Point(0, 0), Point(2, 1), PackedColor::white, 0);
}

TEST(Bitmap, NegativePitchOwnsBottomUpRows)
{
    Bitmap b;
    b.Init(Size(10, 3), -40, Bitmap::Argb32, nullptr, 0);
    ASSERT_TRUE(b.IsValid());
    // With a pitch of -40, each row takes 10 * 4 = 40 bytes and the block holds 3 * 40 = 120. Row
    // y starts 40 * y bytes below GetPtr().
    EXPECT_EQ(b.GetNumBytes(), 120u);
    b.Clear(0xFF102030u);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 10; ++x)
            EXPECT_EQ(b.Pixel(Point(x, y)).Value(), 0xFF102030u);
    // Clear without an argument writes 0.
    b.Clear();
    EXPECT_EQ(b.Pixel(Point(9, 2)).Value(), 0u);
    // Row 0 is the last row of the block.
    EXPECT_EQ(b.GetPtr(Point(0, 2)) + 2 * 40, b.GetPtr());
}

TEST(Bitmap, CopiesNeverShareOwnedPixels)
{
    Bitmap a(Size(4, 4), Bitmap::Argb32, nullptr);
    a.Clear(0xFF000001u);
    Bitmap b(a);
    Bitmap c;
    c = a;
    // Owned pixels are copied, by the copy constructor and by assignment alike, so a write through
    // b leaves a and c unchanged.
    EXPECT_NE(b.GetPtr(), a.GetPtr());
    EXPECT_NE(c.GetPtr(), a.GetPtr());
    b.Pixel(Point(1, 1), Rgba(9, 9, 9, 255));
    EXPECT_EQ(a.Pixel(Point(1, 1)).Value(), 0xFF000001u);
    EXPECT_EQ(c.Pixel(Point(1, 1)).Value(), 0xFF000001u);

    std::vector<std::uint32_t> mem(16, 7);
    Bitmap lent;
    lent.Init(Size(4, 4), 16, Bitmap::Argb32, reinterpret_cast<std::uint8_t*>(mem.data()), 0);
    {
        Bitmap borrowed(lent);
        // A copy of a bitmap in lent memory points at the same memory, and destroying it leaves
        // that memory alone: mem[0] stays 7.
        EXPECT_EQ(borrowed.GetPtr(), lent.GetPtr());
    }
    EXPECT_EQ(mem[0], 7u);
    // After Done the bitmap is still valid but empty.
    lent.Done();
    EXPECT_TRUE(lent.IsValid());
    EXPECT_EQ(Rect(lent), Rect(0, 0, 0, 0));
}

TEST(Bitmap, SubRectangleConstructorCopiesRowsAndClipsToTheSource)
{
    Bitmap src(Size(5, 4), Bitmap::Argb32, nullptr);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 5; ++x)
            src.Pixel(Point(x, y), PackedColor::FromValue(0xFF000000u | unsigned(y * 16 + x)));
    Bitmap part(src, Rect(1, 2, 3, 2));
    ASSERT_TRUE(part.IsValid());
    // The part starts at source (1, 2); its pixel (2, 1) is source (3, 3), 0x33.
    EXPECT_EQ(part.Pixel(Point(0, 0)).Value(), 0xFF000021u);
    EXPECT_EQ(part.Pixel(Point(2, 1)).Value(), 0xFF000033u);
    Bitmap over(src, Rect(3, 3, 10, 10));
    // Clipped to the 5 x 4 source, the rectangle from (3, 3) leaves 2 x 1 pixels.
    EXPECT_EQ(Rect(over), Rect(0, 0, 2, 1));
    EXPECT_EQ(over.Pixel(Point(1, 0)).Value(), 0xFF000034u);
    Bitmap outside(src, Rect(8, 0, 2, 2));
    EXPECT_FALSE(outside.IsValid());
}

TEST(Bitmap, PixelReadsOutsideAndOf565)
{
    Bitmap b(Size(2, 1), Bitmap::Rgb565, nullptr);
    // Reads outside the bitmap give 0xFFFFFFFF, and so does every read of the Opaque format.
    EXPECT_EQ(b.Pixel(Point(-1, 0)).Value(), 0xFFFFFFFFu);
    EXPECT_EQ(b.Pixel(Point(2, 0)).Value(), 0xFFFFFFFFu);
    const std::uint16_t words[2] = {0xFFFF, 0x8410};
    std::memcpy(b.GetPtr(), words, 4);
    // Each 565 field is shifted up without filling its low bits: 31 << 3 = 248 and 63 << 2 = 252.
    // In 0x8410 each field expands to 128.
    EXPECT_EQ(b.Pixel(Point(0, 0)), Rgba(248, 252, 248, 255));
    EXPECT_EQ(b.Pixel(Point(1, 0)), Rgba(128, 128, 128, 255));
    Bitmap opaque(Size(4, 4), Bitmap::Opaque, nullptr);
    EXPECT_EQ(opaque.Pixel(Point(0, 0)).Value(), 0xFFFFFFFFu);
}

TEST(Bitmap, Rgb565RoundTripsItsOwnValues)
{
    Bitmap b(Size(1, 1), Bitmap::Rgb565, nullptr);
    // Every seventh word, read as a colour and written back, must give the same word.
    for (unsigned w = 0; w < 65536; w += 7) {
        const std::uint16_t word = std::uint16_t(w);
        std::memcpy(b.GetPtr(), &word, 2);
        const PackedColor c = b.Pixel(Point(0, 0));
        b.Pixel(Point(0, 0), c);
        std::uint16_t back;
        std::memcpy(&back, b.GetPtr(), 2);
        ASSERT_EQ(back, word);
    }
}

TEST(Bitmap, ClearOnEachFormat)
{
    Bitmap b32(Size(3, 2), Bitmap::Argb32, nullptr);
    b32.Clear(0x80FFFFFFu);
    EXPECT_EQ(b32.Pixel(Point(2, 1)).Value(), 0x80FFFFFFu);
    Bitmap b24(Size(3, 2), Bitmap::Rgb24, nullptr);
    b24.Clear();
    b24.Clear(0x80FFFFFFu);
    // White at alpha 0x80 over cleared black gives 255 * 129 / 256 = 128, the weight a + 1 of the
    // fill rule.
    EXPECT_EQ(b24.Pixel(Point(2, 1)), Rgba(128, 128, 128, 255));
    Bitmap b16(Size(3, 2), Bitmap::Rgb565, nullptr);
    b16.Clear();
    b16.Clear(0x00FFFFFFu);
    // Alpha 0 adds only 255 / 256 of a channel, which floors to 0, so the cleared black stays and
    // reads back opaque.
    EXPECT_EQ(b16.Pixel(Point(1, 1)).Value(), 0xFF000000u);
    Bitmap opaque;
    opaque.Init(Size(4, 4), 0, Bitmap::Opaque, nullptr, 16);
    ASSERT_EQ(opaque.GetNumBytes(), 16u);
    std::memset(opaque.GetPtr(), 5, opaque.GetNumBytes());
    opaque.Clear();
    // Clear leaves the bytes of an Opaque block as they were.
    EXPECT_EQ(opaque.GetPtr()[3], 5);
}

// Every span rule on its formats: fill, blend and each conversion, with the
// floors the rules name.
TEST(Bitmap, SpanRulesWithTheirFloors)
{
    const PackedColor half = Rgba(255, 255, 255, 128);
    const PackedColor base = Rgba(16, 32, 48, 255);
    // 32-bit: fill stores, blend blends.
    Bitmap b32(Size(4, 1), Bitmap::Argb32, nullptr);
    b32.Clear(base.Value());
    b32.Line(Point(0, 0), Point(0, 0), half, 4);
    // Flag 4 blends. Over an opaque destination the weight is a + 1 = 129: 255 * 129 / 256 = 128,
    // plus 16 * 127 / 256 = 7, gives 135.
    EXPECT_EQ(b32.Pixel(Point(0, 0)), Rgba(135, 143, 151, 255));
    b32.Line(Point(1, 0), Point(1, 0), half, 0);
    // Flag 0 stores the colour, alpha included.
    EXPECT_EQ(b32.Pixel(Point(1, 0)), half);
    b32.Clear(Rgba(16, 32, 48, 128).Value());
    b32.Line(Point(0, 0), Point(0, 0), half, 4);
    // w = 128: 255 * 128 / 256 + t * 128 / 256.
    EXPECT_EQ(b32.Pixel(Point(0, 0)), Rgba(127 + 8, 127 + 16, 127 + 24, 192));
    b32.Clear(Rgba(16, 32, 48, 0).Value());
    b32.Line(Point(0, 0), Point(0, 0), half, 4);
    // A destination alpha of 0 takes the source as it is, and a source alpha of 0 then leaves the
    // pixel unchanged.
    EXPECT_EQ(b32.Pixel(Point(0, 0)), half);
    b32.Line(Point(0, 0), Point(0, 0), Rgba(1, 2, 3, 0), 4);
    EXPECT_EQ(b32.Pixel(Point(0, 0)), half);

    // 24-bit fill: weights 254 - a and a + 1.
    Bitmap b24(Size(2, 1), Bitmap::Rgb24, nullptr);
    b24.Clear(base.Value());
    b24.Pixel(Point(0, 0), Rgba(200, 100, 50, 100));
    EXPECT_EQ(b24.Pixel(Point(0, 0)), Rgba(16 * 154 / 256 + 200 * 101 / 256, 32 * 154 / 256 + 100 * 101 / 256,
                                           48 * 154 / 256 + 50 * 101 / 256, 255));
    // 565 fill, each field on its own.
    Bitmap b16(Size(2, 1), Bitmap::Rgb565, nullptr);
    b16.Clear(base.Value());
    // The base colour packs to r = 16 >> 3 = 2, g = 32 >> 2 = 8 and b = 48 >> 3 = 6.
    const std::uint16_t before = std::uint16_t(((16 >> 3) << 11) | ((32 >> 2) << 5) | (48 >> 3));
    std::uint16_t got;
    std::memcpy(&got, b16.GetPtr(), 2);
    EXPECT_EQ(got, before);
    b16.Pixel(Point(0, 0), Rgba(200, 100, 50, 100));
    std::memcpy(&got, b16.GetPtr(), 2);
    // Each field is blended in its own width: the source's 8-bit channel over 2048 (256 * 8) for
    // the 5-bit fields and over 1024 (256 * 4) for the 6-bit green.
    const unsigned r = 2 * 154 / 256 + 200 * 101 / 2048, g = 8 * 154 / 256 + 100 * 101 / 1024,
                   bl = 6 * 154 / 256 + 50 * 101 / 2048;
    EXPECT_EQ(got, std::uint16_t((r << 11) | (g << 5) | bl));

    // Conversions from 32-bit onto 24-bit: weights 255 - a and a + 1.
    Bitmap src(Size(3, 1), Bitmap::Argb32, nullptr);
    src.Pixel(Point(0, 0), Rgba(200, 100, 50, 100));
    src.Pixel(Point(1, 0), Rgba(1, 2, 3, 0));
    src.Pixel(Point(2, 0), Rgba(7, 8, 9, 255));
    Bitmap d24(Size(3, 1), Bitmap::Rgb24, nullptr);
    d24.Clear(base.Value());
    d24.CopyImage(src, Point(0, 0), 0);
    // At a = 100 the weights are 101 and 155, one more than the fill's 154.
    EXPECT_EQ(d24.Pixel(Point(0, 0)), Rgba(200 * 101 / 256 + 16 * 155 / 256, 100 * 101 / 256 + 32 * 155 / 256,
                                           50 * 101 / 256 + 48 * 155 / 256, 255));
    EXPECT_EQ(d24.Pixel(Point(1, 0)), base);
    EXPECT_EQ(d24.Pixel(Point(2, 0)), Rgba(7, 8, 9, 255));
    // 24 and 565 into the other formats.
    Bitmap d16(Size(3, 1), Bitmap::Rgb565, nullptr);
    d16.CopyImage(d24, Point(0, 0), 0);
    // (7, 8, 9) in 565 keeps 7 >> 3 = 0, 8 >> 2 = 2 and 9 >> 3 = 1, which read back as (0, 8, 8).
    EXPECT_EQ(d16.Pixel(Point(2, 0)), Rgba(0, 8, 8, 255));
    Bitmap d32(Size(3, 1), Bitmap::Argb32, nullptr);
    d32.CopyImage(d24, Point(0, 0), 0);
    EXPECT_EQ(d32.Pixel(Point(2, 0)), Rgba(7, 8, 9, 255));
    d32.CopyImage(d16, Point(0, 0), 0);
    EXPECT_EQ(d32.Pixel(Point(2, 0)), Rgba(0, 8, 8, 255));
    Bitmap e24(Size(3, 1), Bitmap::Rgb24, nullptr);
    e24.CopyImage(d16, Point(0, 0), 0);
    EXPECT_EQ(e24.Pixel(Point(2, 0)), Rgba(0, 8, 8, 255));
}

TEST(Bitmap, BlitterChoiceBySourceFormat)
{
    Probe b(Size(2, 2), Bitmap::Argb32, nullptr);
    // The blitter looked up by index 2 differs with blending on and off. Index 3 with blending
    // shares it, and indexes 0, 5 and 9 have none.
    EXPECT_NE(b.GetBlitter(2, true), b.GetBlitter(2, false));
    EXPECT_EQ(b.GetBlitter(3, true), b.GetBlitter(2, true));
    EXPECT_EQ(b.GetBlitter(0, true), nullptr);
    EXPECT_EQ(b.GetBlitter(5, false), nullptr);
    EXPECT_EQ(b.GetBlitter(9, false), nullptr);
}

// The 32-bit blend against its rule written out case by case, for every
// pair of source and destination alpha.
TEST(Bitmap, BlendOverFollowsItsRuleForEveryAlphaPair)
{
    const auto rule = [](PackedColor s, PackedColor t) {
        const unsigned a = s.a, d = t.a;
        // Source alpha 0 is tested first, so a = 0 over d = 0 keeps the target. Each side of mix
        // floors on its own.
        if (a == 0)
            return t;
        if (a == 255 || d == 0)
            return s;
        unsigned w, alpha;
        if (d == 255) {
            w = a + 1;
            alpha = 255;
        } else {
            alpha = 256 - ((255 - a) * (255 - d) + 255) / 256;
            w = (a + 256 - d) / 2;
        }
        const auto mix = [w](unsigned sc, unsigned tc) { return std::uint8_t(sc * w / 256 + tc * (256 - w) / 256); };
        return PackedColor(mix(s.r, t.r), mix(s.g, t.g), mix(s.b, t.b), std::uint8_t(alpha));
    };
    for (int a = 0; a < 256; ++a)
        for (int d = 0; d < 256; ++d) {
            // The channels change with a and d, so a wrong weight shows in at least one channel.
            const PackedColor s = Rgba(255, a, 17, a), t = Rgba(0, 255 - d, 255, d);
            ASSERT_EQ(Spans::BlendOver(s, t), rule(s, t)) << a << " " << d;
        }
}

// Each vector width the processor has blends every alpha pair as one pixel
// alone does, and touches nothing past the whole blocks it reports done (the
// span above reaches the narrower ones only for a run's last pixels).
TEST(Bitmap, EveryVectorWidthBlendsEveryAlphaPair)
{
    struct Width {
        const char* name;
        bool present;
        int (*blend)(std::uint8_t*, const std::uint8_t*, int);
    };
    const Width widths[] = {
        {"512-bit", Spans::Has512BitVectors(), Spans::PackedOver32On512},
        {"256-bit", Spans::HasWideVectors(), Spans::PackedOver32Wide},
    };
    std::vector<PackedColor> source, target;
    for (int a = 0; a < 256; ++a)
        for (int d = 0; d < 256; ++d) {
            source.push_back(Rgba(a * 5 % 256, 255 - d, a ^ d, a));
            target.push_back(Rgba(d * 11 % 256, a, 255 - a, d));
        }
    for (const Width& w : widths) {
        // Widths the processor lacks are skipped without failing.
        if (!w.present)
            continue;
        for (const int count : {65536, 65536 - 3}) {
            std::vector<PackedColor> out = target;
            const int done = w.blend(reinterpret_cast<std::uint8_t*>(out.data()),
                                     reinterpret_cast<const std::uint8_t*>(source.data()), count);
            // The blend may leave up to 63 trailing pixels undone, but never reports more than
            // count. Pixels past done must keep their target values.
            ASSERT_GT(done, count - 64) << w.name;
            ASSERT_LE(done, count) << w.name;
            for (std::size_t i = 0; i < out.size(); ++i)
                ASSERT_EQ(out[i], int(i) < done ? Spans::BlendOver(source[i], target[i]) : target[i])
                    << w.name << " " << count << " " << i;
        }
    }
}

// The blit's span works several pixels at a time; every pixel of a run,
// whatever its place in the run and the run's length, blends as one pixel
// alone does.
TEST(Bitmap, BlendSpanMatchesThePixelBlendAtEveryPlace)
{
    std::vector<PackedColor> source, target;
    for (int a = 0; a < 256; ++a)
        for (int d = 0; d < 256; ++d) {
            source.push_back(Rgba(a * 7 % 256, 255 - a, d * 13 % 256, a));
            target.push_back(Rgba(d, a * 3 % 256, 255 - d, d));
        }
    // Starts 0, 1 and 5 shift the run's alignment. Counts 7, 8 and 9 fall around a multiple of 8,
    // and every pixel outside the run must stay as it was.
    for (const int start : {0, 1, 5})
        for (const int count : {0, 1, 7, 8, 9, 65536 - 5}) {
            std::vector<PackedColor> out = target;
            Spans::PackedOver32(out.data() + start, source.data() + start, count);
            for (std::size_t i = 0; i < out.size(); ++i) {
                const bool inside = int(i) >= start && int(i) < start + count;
                ASSERT_EQ(out[i], inside ? Spans::BlendOver(source[i], target[i]) : target[i])
                    << start << " " << count << " " << i;
            }
        }
}
