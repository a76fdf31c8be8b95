// Bitmap files of the skin and template folders.
#include "document/core/BitmapFiles.h"

#include "host/Bmp.h"
#include "host/Paths.h"

namespace document {

namespace {

// The folder's separators are normalized before the name is joined on, and the joined path is then
// resolved; an unresolved path gives nothing, and each reader below passes that nothing on without
// opening a file.
std::optional<std::string> bitmapPath(const std::string& folder, const std::string& name)
{
    return host::resolvePath(host::joinPath(host::normalizeSeparators(folder), name));
}

} // namespace

std::optional<host::Image> readBitmapFile(const std::string& folder, const std::string& name)
{
    const auto file = bitmapPath(folder, name);
    if (!file)
        return std::nullopt;
    auto image = host::readBmp(*file);
    // An image that decodes but holds no pixels counts as unreadable too, so a caller gets either
    // a non-empty image or nothing.
    if (!image || image->empty())
        return std::nullopt;
    return image;
}

std::optional<host::BmpSize> readBitmapFileSize(const std::string& folder, const std::string& name)
{
    const auto file = bitmapPath(folder, name);
    return file ? host::readBmpSize(*file) : std::nullopt;
}

std::optional<host::BmpRowReader> openBitmapFileRows(const std::string& folder, const std::string& name)
{
    const auto file = bitmapPath(folder, name);
    return file ? host::BmpRowReader::open(*file) : std::nullopt;
}

} // namespace document
