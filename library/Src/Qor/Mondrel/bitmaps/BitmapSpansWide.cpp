// The 32-bit blend on 256-bit vectors. This unit alone is built for
// processors with them (where the compiler can), and its code only runs when
// the processor says it has them; the test for that lives in the unit built
// for every processor.
#include "Qor/Mondrel/bitmaps/BitmapSpans.h"

#if defined(__AVX2__)
#include "Qor/Mondrel/bitmaps/BitmapOver.h"

#include <immintrin.h>
#endif

namespace Qor::Spans {

#if defined(__AVX2__)
namespace {

// The 256-bit operations of the blend's kernel.
struct Avx2 {
    using V = __m256i;
    using M = V;
    static constexpr int kPixels = 8;
    static V Load(const std::uint8_t* p) { return _mm256_loadu_si256(reinterpret_cast<const V*>(p)); }
    static void Store(std::uint8_t* p, V v) { _mm256_storeu_si256(reinterpret_cast<V*>(p), v); }
    static V Zero() { return _mm256_setzero_si256(); }
    static V Set16(int x) { return _mm256_set1_epi16(short(x)); }
    static V Set32(int x) { return _mm256_set1_epi32(x); }
    static V And(V a, V b) { return _mm256_and_si256(a, b); }
    static V Or(V a, V b) { return _mm256_or_si256(a, b); }
    static V AndNot(V a, V b) { return _mm256_andnot_si256(a, b); }
    static V Add16(V a, V b) { return _mm256_add_epi16(a, b); }
    static V Sub16(V a, V b) { return _mm256_sub_epi16(a, b); }
    static V Mullo16(V a, V b) { return _mm256_mullo_epi16(a, b); }
    static V MulHi16(V a, V b) { return _mm256_mulhi_epu16(a, b); }
    static V CmpEq16(V a, V b) { return _mm256_cmpeq_epi16(a, b); }
    static V Srli16(V a, int n) { return _mm256_srli_epi16(a, n); }
    static V Srli32(V a, int n) { return _mm256_srli_epi32(a, n); }
    static V Slli32(V a, int n) { return _mm256_slli_epi32(a, n); }
    static V Packs32(V a, V b) { return _mm256_packs_epi32(a, b); }
    static V PackUs16(V a, V b) { return _mm256_packus_epi16(a, b); }
    static V UnpackLo8(V a, V b) { return _mm256_unpacklo_epi8(a, b); }
    static V UnpackHi8(V a, V b) { return _mm256_unpackhi_epi8(a, b); }
    static V UnpackLo16(V a, V b) { return _mm256_unpacklo_epi16(a, b); }
    static V UnpackHi16(V a, V b) { return _mm256_unpackhi_epi16(a, b); }
    static V UnpackLo32(V a, V b) { return _mm256_unpacklo_epi32(a, b); }
    static V UnpackHi32(V a, V b) { return _mm256_unpackhi_epi32(a, b); }
};

} // namespace

int PackedOver32Wide(std::uint8_t* dst, const std::uint8_t* src, int count)
{
    const int done = OverBlocks<Avx2>(dst, src, count);
    // Leaves the upper halves clean for the 128-bit code that follows.
    _mm256_zeroupper();
    return done;
}
#else
int PackedOver32Wide(std::uint8_t*, const std::uint8_t*, int) { return 0; }
#endif

} // namespace Qor::Spans
