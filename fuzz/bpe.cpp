// Byte-pair streams and compressed files from outside: the unpacker and the
// block decoder must stop at the ends of their areas on any input, and what the
// packer writes must unpack to what it was given.
#include "Qor/Tarvik/packing/BPE.h"
#include "Qor/Tarvik/packing/CompressedBlocks.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace cb = Qor::CompressedBlocks;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // The input as a packed stream, into an area of exactly one block.
    std::vector<std::uint8_t> out(cb::BlockSize);
    unsigned long n = Qor::BPE::Decomp(out.data(), out.size(), data, size);
    if (n != Qor::BPE::Damaged && n > out.size())
        __builtin_trap();

    // The input as a whole compressed file.
    if (auto plain = cb::DecodeFile({data, size}); plain && plain->size() != cb::ReadHeaderLength({data, size}))
        __builtin_trap();

    // The input as plain data: packing must round-trip.
    const std::size_t take = size < cb::BlockSize ? size : cb::BlockSize;
    std::vector<std::uint8_t> packed(take);
    std::uint16_t word = cb::EncodeBlock(packed.data(), {data, take});
    std::vector<std::uint8_t> back(cb::BlockSize);
    cb::DecodedBlock decoded = cb::DecodeBlock(word, {packed.data(), cb::StoredSize(word)}, back.data(), take);
    if (!decoded || decoded.plainSize != take || std::memcmp(back.data(), data, take) != 0)
        __builtin_trap();
    return 0;
}
