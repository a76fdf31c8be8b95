// The span functions of the bitmap formats. The blend rules are those the
// stored images were drawn with, so their rounding is kept exactly: the
// 24-bit fill weighs 254 - a against a + 1, the 24-bit conversion 255 - a
// against a + 1, and the 565 fields are blended each on its own.
#include "Qor/Mondrel/bitmaps/BitmapSpans.h"

#include "Qor/Mondrel/bitmaps/BitmapOver.h"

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

// The 128-bit operations of the blend's kernel.
struct Sse2 {
    using V = __m128i;
    using M = V;
    static constexpr int kPixels = 4;
    static V Load(const std::uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const V*>(p)); }
    static void Store(std::uint8_t* p, V v) { _mm_storeu_si128(reinterpret_cast<V*>(p), v); }
    static V Zero() { return _mm_setzero_si128(); }
    static V Set16(int x) { return _mm_set1_epi16(short(x)); }
    static V Set32(int x) { return _mm_set1_epi32(x); }
    static V And(V a, V b) { return _mm_and_si128(a, b); }
    static V Or(V a, V b) { return _mm_or_si128(a, b); }
    static V AndNot(V a, V b) { return _mm_andnot_si128(a, b); }
    static V Add16(V a, V b) { return _mm_add_epi16(a, b); }
    static V Sub16(V a, V b) { return _mm_sub_epi16(a, b); }
    static V Mullo16(V a, V b) { return _mm_mullo_epi16(a, b); }
    static V MulHi16(V a, V b) { return _mm_mulhi_epu16(a, b); }
    static V CmpEq16(V a, V b) { return _mm_cmpeq_epi16(a, b); }
    static V Srli16(V a, int n) { return _mm_srli_epi16(a, n); }
    static V Srli32(V a, int n) { return _mm_srli_epi32(a, n); }
    static V Slli32(V a, int n) { return _mm_slli_epi32(a, n); }
    static V Packs32(V a, V b) { return _mm_packs_epi32(a, b); }
    static V PackUs16(V a, V b) { return _mm_packus_epi16(a, b); }
    static V UnpackLo8(V a, V b) { return _mm_unpacklo_epi8(a, b); }
    static V UnpackHi8(V a, V b) { return _mm_unpackhi_epi8(a, b); }
    static V UnpackLo16(V a, V b) { return _mm_unpacklo_epi16(a, b); }
    static V UnpackHi16(V a, V b) { return _mm_unpackhi_epi16(a, b); }
    static V UnpackLo32(V a, V b) { return _mm_unpacklo_epi32(a, b); }
    static V UnpackHi32(V a, V b) { return _mm_unpackhi_epi32(a, b); }
};

} // namespace
#endif

// Whether the processor reports an instruction set, named as the compiler's
// test wants it (a literal); false where there is no such test.
#if (defined(__x86_64__) || defined(__i386__)) && defined(__GNUC__)
#define QOR_PROCESSOR_HAS(set) __builtin_cpu_supports(set)
#else
#define QOR_PROCESSOR_HAS(set) false
#endif

bool HasWideVectors()
{
    static const bool has = QOR_PROCESSOR_HAS("avx2");
    return has;
}

bool Has512BitVectors()
{
    static const bool has = QOR_PROCESSOR_HAS("avx512bw");
    return has;
}

// Whole blocks on the widest vectors the processor has, then on each
// narrower set down to 128 bits, then one pixel at a time (everything, where
// there are no vectors).
void PackedOver32(void* dst, const void* src, int count)
{
    auto* d = static_cast<std::uint8_t*>(dst);
    auto* s = static_cast<const std::uint8_t*>(src);
    int i = 0;
    if (count > 0 && Has512BitVectors())
        i = PackedOver32On512(d, s, count);
    if (count > i && HasWideVectors())
        i += PackedOver32Wide(d + 4 * i, s + 4 * i, count - i);
#if defined(__SSE2__)
    i += OverBlocks<Sse2>(d + 4 * i, s + 4 * i, count - i);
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
