// The ranged draws shared by Qor::Rand and Qor::LCRand: each maps one 32-bit
// draw r onto a range as r / (2^32 - 1), so the draw 0xFFFFFFFF gives the
// upper bound itself (the ranges are closed). Worked in double precision,
// then cut toward zero where an integer is wanted.
#pragma once

#include <cstdint>

namespace Qor::detail {

constexpr double kDrawMax = 4294967295.0;

inline float DrawUnit(std::uint32_t r) { return float(double(r) / kDrawMax); }
inline float DrawUpTo(std::uint32_t r, float max) { return float(double(r) * max / kDrawMax); }
inline float DrawBetween(std::uint32_t r, float lo, float hi) { return float(lo + double(r) * (double(hi) - lo) / kDrawMax); }
inline double DrawUpTo(std::uint32_t r, double max) { return double(r) * max / kDrawMax; }
inline double DrawBetween(std::uint32_t r, double lo, double hi) { return lo + double(r) * (hi - lo) / kDrawMax; }
inline unsigned DrawCount(std::uint32_t r, unsigned n) { return unsigned(double(r) * n / kDrawMax); }
inline int DrawInt(std::uint32_t r, int n) { return int(double(r) * n / kDrawMax); }
inline int DrawIntBetween(std::uint32_t r, int lo, int hi)
{
    return int(std::int64_t(lo) + std::int64_t(double(r) * (double(hi) - double(lo)) / kDrawMax));
}

// The congruential step: multiplier 16807 modulo 2^32 - 1 by Schrage's
// method, in unsigned 32-bit arithmetic. A state of 0 stays 0.
inline std::uint32_t CongruentialStep(std::uint32_t x)
{
    if (x <= 255546u)
        return x * 16807u;
    std::uint32_t t = (x % 255546u) * 16807u - (x / 255546u) * 5673u;
    if (std::int32_t(t) <= 0)
        t -= 1u;
    return t;
}

} // namespace Qor::detail
