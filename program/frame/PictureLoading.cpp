// Loading a picture only when its file exists: BMP files through the host's
// own reader (which refuses truncated and oversized files), other formats
// through Qt's image reader.
#include "frame/mdlPublicTypes.h"

#include "host/AtomicFile.h"
#include "host/Bmp.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageReader>

namespace frame {

namespace {

QImage imageFromPixels(const host::Image& image)
{
    QImage picture(image.width, image.height, QImage::Format_RGB32);
    for (int y = 0; y < image.height; ++y) {
        const std::uint32_t* source = image.row(y);
        auto* target = reinterpret_cast<std::uint32_t*>(picture.scanLine(y));
        for (int x = 0; x < image.width; ++x)
            target[x] = source[x] | 0xFF000000u;
    }
    return picture;
}

} // namespace

std::optional<QImage> LoadPictureIfExists(std::string_view path)
{
    std::string bytes;
    if (!host::ReadWholeFile(path, bytes))
        return std::nullopt;
    if (bytes.size() >= 2 && bytes[0] == 'B' && bytes[1] == 'M') {
        std::optional<host::Image> image = host::decodeBmp(bytes);
        if (!image || image->empty())
            return std::nullopt;
        return imageFromPixels(*image);
    }
    QByteArray data = QByteArray::fromRawData(bytes.data(), qsizetype(bytes.size()));
    QBuffer buffer(&data);
    QImageReader reader(&buffer);
    QImage picture = reader.read();
    if (picture.isNull())
        return std::nullopt;
    return picture;
}

} // namespace frame
