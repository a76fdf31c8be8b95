// A path of an exact length in bytes, for the tests of what the file layer
// opens (paths of fewer than 260 bytes) and of the writers held to it.
#pragma once

#include <filesystem>
#include <string>

namespace testing_support {

// `folder` (ending in "/"), then as many folders of "d" characters as it
// takes, then `leaf`: `length` bytes in all. The folders are made; `leaf`
// is not. `length` leaves room for at least one folder of one character
// (two bytes beyond `folder` and `leaf`).
inline std::string pathOfLength(const std::string& folder, std::size_t length, const std::string& leaf)
{
    std::string path = folder;
    // Each step is a name and its "/"; the last takes what is left, which
    // is never a lone byte.
    while (path.size() + leaf.size() + 2 <= length) {
        const std::size_t left = length - path.size() - leaf.size();
        const std::size_t name = left <= 201 ? left - 1 : left - 201 >= 2 ? 200 : 100;
        path += std::string(name, 'd') + "/";
    }
    std::filesystem::create_directories(path);
    return path + leaf;
}

} // namespace testing_support
