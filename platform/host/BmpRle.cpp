// Decoding of run-length compressed BMP pixel data.
//
// The stream is a sequence of two-byte codes. A count n > 0 repeats the
// second byte n pixels (at 4 bits its two halves take turns, high half
// first). A count 0 is an escape: 0 ends the line, 1 ends the picture, 2 is
// a delta (two more bytes: columns right, rows on), and 3 to 255 introduce
// that many literal pixels, padded to an even number of bytes. The cursor is
// kept in 64-bit numbers, so no delta can make it wrap, and each pixel is
// written only when it lies inside the image.
#include "host/BmpRle.h"

#include <algorithm>

namespace host {

namespace {

class Cursor {
public:
    Cursor(Image& image, const std::uint32_t* palette) : image_(image), palette_(palette) {}

    bool inside() const { return row_ < image_.height; }

    void put(std::uint8_t index)
    {
        if (column_ < image_.width && row_ < image_.height) {
            image_.at(int(column_), int(image_.height - 1 - row_)) = palette_[index];
        }
        ++column_;
    }

    void endLine()
    {
        column_ = 0;
        ++row_;
    }

    void move(std::uint8_t right, std::uint8_t on)
    {
        column_ += right;
        row_ += on;
    }

private:
    Image& image_;
    const std::uint32_t* palette_;
    std::int64_t column_ = 0;
    std::int64_t row_ = 0;
};

} // namespace

void decodeBmpRunLength(std::string_view stream, int bits, const std::uint32_t* palette, Image& image)
{
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(stream.data());
    const std::size_t size = stream.size();
    // The pixel `i` of a code whose bytes start at `from`.
    auto pixel = [&](std::size_t from, int i) {
        if (bits == 8)
            return bytes[from + std::size_t(i)];
        const std::uint8_t both = bytes[from + std::size_t(i / 2)];
        return std::uint8_t(i % 2 == 0 ? both >> 4 : both & 0xF);
    };
    Cursor cursor(image, palette);
    std::size_t at = 0;
    while (size - at >= 2 && cursor.inside()) {
        const std::uint8_t count = bytes[at];
        const std::uint8_t value = bytes[at + 1];
        at += 2;
        if (count > 0) {
            for (int i = 0; i < count; ++i)
                cursor.put(bits == 8 ? value : std::uint8_t(i % 2 == 0 ? value >> 4 : value & 0xF));
            continue;
        }
        if (value == 0) {
            cursor.endLine();
        } else if (value == 1) {
            return;
        } else if (value == 2) {
            if (size - at < 2)
                return;
            cursor.move(bytes[at], bytes[at + 1]);
            at += 2;
        } else {
            const std::size_t literal = bits == 8 ? value : (std::size_t(value) + 1) / 2;
            // A cut literal gives the pixels whose bytes are there.
            const int whole = size - at >= literal ? value : int((size - at) * std::size_t(8 / bits));
            for (int i = 0; i < whole; ++i)
                cursor.put(pixel(at, i));
            if (whole < value)
                return;
            at = std::min(size, at + literal + (literal & 1));
        }
    }
}

} // namespace host
