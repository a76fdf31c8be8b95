// Qor::ImageProcessing, colour adjustment of 32-bit bitmaps in place. Tone
// changes (brightness, contrast) are composed into one table of 256 entries
// that every blue, green and red byte is run through; the saturation change
// works per pixel without the table. Alpha is never touched, and only the
// plain 32-bit format is accepted.
//
// Invariants: the table always maps every byte value to a byte value; a new
// object holds the identity. A factor that is not a number changes nothing.
#pragma once

#include "Qor/Mondrel/bitmaps/Bitmap.h"
#include "Qor/Tarvik/base/QorApi.h"

#include <cstdint>

namespace Qor {

class QOR_API ImageProcessing {
public:
    ImageProcessing() { SetupIdentity(); }

    void SetupIdentity();
    // Both compose onto the current table; factors are held to 0 .. 2.
    void SetupBrightness(float factor);
    void SetupContrast(float factor);

    // False, changing nothing, unless the bitmap is of format Argb32.
    bool Process(Bitmap& bitmap) const;
    bool AdjustColor(float saturation, Bitmap& bitmap) const;

    std::uint8_t Entry(int value) const { return table[value & 255]; }

private:
    std::uint8_t table[256];
};

} // namespace Qor
