// BMP files, read by a reader of our own and written as 24-bit BMP.
//
// The reader takes the files a picture of the system can come as: 1, 4, 8,
// 16, 24 and 32-bit files (bottom-up or top-down), 4 and 8-bit files
// compressed by runs, and 16 and 32-bit files with bit fields. It refuses
// truncated uncompressed files, sizes beyond the limit and headers whose
// numbers do not add up, with a reason; a compressed stream that ends early
// reads as far as it goes, the rest of the picture black.
#pragma once

#include "host/Image.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace host {

constexpr int kBmpMaxSide = 16384;

std::optional<Image> decodeBmp(std::string_view bytes, std::string* error = nullptr);
std::optional<Image> readBmp(std::string_view path, std::string* error = nullptr);

// The sides of the picture in a BMP file, from its headers alone: given
// exactly when readBmp() would read the file (with the same reason when
// not), without decoding its pixels.
struct BmpSize {
    int width = 0;
    int height = 0;
};
std::optional<BmpSize> readBmpSize(std::string_view path, std::string* error = nullptr);

// The picture of a BMP file read a band of rows at a time, for a caller that
// never holds it whole: it opens exactly the files readBmp() reads (with the
// same reason when not) and gives the same pixels. A file read whole by
// readBmp() (a small or a compressed one) is decoded whole here too.
class BmpRowReader {
public:
    // Opens the file and reads its headers; nothing when readBmp() would
    // read nothing.
    static std::optional<BmpRowReader> open(std::string_view path, std::string* error = nullptr);
    BmpRowReader(BmpRowReader&&) noexcept;
    BmpRowReader& operator=(BmpRowReader&&) noexcept;
    ~BmpRowReader();

    int width() const;
    int height() const;
    // Rows `first` to `first + count - 1` of the picture (top to bottom)
    // into `out`, `count` rows of width() pixels one after the other; false
    // when the rows lie outside the picture or the file no longer gives them.
    bool readRows(int first, int count, std::uint32_t* out);

    // What an open reader holds: the file, its layout and palette, or the
    // picture of a file read whole.
    struct State;

private:
    explicit BmpRowReader(std::unique_ptr<State> state);
    std::unique_ptr<State> state_;
};

std::string encodeBmp24(const Image& image);

// Writes `image` as a 24-bit BMP file, replacing the file atomically; on
// failure `cause` receives why (ENOSPC: the disk is full), EIO for a picture
// that has no BMP form.
bool writeBmp24(std::string_view path, const Image& image, int* cause = nullptr);

// The same file for a picture of `width` x `height` whose rows come from
// `row`, asked once for each row, from the bottom one up (the file's order):
// it answers the row's `width` pixels, valid until it is asked again, or
// nullptr, which stops the writing and leaves the old file in place. Its
// cause as writeBmp24's.
bool writeBmp24Rows(std::string_view path, int width, int height,
                    const std::function<const std::uint32_t*(int y)>& row, int* cause = nullptr);

} // namespace host
