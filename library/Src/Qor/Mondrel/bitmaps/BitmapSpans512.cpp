// The 32-bit blend on 512-bit vectors with mask registers. Like the 256-bit
// unit, this one alone is built for the processors that have them (where the
// compiler can), and its code only runs when the processor says it has them.
#include "Qor/Mondrel/bitmaps/BitmapSpans.h"

#if defined(__AVX512BW__)
#include "Qor/Mondrel/bitmaps/BitmapOver.h"

// GCC's 512-bit shifts and unpacks start from a deliberately undefined
// vector, which its uninitialised-use check reports once they are inlined.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <immintrin.h>
#endif

namespace Qor::Spans {

#if defined(__AVX512BW__)
namespace {

// The 512-bit operations of the blend's kernel. Comparisons give masks, so
// a selection is one blend rather than three bit operations.
struct Avx512 {
    using V = __m512i;
    using M = __mmask32;
    static constexpr int kPixels = 16;
    static V Load(const std::uint8_t* p) { return _mm512_loadu_si512(p); }
    static void Store(std::uint8_t* p, V v) { _mm512_storeu_si512(p, v); }
    static V Zero() { return _mm512_setzero_si512(); }
    static V Set16(int x) { return _mm512_set1_epi16(short(x)); }
    static V Set32(int x) { return _mm512_set1_epi32(x); }
    static V And(V a, V b) { return _mm512_and_si512(a, b); }
    static V Or(V a, V b) { return _mm512_or_si512(a, b); }
    static V AndNot(V a, V b) { return _mm512_andnot_si512(a, b); }
    static M Or(M a, M b) { return M(a | b); }
    static V AndNot(M mask, V value) { return _mm512_maskz_mov_epi16(M(~mask), value); }
    static V Select(M mask, V yes, V no) { return _mm512_mask_blend_epi16(mask, no, yes); }
    static V Add16(V a, V b) { return _mm512_add_epi16(a, b); }
    static V Sub16(V a, V b) { return _mm512_sub_epi16(a, b); }
    static V Mullo16(V a, V b) { return _mm512_mullo_epi16(a, b); }
    static V MulHi16(V a, V b) { return _mm512_mulhi_epu16(a, b); }
    static M CmpEq16(V a, V b) { return _mm512_cmpeq_epi16_mask(a, b); }
    static V Srli16(V a, int n) { return _mm512_srli_epi16(a, unsigned(n)); }
    static V Srli32(V a, int n) { return _mm512_srli_epi32(a, unsigned(n)); }
    static V Slli32(V a, int n) { return _mm512_slli_epi32(a, unsigned(n)); }
    static V Packs32(V a, V b) { return _mm512_packs_epi32(a, b); }
    static V PackUs16(V a, V b) { return _mm512_packus_epi16(a, b); }
    static V UnpackLo8(V a, V b) { return _mm512_unpacklo_epi8(a, b); }
    static V UnpackHi8(V a, V b) { return _mm512_unpackhi_epi8(a, b); }
    static V UnpackLo16(V a, V b) { return _mm512_unpacklo_epi16(a, b); }
    static V UnpackHi16(V a, V b) { return _mm512_unpackhi_epi16(a, b); }
    static V UnpackLo32(V a, V b) { return _mm512_unpacklo_epi32(a, b); }
    static V UnpackHi32(V a, V b) { return _mm512_unpackhi_epi32(a, b); }
};

} // namespace

int PackedOver32On512(std::uint8_t* dst, const std::uint8_t* src, int count)
{
    const int done = OverBlocks<Avx512>(dst, src, count);
    // Leaves the upper halves clean for the narrower code that follows.
    _mm256_zeroupper();
    return done;
}
#else
int PackedOver32On512(std::uint8_t*, const std::uint8_t*, int) { return 0; }
#endif

} // namespace Qor::Spans
