// Pictures loaded from BMP files through the host's own reader.
#include "window/Picture.h"

#include "host/Bmp.h"
#include "host/Paths.h"

#include <QImage>


namespace window {

// The separators are normalized before the path is resolved. A path that resolves to nothing, an
// unreadable file and a bitmap with no pixels all give the default picture, whose handle is 0.
Picture Picture::fromBmpFile(std::string_view path)
{
    const std::optional<std::string> onDisk = host::resolvePath(host::normalizeSeparators(path));
    if (!onDisk)
        return {};
    std::optional<host::Image> image = host::readBmp(*onDisk);
    if (!image || image->empty())
        return {};
    return Picture(std::move(*image));
}

Picture Picture::fromQImage(const QImage& image)
{
    if (image.isNull())
        return {};
    // Converting to RGB32 gives four bytes per pixel, so each scanline can be read as 32-bit
    // words. The mask then clears the top byte, which Qt sets to 0xFF in this format.
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    host::Image pixels(rgb.width(), rgb.height());
    for (int y = 0; y < rgb.height(); ++y) {
        const auto* in = reinterpret_cast<const std::uint32_t*>(rgb.constScanLine(y));
        std::uint32_t* out = pixels.row(y);
        for (int x = 0; x < rgb.width(); ++x)
            out[x] = in[x] & 0x00FFFFFFu;
    }
    return Picture(std::move(pixels));
}

} // namespace window
