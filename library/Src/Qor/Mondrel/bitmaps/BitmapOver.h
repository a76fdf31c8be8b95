// The 32-bit blend of the blit's span on whole vectors of pixels, written
// once over a set of vector operations: `Ops` wraps the instructions of one
// width (128-bit, 256-bit and 512-bit sets exist), holds its vector type
// `V`, `kPixels`, the pixels one V holds, and its mask type `M`, what a
// comparison gives. Every operation the kernel uses works within 128-bit
// lanes, so a wider set gives the same pixels in the same places.
//
// A set whose comparisons give vectors names `M` as `V`, and selections are
// done with bit operations; a set with mask registers (the 512-bit one) has
// Or of two masks, AndNot of a mask and a vector, and its own Select, one
// instruction each.
//
// Included by the translation units that define an Ops; everything here has
// internal linkage, so that code built for a wider instruction set never
// stands in for the code of another unit.
#pragma once

#include <cstdint>

namespace Qor::Spans {
namespace {

template <class Ops>
typename Ops::V Select(typename Ops::M mask, typename Ops::V yes, typename Ops::V no)
{
    if constexpr (requires { Ops::Select(mask, yes, no); })
        return Ops::Select(mask, yes, no);
    else
        return Ops::Or(Ops::And(mask, yes), Ops::AndNot(mask, no));
}

// One channel pair: each channel widened to c << 8, so that the high half
// of its product with w is exactly (c * w) >> 8 for w up to 256.
template <class Ops, bool high>
typename Ops::V Mix(typename Ops::V s, typename Ops::V t, typename Ops::V w)
{
    using V = typename Ops::V;
    const V zero = Ops::Zero(), v = Ops::Sub16(Ops::Set16(256), w);
    const V sc = high ? Ops::UnpackHi8(zero, s) : Ops::UnpackLo8(zero, s);
    const V tc = high ? Ops::UnpackHi8(zero, t) : Ops::UnpackLo8(zero, t);
    return Ops::Add16(Ops::MulHi16(sc, w), Ops::MulHi16(tc, v));
}

// Blends 2 x kPixels pixels of `s` over those of `d`. The weights and alphas
// of all of them are worked out once, in 16-bit lanes, with the selections
// and 16-bit products of the single pixel's rule; each weight is then spread
// over its pixel's four channels.
template <class Ops>
void OverBlock(const std::uint8_t* s, std::uint8_t* d)
{
    using V = typename Ops::V;
    using M = typename Ops::M;
    const V s0 = Ops::Load(s), s1 = Ops::Load(s + 4 * Ops::kPixels);
    const V t0 = Ops::Load(d), t1 = Ops::Load(d + 4 * Ops::kPixels);
    const V zero = Ops::Zero(), c255 = Ops::Set16(255), c256 = Ops::Set16(256);
    const V a = Ops::Packs32(Ops::Srli32(s0, 24), Ops::Srli32(s1, 24));
    const V e = Ops::Packs32(Ops::Srli32(t0, 24), Ops::Srli32(t1, 24));
    const M opaque = Ops::CmpEq16(e, c255);
    const V general = Ops::Srli16(Ops::Sub16(Ops::Add16(a, c256), e), 1);
    V w = Select<Ops>(opaque, Ops::Add16(a, Ops::Set16(1)), general);
    const V rest = Ops::Add16(Ops::Mullo16(Ops::Sub16(c255, a), Ops::Sub16(c255, e)), c255);
    V alpha = Select<Ops>(opaque, c255, Ops::Sub16(c256, Ops::Srli16(rest, 8)));
    const M take = Ops::Or(Ops::CmpEq16(a, c255), Ops::CmpEq16(e, zero));
    w = Select<Ops>(take, c256, w);
    alpha = Select<Ops>(take, a, alpha);
    const M none = Ops::CmpEq16(a, zero);
    w = Ops::AndNot(none, w);
    alpha = Select<Ops>(none, e, alpha);

    const V wLow = Ops::UnpackLo16(w, w), wHigh = Ops::UnpackHi16(w, w);
    const V colours = Ops::Set32(0x00FFFFFF);
    const auto finish = [&](V low, V high, V alphas) {
        return Ops::Or(Ops::And(Ops::PackUs16(low, high), colours), Ops::Slli32(alphas, 24));
    };
    Ops::Store(d, finish(Mix<Ops, false>(s0, t0, Ops::UnpackLo32(wLow, wLow)),
                         Mix<Ops, true>(s0, t0, Ops::UnpackHi32(wLow, wLow)), Ops::UnpackLo16(alpha, zero)));
    Ops::Store(d + 4 * Ops::kPixels,
               finish(Mix<Ops, false>(s1, t1, Ops::UnpackLo32(wHigh, wHigh)),
                      Mix<Ops, true>(s1, t1, Ops::UnpackHi32(wHigh, wHigh)), Ops::UnpackHi16(alpha, zero)));
}

// Blocks while a whole one fits; the pixels done.
template <class Ops>
int OverBlocks(std::uint8_t* d, const std::uint8_t* s, int count)
{
    constexpr int block = 2 * Ops::kPixels;
    int i = 0;
    for (; i + block <= count; i += block)
        OverBlock<Ops>(s + 4 * i, d + 4 * i);
    return i;
}

} // namespace
} // namespace Qor::Spans
