// The storage and the fill of the blend table. Each row walks its columns
// with an accumulator that starts at 127 and grows by the row number, each
// entry being the accumulator divided by 255: no multiply per entry.
#include "Qor/Mondrel/values/BlendTable.h"

#include <array>

namespace Qor {

namespace {

constexpr int kEntries = BlendTable::kSide * BlendTable::kSide;

struct alignas(256) Storage {
    std::array<std::uint8_t, kEntries> entries;
};

constexpr Storage Fill()
{
    Storage s{};
    for (int i = 0; i < BlendTable::kSide; ++i) {
        unsigned accumulator = 127;
        for (int j = 0; j < BlendTable::kSide; ++j) {
            s.entries[i * BlendTable::kSide + j] = std::uint8_t(accumulator / 255);
            accumulator += unsigned(i);
        }
    }
    return s;
}

constinit const Storage storage = Fill();

} // namespace

constinit const std::uint8_t* const BlendTable::table = storage.entries.data();

} // namespace Qor
