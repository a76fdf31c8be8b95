// Qor::LCRand: the multiplicative congruential generator alone (multiplier
// 16807 modulo 2^32 - 1). Seeded with 1 it gives 16807, then 282475249; a
// state of 0 gives 0 for ever. Not locked: one thread per generator.
#pragma once

#include "Qor/Tarvik/base/QorApi.h"
#include "Qor/Tarvik/random/RandomScale.h"

#include <cstdint>

namespace Qor {

class QOR_API LCRand {
public:
    // Seeded with Time::FrameLockMs + 10.
    LCRand();
    explicit LCRand(std::uint32_t seed) : state(seed) {}

    void SetSeed(std::uint32_t seed) { state = seed; }
    void Randomise();
    std::uint32_t GetSeed() const { return state; }
    std::uint32_t GetRandom() { return state = detail::CongruentialStep(state); }
    std::uint32_t operator()() { return GetRandom(); }

    int NextInt() { return int(GetRandom() & 0x7FFFFFFFu); }
    int NextInt(int n) { return detail::DrawInt(GetRandom(), n); }
    int NextInt(int lo, int hi) { return detail::DrawIntBetween(GetRandom(), lo, hi); }
    float NextFloat() { return detail::DrawUnit(GetRandom()); }
    float NextFloat(float max) { return detail::DrawUpTo(GetRandom(), max); }
    float NextFloat(float lo, float hi) { return detail::DrawBetween(GetRandom(), lo, hi); }
    double NextDouble(double max) { return detail::DrawUpTo(GetRandom(), max); }
    double NextDouble(double lo, double hi) { return detail::DrawBetween(GetRandom(), lo, hi); }
    bool NextBool() { return (GetRandom() & 1u) != 0; }

private:
    std::uint32_t state;
};

} // namespace Qor
