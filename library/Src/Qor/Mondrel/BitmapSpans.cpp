// The span functions of the bitmap formats. The blend rules are those the
// stored images were drawn with, so their rounding is kept exactly: the
// 24-bit fill weighs 254 - a against a + 1, the 24-bit conversion 255 - a
// against a + 1, and the 565 fields are blended each on its own.
#include "Qor/Mondrel/BitmapSpans.h"

#include <cstring>

namespace Qor::Spans {

namespace {

std::uint16_t Load16(const std::uint8_t* p)
{
    std::uint16_t w;
    std::memcpy(&w, p, 2);
    return w;
}

void Store16(std::uint8_t* p, std::uint16_t w) { std::memcpy(p, &w, 2); }

PackedColor Load32(const std::uint8_t* p)
{
    PackedColor c;
    std::memcpy(&c, p, 4);
    return c;
}

void Store32One(std::uint8_t* p, PackedColor c) { std::memcpy(p, &c, 4); }

std::uint16_t To565(PackedColor c)
{
    return std::uint16_t(((c.r >> 3) << 11) | ((c.g >> 2) << 5) | (c.b >> 3));
}

PackedColor From565(std::uint16_t w)
{
    return PackedColor(std::uint8_t(((w >> 11) & 31) << 3), std::uint8_t(((w >> 5) & 63) << 2),
                       std::uint8_t((w & 31) << 3), 255);
}

// One pixel of the 565 fill and conversion rule.
std::uint16_t Over565(std::uint16_t old, PackedColor c)
{
    if (c.a == 255)
        return To565(c);
    const unsigned keep = 254u - c.a, take = c.a + 1u;
    const unsigned r = ((old >> 11) & 31) * keep / 256 + c.r * take / 2048;
    const unsigned g = ((old >> 5) & 63) * keep / 256 + c.g * take / 1024;
    const unsigned b = (old & 31) * keep / 256 + c.b * take / 2048;
    return std::uint16_t((r << 11) | (g << 5) | b);
}

} // namespace

void Nop(void*, const void*, int) {}
void NopFill(void*, PackedColor, int, int) {}

void From24ToPacked(void* dst, const void* src, int count)
{
    auto* d = static_cast<std::uint8_t*>(dst);
    auto* s = static_cast<const std::uint8_t*>(src);
    for (int i = 0; i < count; ++i, d += 4, s += 3)
        Store32One(d, PackedColor(s[2], s[1], s[0], 255));
}

void From565ToPacked(void* dst, const void* src, int count)
{
    auto* d = static_cast<std::uint8_t*>(dst);
    auto* s = static_cast<const std::uint8_t*>(src);
    for (int i = 0; i < count; ++i, d += 4, s += 2)
        Store32One(d, From565(Load16(s)));
}

void From565To24(void* dst, const void* src, int count)
{
    auto* d = static_cast<std::uint8_t*>(dst);
    auto* s = static_cast<const std::uint8_t*>(src);
    for (int i = 0; i < count; ++i, d += 3, s += 2) {
        const PackedColor c = From565(Load16(s));
        d[0] = c.b;
        d[1] = c.g;
        d[2] = c.r;
    }
}

void From24To565(void* dst, const void* src, int count)
{
    auto* d = static_cast<std::uint8_t*>(dst);
    auto* s = static_cast<const std::uint8_t*>(src);
    for (int i = 0; i < count; ++i, d += 2, s += 3)
        Store16(d, To565(PackedColor(s[2], s[1], s[0])));
}

// The copies may run inside one bitmap (tiling repeats a row into itself a
// period further on, one pixel at a time), so they move memory, not copy it.
void Copy32(void* dst, const void* src, int count)
{
    if (count > 0)
        std::memmove(dst, src, std::size_t(count) * 4);
}

void Copy24(void* dst, const void* src, int count)
{
    if (count > 0)
        std::memmove(dst, src, std::size_t(count) * 3);
}

void Copy16(void* dst, const void* src, int count)
{
    if (count > 0)
        std::memmove(dst, src, std::size_t(count) * 2);
}

void PackedTo24(void* dst, const void* src, int count)
{
    auto* d = static_cast<std::uint8_t*>(dst);
    auto* s = static_cast<const std::uint8_t*>(src);
    for (int i = 0; i < count; ++i, d += 3, s += 4) {
        const PackedColor c = Load32(s);
        if (c.a == 0)
            continue;
        if (c.a == 255) {
            d[0] = c.b;
            d[1] = c.g;
            d[2] = c.r;
            continue;
        }
        const unsigned take = c.a + 1u, keep = 255u - c.a;
        d[0] = std::uint8_t(c.b * take / 256 + d[0] * keep / 256);
        d[1] = std::uint8_t(c.g * take / 256 + d[1] * keep / 256);
        d[2] = std::uint8_t(c.r * take / 256 + d[2] * keep / 256);
    }
}

void PackedTo565(void* dst, const void* src, int count)
{
    auto* d = static_cast<std::uint8_t*>(dst);
    auto* s = static_cast<const std::uint8_t*>(src);
    for (int i = 0; i < count; ++i, d += 2, s += 4) {
        const PackedColor c = Load32(s);
        if (c.a != 0)
            Store16(d, Over565(Load16(d), c));
    }
}

PackedColor BlendOver(PackedColor s, PackedColor t)
{
    const unsigned a = s.a, d = t.a;
    if (a == 0)
        return t;
    if (a == 255 || d == 0)
        return s;
    unsigned w;
    std::uint8_t alpha;
    if (d == 255) {
        w = a + 1;
        alpha = 255;
    } else {
        const unsigned rest = (255 - a) * (255 - d);
        alpha = std::uint8_t(256 - (rest + 255) / 256);
        w = (a + 256 - d) / 2;
    }
    const unsigned v = 256 - w;
    return PackedColor(std::uint8_t(s.r * w / 256 + t.r * v / 256), std::uint8_t(s.g * w / 256 + t.g * v / 256),
                       std::uint8_t(s.b * w / 256 + t.b * v / 256), alpha);
}

void PackedOver32(void* dst, const void* src, int count)
{
    auto* d = static_cast<std::uint8_t*>(dst);
    auto* s = static_cast<const std::uint8_t*>(src);
    for (int i = 0; i < count; ++i, d += 4, s += 4)
        Store32One(d, BlendOver(Load32(s), Load32(d)));
}

void Store32(void* dst, PackedColor colour, int count, int stride)
{
    auto* d = static_cast<std::uint8_t*>(dst);
    const std::ptrdiff_t step = stride ? stride : 4;
    for (int i = 0; i < count; ++i, d += step)
        Store32One(d, colour);
}

void Blend32(void* dst, PackedColor colour, int count, int stride)
{
    if (colour.a == 0)
        return;
    auto* d = static_cast<std::uint8_t*>(dst);
    const std::ptrdiff_t step = stride ? stride : 4;
    for (int i = 0; i < count; ++i, d += step)
        Store32One(d, BlendOver(colour, Load32(d)));
}

void Fill24(void* dst, PackedColor c, int count, int stride)
{
    if (c.a == 0)
        return;
    auto* d = static_cast<std::uint8_t*>(dst);
    const std::ptrdiff_t step = stride ? stride : 3;
    const unsigned keep = 254u - c.a, take = c.a + 1u;
    for (int i = 0; i < count; ++i, d += step) {
        if (c.a == 255) {
            d[0] = c.b;
            d[1] = c.g;
            d[2] = c.r;
        } else {
            d[0] = std::uint8_t(d[0] * keep / 256 + c.b * take / 256);
            d[1] = std::uint8_t(d[1] * keep / 256 + c.g * take / 256);
            d[2] = std::uint8_t(d[2] * keep / 256 + c.r * take / 256);
        }
    }
}

void Fill565(void* dst, PackedColor c, int count, int stride)
{
    if (c.a == 0)
        return;
    auto* d = static_cast<std::uint8_t*>(dst);
    const std::ptrdiff_t step = stride ? stride : 2;
    for (int i = 0; i < count; ++i, d += step)
        Store16(d, Over565(Load16(d), c));
}

} // namespace Qor::Spans
