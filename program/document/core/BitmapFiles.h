// Reading the document's bitmaps by folder and file name: the folder may
// come with "\" separators and without its trailing "/", and the name in any
// case on disk. A missing or unreadable file gives nothing.
#pragma once

#include "host/Bmp.h"
#include "host/Image.h"

#include <optional>
#include <string>

namespace document {

std::optional<host::Image> readBitmapFile(const std::string& folder, const std::string& name);

// The sides of the bitmap readBitmapFile() would read, from its headers
// alone; nothing where that would give nothing.
std::optional<host::BmpSize> readBitmapFileSize(const std::string& folder, const std::string& name);

// The bitmap readBitmapFile() would read, opened to be read a band of rows
// at a time; nothing where that would give nothing.
std::optional<host::BmpRowReader> openBitmapFileRows(const std::string& folder, const std::string& name);

} // namespace document
