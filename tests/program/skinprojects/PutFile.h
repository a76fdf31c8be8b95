// A file of a test's own folder tree written through the host's writer (as
// the program writes, reusing a case variant of the name), making the
// folders it needs; a file that cannot be written fails the test.
#pragma once

#include "host/AtomicFile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace skinprojectstest {

inline void put(const std::string& path, const std::string& bytes)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    ASSERT_TRUE(host::replaceFileAtomically(path, bytes)) << path;
}

} // namespace skinprojectstest
