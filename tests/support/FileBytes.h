// The whole of a file as bytes, for a test to compare what was written, and
// a file written whole, for a test to start from.
#pragma once

#include "host/BoundedRead.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace testing_support {

// Every byte of the file at `path`, exactly as on disk (no case matching, no
// line-end change); "" when there is no file to read.
inline std::string fileBytes(const std::filesystem::path& path)
{
    // Through the stream buffer in one go: the tests compile unoptimised, and
    // a loop over the bytes here would take seconds for a file of megabytes.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    if (in)
        bytes << in.rdbuf();
    return std::move(bytes).str();
}

// The same bytes as unsigned values, for the tests of binary formats.
inline std::vector<std::uint8_t> fileByteValues(const std::filesystem::path& path)
{
    const std::string bytes = fileBytes(path);
    return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
}

// Every byte of the file that `path` names as the program finds it (in any
// case, through the host's reader); `missing` when there is none.
inline std::string foundFileBytes(const std::string& path, const char* missing = "")
{
    std::string bytes;
    return host::readWholeFile(path, bytes, SIZE_MAX) ? bytes : std::string(missing);
}

// Writes `bytes` as the whole of the file at `path`, making the folders it
// needs; false when the file could not be written.
inline bool writeFile(const std::filesystem::path& path, const std::string& bytes)
{
    std::error_code ignored;
    std::filesystem::create_directories(path.parent_path(), ignored);
    std::ofstream out(path, std::ios::binary);
    out << bytes;
    return bool(out.flush());
}

// The same for bytes given as unsigned values.
inline bool writeByteValues(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes)
{
    return writeFile(path, std::string(bytes.begin(), bytes.end()));
}

} // namespace testing_support
