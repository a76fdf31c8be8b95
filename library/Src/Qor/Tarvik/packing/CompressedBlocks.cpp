// Header and block coding of compressed files over byte spans. The file layer
// reads a block word, then the stored bytes it announces, and hands both here;
// every size it gets back has been checked against the block limit and the plain
// length, so a damaged file ends the read instead of filling a buffer with
// whatever the stream claims.
#include "Qor/Tarvik/packing/CompressedBlocks.h"

#include "Qor/Tarvik/packing/BPE.h"

#include <algorithm>
#include <cstring>

namespace Qor::CompressedBlocks {

namespace {

void putU32(std::uint8_t* at, std::uint32_t v)
{
    at[0] = std::uint8_t(v);
    at[1] = std::uint8_t(v >> 8);
    at[2] = std::uint8_t(v >> 16);
    at[3] = std::uint8_t(v >> 24);
}

std::uint32_t getU32(const std::uint8_t* at)
{
    return std::uint32_t(at[0]) | std::uint32_t(at[1]) << 8 | std::uint32_t(at[2]) << 16 | std::uint32_t(at[3]) << 24;
}

} // namespace

void WriteHeader(std::uint8_t (&out)[HeaderSize], std::uint32_t plainLength)
{
    std::memcpy(out, Magic, sizeof Magic);
    putU32(out + 4, Version);
    putU32(out + 8, plainLength);
}

bool HasMagic(std::span<const std::uint8_t> bytes)
{
    return bytes.size() >= sizeof Magic && std::memcmp(bytes.data(), Magic, sizeof Magic) == 0;
}

std::optional<std::uint32_t> ReadHeaderLength(std::span<const std::uint8_t> bytes)
{
    if (bytes.size() < HeaderSize || !HasMagic(bytes))
        return std::nullopt;
    return getU32(bytes.data() + 8);
}

std::uint16_t EncodeBlock(std::uint8_t* out, std::span<const std::uint8_t> plain)
{
    const std::size_t n = std::min(plain.size(), BlockSize);
    const unsigned long packed = BPE::Comp(out, plain.data(), n);
    if (packed == n)
        return std::uint16_t(StoredBit | n);
    return std::uint16_t(packed);
}

const char* Describe(BlockError error)
{
    switch (error) {
    case BlockError::None:
        return "";
    case BlockError::Truncated:
        return "block is cut short";
    case BlockError::StoredTooLong:
        return "stored block longer than the data it belongs to";
    case BlockError::PackedDamaged:
        return "packed block is damaged";
    case BlockError::PackedWrongSize:
        return "packed block does not unpack to its size";
    }
    return "";
}

DecodedBlock DecodeBlock(std::uint16_t word, std::span<const std::uint8_t> stored, std::uint8_t* out,
                         std::uint64_t plainLeft)
{
    const std::size_t expected = std::size_t(std::min<std::uint64_t>(plainLeft, BlockSize));
    const std::size_t size = StoredSize(word);
    if (stored.size() < size)
        return {0, BlockError::Truncated};
    if (IsStored(word)) {
        if (size > expected)
            return {0, BlockError::StoredTooLong};
        if (size > 0)
            std::memcpy(out, stored.data(), size);
        return {size, BlockError::None};
    }
    const unsigned long got = BPE::Decomp(out, expected, stored.data(), size);
    if (got == BPE::Damaged)
        return {0, BlockError::PackedDamaged};
    if (got != expected)
        return {0, BlockError::PackedWrongSize};
    return {expected, BlockError::None};
}

std::vector<std::uint8_t> EncodeFile(std::span<const std::uint8_t> plain)
{
    std::uint8_t header[HeaderSize];
    WriteHeader(header, std::uint32_t(plain.size()));
    std::vector<std::uint8_t> file(header, header + HeaderSize);
    std::vector<std::uint8_t> block(BlockSize);
    for (std::size_t offset = 0; offset < plain.size(); offset += BlockSize) {
        const std::uint16_t word = EncodeBlock(block.data(), plain.subspan(offset, std::min(BlockSize, plain.size() - offset)));
        file.push_back(std::uint8_t(word));
        file.push_back(std::uint8_t(word >> 8));
        file.insert(file.end(), block.begin(), block.begin() + std::ptrdiff_t(StoredSize(word)));
    }
    return file;
}

std::optional<std::vector<std::uint8_t>> DecodeFile(std::span<const std::uint8_t> file)
{
    const auto length = ReadHeaderLength(file);
    if (!length)
        return std::nullopt;
    std::vector<std::uint8_t> plain;
    std::uint8_t block[BlockSize];
    std::size_t at = HeaderSize;
    while (plain.size() < *length) {
        if (file.size() - at < BlockWordSize)
            return std::nullopt;
        const std::uint16_t word = std::uint16_t(file[at] | file[at + 1] << 8);
        at += BlockWordSize;
        const std::size_t size = StoredSize(word);
        if (file.size() - at < size)
            return std::nullopt;
        const DecodedBlock decoded = DecodeBlock(word, file.subspan(at, size), block, *length - plain.size());
        if (!decoded)
            return std::nullopt;
        // An empty stored block may stand anywhere; a run of them only ends at
        // the end of the bytes, so the walk still stops.
        plain.insert(plain.end(), block, block + decoded.plainSize);
        at += size;
    }
    return plain;
}

} // namespace Qor::CompressedBlocks
