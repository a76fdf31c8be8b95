// A picture held by a window, a picture box or an image control: an immutable
// 32-bit image shared between holders, or nothing (the "no picture" state,
// whose handle is 0).
#pragma once

#include "host/Image.h"

#include <memory>
#include <string_view>

class QImage;

namespace window {

class Picture {
public:
    Picture() = default;
    explicit Picture(host::Image image) : image_(std::make_shared<const host::Image>(std::move(image))) {}

    // The BMP file at `path` (resolved without regard to case); no picture
    // when the file is missing or not a readable bitmap.
    static Picture fromBmpFile(std::string_view path);

    // A copy of a Qt image (any format); no picture for a null image.
    static Picture fromQImage(const QImage& image);

    bool empty() const { return !image_ || image_->empty(); }
    int width() const { return image_ ? image_->width : 0; }
    int height() const { return image_ ? image_->height : 0; }
    // Only valid when not empty.
    const host::Image& image() const { return *image_; }

private:
    std::shared_ptr<const host::Image> image_;
};

} // namespace window
