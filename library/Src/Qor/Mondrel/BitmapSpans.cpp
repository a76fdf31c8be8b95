// The span functions of the bitmap formats. The blend rules are those the
// stored images were drawn with, so their rounding is kept exactly: the
// 24-bit fill weighs 254 - a against a + 1, the 24-bit conversion 255 - a
// against a + 1, and the 565 fields are blended each on its own.
#include "Qor/Mondrel/BitmapSpans.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// GCC vectorises loops at -O2 only when asked; clang does so by itself.
#if defined(__GNUC__) && !defined(__clang__)
#define QOR_VECTORISED [[gnu::optimize("tree-vectorize")]]
#else
#define QOR_VECTORISED
#endif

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

// The rule's cases, as selections rather than branches so that a run of
// mixed alpha costs the same per pixel: a = 0 keeps the destination (w 0),
// a = 255 or d = 0 takes the source (w 256), d = 255 weighs a + 1 and
// keeps alpha 255, and otherwise alpha is 256 - ceil((255 - a)(255 - d) /
// 256) with w = (a + 256 - d) / 2.
// Every product fits in 16 bits (at most 256 x 255), so the arithmetic is
// kept in 16 bits, which is what lets the compiler run it on eight lanes.
static inline std::uint32_t Over(std::uint32_t s, std::uint32_t t)
{
    using U16 = std::uint16_t;
    const U16 a = U16(s >> 24), d = U16(t >> 24);
    const U16 general = U16(U16(a + 256 - d) >> 1);
    U16 w = d == 255 ? U16(a + 1) : general;
    const U16 rest = U16(U16(U16(255 - a) * U16(255 - d)) + 255);
    U16 alpha = d == 255 ? U16(255) : U16(256 - (rest >> 8));
    const bool take = a == 255 || d == 0;
    w = take ? U16(256) : w;
    alpha = take ? a : alpha;
    w = a == 0 ? U16(0) : w;
    alpha = a == 0 ? d : alpha;
    const U16 v = U16(256 - w);
    const auto mix = [w, v](std::uint32_t sc, std::uint32_t tc) {
        return std::uint32_t(U16(U16(U16(sc & 255) * w) >> 8) + U16(U16(U16(tc & 255) * v) >> 8));
    };
    return std::uint32_t(alpha) << 24 | mix(s >> 16, t >> 16) << 16 | mix(s >> 8, t >> 8) << 8 | mix(s, t);
}

PackedColor BlendOver(PackedColor s, PackedColor t)
{
    return PackedColor::FromValue(Over(s.Value(), t.Value()));
}

namespace {

// One pixel at a time, in a loop the compiler may run on several at once.
QOR_VECTORISED void OverEach(std::uint8_t* d, const std::uint8_t* s, int count)
{
    for (int i = 0; i < count; ++i) {
        std::uint32_t sv, tv;
        std::memcpy(&sv, s + 4 * i, 4);
        std::memcpy(&tv, d + 4 * i, 4);
        const std::uint32_t out = Over(sv, tv);
        std::memcpy(d + 4 * i, &out, 4);
    }
}

} // namespace

