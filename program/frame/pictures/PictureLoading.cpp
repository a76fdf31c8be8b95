// Loading a picture only when its file exists: BMP files through the host's
// own reader (which refuses truncated and oversized files), other formats
// through Qt's image reader, whose allocation limit bounds what a file can
// make it allocate.
#include "frame/pictures/PictureLoading.h"

#include "host/BoundedRead.h"
#include "host/Bmp.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageReader>

namespace frame {


window::Picture LoadPictureIfExists(std::string_view path)
{
    // A readable BMP file is decoded a band of rows at a time straight into
    // its picture: the file is never held whole beside it.
    if (std::optional<host::Image> image = host::readBmp(path))
        return image->empty() ? window::Picture() : window::Picture(std::move(*image));
    // A BMP file the reader refused is no picture, whatever Qt would make
    // of it: its head tells, and nothing more of it is read.
    std::string bytes;
    if (!host::readFileHead(path, bytes, 2) || bytes == "BM" || !host::readWholeFile(path, bytes, kMostPictureFileBytes))
        return {};
    QByteArray data = QByteArray::fromRawData(bytes.data(), qsizetype(bytes.size()));
    QBuffer buffer(&data);
    QImageReader reader(&buffer);
    return window::Picture::fromQImage(reader.read());
}

} // namespace frame
