// Row loops of the colouring formula, four pixels at a time with SSE2 (part of
// every x86-64 processor) and one at a time elsewhere and for the tail. Both
// paths compute the same integer expression, so they agree bit for bit.
#include "document/core/PixelFormula.h"

#include "document/core/Rgb.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace document {

namespace {

inline std::uint32_t keepFourthByte(std::uint32_t computed, std::uint32_t old)
{
    return (computed & kRgbBits) | (old & ~kRgbBits);
}

#if defined(__SSE2__)
// Eight 16-bit products of bytes, divided by 255 with rounding.
inline __m128i multiplyLanes(__m128i s, __m128i c)
{
    const __m128i t = _mm_add_epi16(_mm_mullo_epi16(s, c), _mm_set1_epi16(128));
    return _mm_srli_epi16(_mm_add_epi16(t, _mm_srli_epi16(t, 8)), 8);
}

inline __m128i multiplyFour(__m128i s, __m128i c)
{
    const __m128i zero = _mm_setzero_si128();
    const __m128i low = multiplyLanes(_mm_unpacklo_epi8(s, zero), _mm_unpacklo_epi8(c, zero));
    const __m128i high = multiplyLanes(_mm_unpackhi_epi8(s, zero), _mm_unpackhi_epi8(c, zero));
    return _mm_packus_epi16(low, high);
}

inline __m128i load(const std::uint32_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
inline void store(std::uint32_t* p, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }
#endif

} // namespace

void multiplyRow(std::uint32_t* dst, const std::uint32_t* shading, const std::uint32_t* colour, int count)
{
    int i = 0;
#if defined(__SSE2__)
    const __m128i rgb = _mm_set1_epi32(int(kRgbBits));
    for (; i + 4 <= count; i += 4) {
        const __m128i product = multiplyFour(load(shading + i), load(colour + i));
        store(dst + i, _mm_or_si128(_mm_and_si128(product, rgb), _mm_andnot_si128(rgb, load(dst + i))));
    }
#endif
    for (; i < count; ++i)
        dst[i] = keepFourthByte(multiplyPixel(shading[i], colour[i]), dst[i]);
}

void recolourRowWhere(std::uint32_t* dst, const std::uint32_t* shading, const std::uint32_t* mask, int count,
                      std::uint32_t colour, std::uint32_t maskColour)
{
    maskColour &= kRgbBits;
    int i = 0;
#if defined(__SSE2__)
    const __m128i rgb = _mm_set1_epi32(int(kRgbBits));
    const __m128i wanted = _mm_set1_epi32(int(maskColour));
    const __m128i paint = _mm_set1_epi32(int(colour));
    for (; i + 4 <= count; i += 4) {
        const __m128i hit = _mm_cmpeq_epi32(_mm_and_si128(load(mask + i), rgb), wanted);
        const __m128i take = _mm_and_si128(hit, rgb);
        const __m128i product = multiplyFour(load(shading + i), paint);
        store(dst + i, _mm_or_si128(_mm_and_si128(product, take), _mm_andnot_si128(take, load(dst + i))));
    }
#endif
    for (; i < count; ++i)
        if ((mask[i] & kRgbBits) == maskColour)
            dst[i] = keepFourthByte(multiplyPixel(shading[i], colour), dst[i]);
}

} // namespace document
