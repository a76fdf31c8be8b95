// Seeding and drawing of the shift-register generator.
#include "Qor/Tarvik/random/Rand.h"
#include "Qor/Tarvik/random/LCRand.h"

#include "Qor/Tarvik/base/Time.h"

#include <cmath>

namespace Qor {

// The same seed rule as Rand::Randomise, so two generators built within the same millisecond of
// the frame-lock clock draw the same sequence.
LCRand::LCRand() : state(Time::FrameLockMs() + 10) {}

void LCRand::Randomise()
{
    state = Time::FrameLockMs() + 10;
}

Rand::Rand(int tableSize, int seedSize)
{
    // Init must run first because SetSeed writes into both tables and reads their sizes.
    Init(tableSize, seedSize);
    SetSeed(1);
}

Rand::~Rand()
{
    Alloc::Delete(seedTable);
    Alloc::Delete(table);
}

void Rand::Init(int tableSize, int seedSize)
{
    // Sizes below the minimums are raised. For example, Rand(100) gets a 250-word table and lag
    // 250 / 2 + 22 = 147.
    size = tableSize > 250 ? tableSize : 250;
    seeds = seedSize > 100 ? seedSize : 100;
    // The pointers are nulled between freeing and allocating, so if NewOrThrow throws on a
    // repeated Init, no freed pointer is left for the destructor to delete again.
    Alloc::Delete(seedTable);
    Alloc::Delete(table);
    seedTable = nullptr;
    table = nullptr;
    seedTable = static_cast<std::uint32_t*>(Alloc::NewOrThrow(sizeof(std::uint32_t) * std::size_t(seeds)));
    table = static_cast<std::uint32_t*>(Alloc::NewOrThrow(sizeof(std::uint32_t) * std::size_t(size)));
    lag = size / 2 + 22;
    index = 0;
    hasSpare = false;
}

void Rand::SetSeed(std::uint32_t seed)
{
    state = seed;
    index = 0;
    hasSpare = false;
    for (int k = 0; k < seeds; ++k)
        seedTable[k] = RandLC();
    // One more step, so the first pick below comes from a state not already stored in the seed
    // table.
    RandLC();
    for (int k = 0; k < size; ++k) {
        // The state's fraction of 2^32, scaled to the seed indices. With 100 seeds, a state of
        // 2^31 gives 0.5 * 99 - 0.5 = 49. The clamp keeps float rounding near either end inside
        // 0..seeds-1.
        const float pick = float(double(state) * (1.0 / 4294967296.0) * double(seeds - 1) - 0.5);
        long j = std::lrint(pick); // to nearest, ties to even
        j = j < 0 ? 0 : (j >= seeds ? seeds - 1 : j);
        table[k] = seedTable[j];
        // The used seed word is refilled and the state advances, so the next pick lands elsewhere
        // and takes a fresh word.
        seedTable[j] = RandLC();
    }
    for (int k = 0; k < size; ++k)
        if (RandLC() > 0x40000000u)
            table[k] |= 0x80000000u;
    // A triangular set of 32 words keeps the table's bits linearly
    // independent, so the register never falls into a short cycle.
    std::uint32_t mask = 0xFFFFFFFFu, bit = 0x80000000u;
    // Row t sets bit 31 - t of word 7t + 3 and clears the bits above it. The last row writes word
    // 7 * 31 + 3 = 220, inside the 250-word minimum.
    for (int t = 0; t < 32; ++t, mask >>= 1, bit >>= 1)
        table[7 * t + 3] = (table[7 * t + 3] & mask) | bit;
}

void Rand::Randomise()
{
    SetSeed(Time::FrameLockMs() + 10);
}

std::uint32_t Rand::GetRandom()
{
    const int i = index;
    // j trails i by lag around the ring. With size 250 and lag 147, i = 0 gives j = 103.
    const int j = i < lag ? i - lag + size : i - lag;
    // The word is replaced in place, so every draw feeds later ones.
    table[i] ^= table[j];
    index = i + 1 == size ? 0 : i + 1;
    return table[i];
}

float Rand::Gaussian(float mean, float deviation)
{
    if (hasSpare) {
        hasSpare = false;
        return spare * deviation + mean;
    }
    float x, y, w;
    do {
        x = float(2.0 * (double(GetRandom()) / detail::kDrawMax) - 1.0);
        y = float(2.0 * (double(GetRandom()) / detail::kDrawMax) - 1.0);
        w = x * x + y * y;
    } while (!(w > 0.0f && w < 1.0f));
    const float f = std::sqrt(-2.0f * std::log(w) / w);
    // The spare is kept unscaled, so the next call applies its own mean and deviation.
    spare = y * f;
    hasSpare = true;
    return x * f * deviation + mean;
}

} // namespace Qor
