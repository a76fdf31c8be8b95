// Loading a picture only when its file exists: BMP files through the host's
// own reader (which refuses truncated and oversized files), other formats
// through Qt's image reader, whose allocation limit bounds what a file can
// make it allocate.
#include "frame/mdlPublicTypes.h"

#include "host/AtomicFile.h"
#include "host/Bmp.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageReader>

namespace frame {

window::Picture LoadPictureIfExists(std::string_view path)
{
    std::string bytes;
    if (!host::ReadWholeFile(path, bytes))
        return {};
    if (bytes.size() >= 2 && bytes[0] == 'B' && bytes[1] == 'M') {
        std::optional<host::Image> image = host::decodeBmp(bytes);
        if (!image || image->empty())
            return {};
        return window::Picture(std::move(*image));
    }
    QByteArray data = QByteArray::fromRawData(bytes.data(), qsizetype(bytes.size()));
    QBuffer buffer(&data);
    QImageReader reader(&buffer);
    return window::Picture::fromQImage(reader.read());
}

} // namespace frame
