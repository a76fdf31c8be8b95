// Bitmap files of the skin and template folders.
#include "document/core/BitmapFiles.h"

#include "host/Bmp.h"
#include "host/Paths.h"

namespace document {

std::optional<host::Image> readBitmapFile(const std::string& folder, const std::string& name)
{
    const auto file = host::resolvePath(host::joinPath(host::normalizeSeparators(folder), name));
    if (!file)
        return std::nullopt;
    auto image = host::readBmp(*file);
    if (!image || image->empty())
        return std::nullopt;
    return image;
}

} // namespace document
