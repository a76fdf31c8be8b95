// The bytes that the cipher, codec and packing tests feed in and compare.
#pragma once

#include <cstdint>
#include <vector>

namespace tarvik_test {

using Bytes = std::vector<std::uint8_t>;

} // namespace tarvik_test