#if defined(__SSE2__)
namespace {

__m128i Select(__m128i mask, __m128i yes, __m128i no)
{
    return _mm_or_si128(_mm_and_si128(mask, yes), _mm_andnot_si128(mask, no));
}

// Over on eight pixels, four in each of s0, s1 over t0, t1. The weights and
// alphas of all eight are worked out once in 16-bit lanes with the same
// selections and products as the single pixel; each weight is then spread
// over its pixel's four channels. A channel is widened to c << 8, so the
// high half of its product with w is exactly (c * w) >> 8 with w up to 256.
void Over8(__m128i s0, __m128i s1, __m128i& t0, __m128i& t1)
{
    const __m128i zero = _mm_setzero_si128(), c255 = _mm_set1_epi16(255), c256 = _mm_set1_epi16(256);
    const __m128i a = _mm_packs_epi32(_mm_srli_epi32(s0, 24), _mm_srli_epi32(s1, 24));
    const __m128i d = _mm_packs_epi32(_mm_srli_epi32(t0, 24), _mm_srli_epi32(t1, 24));
    const __m128i opaque = _mm_cmpeq_epi16(d, c255);
    const __m128i general = _mm_srli_epi16(_mm_sub_epi16(_mm_add_epi16(a, c256), d), 1);
    __m128i w = Select(opaque, _mm_add_epi16(a, _mm_set1_epi16(1)), general);
    const __m128i rest = _mm_add_epi16(_mm_mullo_epi16(_mm_sub_epi16(c255, a), _mm_sub_epi16(c255, d)), c255);
    __m128i alpha = Select(opaque, c255, _mm_sub_epi16(c256, _mm_srli_epi16(rest, 8)));
    const __m128i take = _mm_or_si128(_mm_cmpeq_epi16(a, c255), _mm_cmpeq_epi16(d, zero));
    w = Select(take, c256, w);
    alpha = Select(take, a, alpha);
    const __m128i none = _mm_cmpeq_epi16(a, zero);
    w = _mm_andnot_si128(none, w);
    alpha = Select(none, d, alpha);

    const __m128i wLow = _mm_unpacklo_epi16(w, w), wHigh = _mm_unpackhi_epi16(w, w);
    const auto mix = [&](__m128i sc, __m128i tc, __m128i wc) {
        const __m128i vc = _mm_sub_epi16(c256, wc);
        return _mm_add_epi16(_mm_mulhi_epu16(_mm_unpacklo_epi8(zero, sc), wc),
                             _mm_mulhi_epu16(_mm_unpacklo_epi8(zero, tc), vc));
    };
    const auto mixHigh = [&](__m128i sc, __m128i tc, __m128i wc) {
        const __m128i vc = _mm_sub_epi16(c256, wc);
        return _mm_add_epi16(_mm_mulhi_epu16(_mm_unpackhi_epi8(zero, sc), wc),
                             _mm_mulhi_epu16(_mm_unpackhi_epi8(zero, tc), vc));
    };
    const __m128i colours = _mm_set1_epi32(0x00FFFFFF);
    const auto finish = [&](__m128i low, __m128i high, __m128i alphas) {
        return _mm_or_si128(_mm_and_si128(_mm_packus_epi16(low, high), colours), _mm_slli_epi32(alphas, 24));
    };
    t0 = finish(mix(s0, t0, _mm_unpacklo_epi32(wLow, wLow)), mixHigh(s0, t0, _mm_unpackhi_epi32(wLow, wLow)),
                _mm_unpacklo_epi16(alpha, zero));
    t1 = finish(mix(s1, t1, _mm_unpacklo_epi32(wHigh, wHigh)), mixHigh(s1, t1, _mm_unpackhi_epi32(wHigh, wHigh)),
                _mm_unpackhi_epi16(alpha, zero));
}

} // namespace
#endif

// Eight pixels at a time on SSE2; the rest, and every pixel elsewhere, one
// at a time.
void PackedOver32(void* dst, const void* src, int count)
{
    auto* d = static_cast<std::uint8_t*>(dst);
    auto* s = static_cast<const std::uint8_t*>(src);
    int i = 0;
#if defined(__SSE2__)
    for (; i + 8 <= count; i += 8) {
        auto* sp = reinterpret_cast<const __m128i*>(s + 4 * i);
        auto* dp = reinterpret_cast<__m128i*>(d + 4 * i);
        __m128i t0 = _mm_loadu_si128(dp), t1 = _mm_loadu_si128(dp + 1);
        Over8(_mm_loadu_si128(sp), _mm_loadu_si128(sp + 1), t0, t1);
        _mm_storeu_si128(dp, t0);
        _mm_storeu_si128(dp + 1, t1);
    }
#endif
    OverEach(d + 4 * i, s + 4 * i, count - i);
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
