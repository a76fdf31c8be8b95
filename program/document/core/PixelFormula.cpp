// Row loops of the colouring formula, four pixels at a time with SSE2 (part of
// every x86-64 processor) and one at a time elsewhere and for the tail. Both
// paths compute the same integer expression, so they agree bit for bit.
//
// The recolouring loops store a block of pixels only where it changes: a view
// coloured again mostly gets the pixels it already holds, and a recolour of
// one mask region leaves most of the view alone. A store of unchanged bytes
// still dirties the cache line, which then costs a write-back; the comparison
// is made against the destination the loop reads anyway for its fourth byte.
#include "document/core/PixelFormula.h"

#include "document/core/Rgb.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define DOCUMENT_HAVE_AVX2_PATH 1
#endif

namespace document {

namespace {

inline std::uint32_t keepFourthByte(std::uint32_t computed, std::uint32_t old)
{
    return (computed & kRgbBits) | (old & ~kRgbBits);
}

// One pixel of a recolouring loop: its colour bytes, stored only if they
// change it.
inline void recolourPixel(std::uint32_t& pixel, std::uint32_t computed)
{
    const std::uint32_t result = keepFourthByte(computed, pixel);
    if (result != pixel)
        pixel = result;
}

#if defined(__SSE2__)
// Eight 16-bit products of bytes, divided by 255 with rounding: with
// t = s x c + 128, (t x 257) >> 16 equals (t + (t >> 8)) >> 8.
inline __m128i multiplyLanes(__m128i s, __m128i c)
{
    const __m128i t = _mm_add_epi16(_mm_mullo_epi16(s, c), _mm_set1_epi16(128));
    return _mm_mulhi_epu16(t, _mm_set1_epi16(257));
}

inline __m128i lowLanes(__m128i v) { return _mm_unpacklo_epi8(v, _mm_setzero_si128()); }
inline __m128i highLanes(__m128i v) { return _mm_unpackhi_epi8(v, _mm_setzero_si128()); }

// Four pixels times four colours given as low and high 16-bit lanes.
inline __m128i multiplyFourLanes(__m128i s, __m128i colourLow, __m128i colourHigh)
{
    return _mm_packus_epi16(multiplyLanes(lowLanes(s), colourLow), multiplyLanes(highLanes(s), colourHigh));
}

inline __m128i multiplyFour(__m128i s, __m128i c)
{
    return multiplyFourLanes(s, lowLanes(c), highLanes(c));
}

inline __m128i load(const std::uint32_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
inline void store(std::uint32_t* p, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }

// Stores four pixels where they differ from `old`, the four read from p.
inline void storeIfChanged(std::uint32_t* p, __m128i v, __m128i old)
{
    if (_mm_movemask_epi8(_mm_cmpeq_epi8(v, old)) != 0xFFFF)
        store(p, v);
}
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

namespace {

// The colour of mask pixel m, asking the map only when m starts a new run.
struct RunLookup {
    MaskRun& run;
    MaskColourLookup lookup;
    const void* context;
    std::uint32_t operator()(std::uint32_t m) const
    {
        m &= kRgbBits;
        if (!run.valid || m != run.mask)
            run = {m, lookup(context, m), true};
        return run.colour;
    }
};

#if defined(DOCUMENT_HAVE_AVX2_PATH)
// Eight pixels at a time where the processor has AVX2. The byte unpacks and
// the pack work within each 128-bit half alike, so the pixels keep their
// order.
__attribute__((target("avx2"))) inline __m256i lanes(__m256i s, __m256i colourLow, __m256i colourHigh)
{
    const __m256i zero = _mm256_setzero_si256();
    const __m256i round = _mm256_set1_epi16(128);
    const __m256i by257 = _mm256_set1_epi16(257);
    const __m256i lo = _mm256_mulhi_epu16(_mm256_add_epi16(_mm256_mullo_epi16(_mm256_unpacklo_epi8(s, zero), colourLow), round), by257);
    const __m256i hi = _mm256_mulhi_epu16(_mm256_add_epi16(_mm256_mullo_epi16(_mm256_unpackhi_epi8(s, zero), colourHigh), round), by257);
    return _mm256_packus_epi16(lo, hi);
}

// Asks for the bytes 2 KB past p to be on their way into the cache. The three
// streams of a walk cross a 4 KB page every 1024 pixels and run on into the
// next row, where the processor's own prefetcher stops and starts again; a
// request this far ahead keeps them coming. The address is only computed as
// a number: past the end of an image nothing is read, a prefetch never
// faults.
inline void prefetchAhead(const std::uint32_t* p)
{
    _mm_prefetch(reinterpret_cast<const char*>(reinterpret_cast<std::uintptr_t>(p) + 2048), _MM_HINT_T0);
}

// Stores eight pixels where they differ from `old`, the eight read from p.
__attribute__((target("avx2"))) inline void storeIfChanged(std::uint32_t* p, __m256i v, __m256i old)
{
    if (_mm256_movemask_epi8(_mm256_cmpeq_epi8(v, old)) != -1)
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v);
}

// Eight pixels times the colours given as low and high 16-bit lanes, stored
// where they change; the colours' fourth bytes are zero, so are the
// products'.
__attribute__((target("avx2"))) inline void colourEight(std::uint32_t* dst, const std::uint32_t* shading,
                                                        __m256i colourLow, __m256i colourHigh)
{
    const __m256i keep = _mm256_set1_epi32(int(~kRgbBits));
    const __m256i old = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(dst));
    const __m256i s = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(shading));
    storeIfChanged(dst, _mm256_or_si256(lanes(s, colourLow, colourHigh), _mm256_and_si256(keep, old)), old);
}

// The blocks of eight from i on that lie wholly in the run of one mask colour,
// painted with its paint colour; answers where the run's blocks end. It makes
// no call, so its constants stay in registers.
__attribute__((target("avx2"), noinline)) int colourRunEight(std::uint32_t* dst, const std::uint32_t* shading,
                                                             const std::uint32_t* mask, int i, int count,
                                                             std::uint32_t runMask, std::uint32_t paint)
{
    const __m256i rgb = _mm256_set1_epi32(int(kRgbBits));
    const __m256i wanted = _mm256_set1_epi32(int(runMask));
    const __m256i paintLanes = _mm256_unpacklo_epi8(_mm256_set1_epi32(int(paint & kRgbBits)), _mm256_setzero_si256());
    for (; i + 8 <= count; i += 8) {
        const __m256i m = _mm256_and_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(mask + i)), rgb);
        if (_mm256_movemask_epi8(_mm256_cmpeq_epi32(m, wanted)) != -1)
            break;
        prefetchAhead(mask + i);
        prefetchAhead(shading + i);
        prefetchAhead(dst + i);
        colourEight(dst + i, shading + i, paintLanes, paintLanes);
    }
    return i;
}

