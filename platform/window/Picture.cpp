// Pictures loaded from BMP files through the host's own reader.
#include "window/Picture.h"

#include "host/Bmp.h"
#include "host/Paths.h"

namespace window {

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

} // namespace window
