// The whole of a file as bytes, for a test to compare what was written.
#pragma once

#include "host/AtomicFile.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace testing_support {

// Every byte of the file at `path`, exactly as on disk (no case matching, no
// line-end change); "" when there is no file to read.
inline std::string fileBytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Every byte of the file that `path` names as the program finds it (in any
// case, through the host's reader); `missing` when there is none.
inline std::string foundFileBytes(const std::string& path, const char* missing = "")
{
    std::string bytes;
    return host::ReadWholeFile(path, bytes) ? bytes : std::string(missing);
}

} // namespace testing_support
