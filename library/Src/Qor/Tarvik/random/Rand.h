// Qor::Rand: a lagged shift-register generator (each draw is the exclusive
// or of two table words `lag` apart) whose table is filled through the
// congruential generator from a seed.
//
// Invariants:
// - the table holds at least 250 words and the seed table at least 100;
//   lag = table size / 2 + 22;
// - a new generator starts as if seeded with 1, so its draws are defined
//   before SetSeed or Randomise;
// - the spare Gaussian value belongs to its generator, so one seeded
//   generator's sequence never depends on another's;
// - not locked: one thread per generator.
#pragma once

#include "Qor/Tarvik/base/QorApi.h"
#include "Qor/Tarvik/memory/Alloc.h"
#include "Qor/Tarvik/random/RandomScale.h"

#include <cstdint>

namespace Qor {

class QOR_API Rand : public Allocated {
public:
    Rand() : Rand(250, 100) {}
    explicit Rand(int size) : Rand(size, 100) {}
    Rand(int size, int seeds);
    ~Rand();
    Rand(const Rand&) = delete;
    Rand& operator=(const Rand&) = delete;

    void SetSeed(std::uint32_t seed);
    // SetSeed(Time::FrameLockMs + 10).
    void Randomise();
    std::uint32_t GetSeed() const { return state; }
    std::uint32_t GetRandom();

    float operator()() { return detail::DrawUnit(GetRandom()); }
    float operator()(float max) { return detail::DrawUpTo(GetRandom(), max); }
    float operator()(float lo, float hi) { return detail::DrawBetween(GetRandom(), lo, hi); }
    unsigned operator()(unsigned n) { return detail::DrawCount(GetRandom(), n); }
    int operator()(int lo, int hi) { return detail::DrawIntBetween(GetRandom(), lo, hi); }
    int NextInt() { return int(GetRandom() & 0x7FFFFFFFu); }
    int NextInt(int n) { return detail::DrawInt(GetRandom(), n); }
    double NextDouble(double max) { return detail::DrawUpTo(GetRandom(), max); }
    double NextDouble(double lo, double hi) { return detail::DrawBetween(GetRandom(), lo, hi); }
    bool NextBool() { return (GetRandom() & 1u) != 0; }
    // A normal draw by Marsaglia's polar method; every second call returns
    // the pair's held value.
    float Gaussian(float mean, float deviation);

    int TableSize() const { return size; }
    int SeedTableSize() const { return seeds; }
    int Lag() const { return lag; }

protected:
    void Init(int size, int seeds);
    std::uint32_t RandLC() { return state = detail::CongruentialStep(state); }

private:
    int index = 0;
    int lag = 0;
    int size = 0;
    int seeds = 0;
    bool hasSpare = false;
    std::uint32_t state = 0;
    std::uint32_t* seedTable = nullptr;
    std::uint32_t* table = nullptr;
    float spare = 0.0f;
};

} // namespace Qor