// The paint colours of a block of eight whose mask colours are not all the
// run's: one lookup for each mask colour in it, made at its first pixel, and
// the run left at the block's last pixel. The colours are put together in
// registers: eight stores read back as one vector would stall.
__attribute__((target("avx2"))) __m256i mixedColours(const std::uint32_t* mask, const RunLookup& colourOf)
{
    const __m256i m = _mm256_and_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(mask)),
                                       _mm256_set1_epi32(int(kRgbBits)));
    __m256i colours = _mm256_setzero_si256();
    unsigned pending = 0xFF;
    while (pending != 0) {
        const std::uint32_t wanted = mask[__builtin_ctz(pending)] & kRgbBits;
        const __m256i same = _mm256_cmpeq_epi32(m, _mm256_set1_epi32(int(wanted)));
        colours = _mm256_blendv_epi8(colours, _mm256_set1_epi32(int(colourOf(wanted) & kRgbBits)), same);
        pending &= ~unsigned(_mm256_movemask_ps(_mm256_castsi256_ps(same)));
    }
    colourOf(mask[7]);
    return colours;
}

// The walk alternates between the blocks inside the current run and one
// block where the mask colour changes; answers how many pixels it did.
__attribute__((target("avx2"))) int throughMaskEight(std::uint32_t* dst, const std::uint32_t* shading,
                                                     const std::uint32_t* mask, int count, const RunLookup& colourOf)
{
    const MaskRun& run = colourOf.run;
    int i = 0;
    while (i + 8 <= count) {
        if (run.valid) {
            i = colourRunEight(dst, shading, mask, i, count, run.mask, run.colour);
            if (i + 8 > count)
                break;
        }
        const __m256i c = mixedColours(mask + i, colourOf);
        const __m256i zero = _mm256_setzero_si256();
        colourEight(dst + i, shading + i, _mm256_unpacklo_epi8(c, zero), _mm256_unpackhi_epi8(c, zero));
        i += 8;
    }
    return i;
}

bool haveAvx2()
{
    static const bool have = __builtin_cpu_supports("avx2");
    return have;
}
#endif

} // namespace

void multiplyRowThroughMask(std::uint32_t* dst, const std::uint32_t* shading, const std::uint32_t* mask, int count,
                            MaskRun& run, MaskColourLookup lookup, const void* context)
{
    const RunLookup colourOf{run, lookup, context};
    int i = 0;
#if defined(DOCUMENT_HAVE_AVX2_PATH)
    if (haveAvx2())
        i = throughMaskEight(dst, shading, mask, count, colourOf);
#endif
#if defined(__SSE2__)
    const __m128i rgb = _mm_set1_epi32(int(kRgbBits));
    // The run's mask colour and its paint colour's lanes, kept in registers
    // while the mask colour stays the same.
    __m128i runMask = _mm_set1_epi32(int(run.mask));
    __m128i runLanes = lowLanes(_mm_set1_epi32(int(run.colour)));
    for (; i + 4 <= count; i += 4) {
        const __m128i m = _mm_and_si128(load(mask + i), rgb);
        __m128i product;
        if (run.valid && _mm_movemask_epi8(_mm_cmpeq_epi32(m, runMask)) == 0xFFFF) {
            product = multiplyFourLanes(load(shading + i), runLanes, runLanes);
        } else {
            alignas(16) std::uint32_t c[4];
            for (int k = 0; k < 4; ++k)
                c[k] = colourOf(mask[i + k]);
            product = multiplyFour(load(shading + i), _mm_load_si128(reinterpret_cast<const __m128i*>(c)));
            runMask = _mm_set1_epi32(int(run.mask));
            runLanes = lowLanes(_mm_set1_epi32(int(run.colour)));
        }
        const __m128i old = load(dst + i);
        storeIfChanged(dst + i, _mm_or_si128(_mm_and_si128(product, rgb), _mm_andnot_si128(rgb, old)), old);
    }
#endif
    for (; i < count; ++i)
        recolourPixel(dst[i], multiplyPixel(shading[i], colourOf(mask[i])));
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
        // Pixels of other mask colours are neither computed nor stored.
        if (_mm_movemask_epi8(hit) == 0)
            continue;
        const __m128i take = _mm_and_si128(hit, rgb);
        const __m128i product = multiplyFour(load(shading + i), paint);
        const __m128i old = load(dst + i);
        storeIfChanged(dst + i, _mm_or_si128(_mm_and_si128(product, take), _mm_andnot_si128(take, old)), old);
    }
#endif
    for (; i < count; ++i)
        if ((mask[i] & kRgbBits) == maskColour)
            recolourPixel(dst[i], multiplyPixel(shading[i], colour));
}

} // namespace document
