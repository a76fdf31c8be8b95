// The compressed-file format ("CFIL") as the file layer reads and writes it: a
// header (the magic, the version word 0xF101 and the plain length; inside an
// archive the magic alone) and then one block per 16384 plain bytes, each a
// little-endian 16-bit block word and its stored bytes. A word with bit 15 set
// announces that many plain bytes stored as they are; a clear bit 15 announces a
// byte-pair packed stream of that many bytes.
//
// Nothing read from a file is trusted here: a stored block longer than 16384
// bytes or than the plain data left, and a packed block that does not unpack to
// exactly the plain bytes its place in the file calls for, are reported as
// damage rather than handed on.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace Qor::CompressedBlocks {

inline constexpr std::uint8_t Magic[4] = {'C', 'F', 'I', 'L'};
inline constexpr std::uint32_t Version = 0xF101;
inline constexpr std::size_t HeaderSize = 12;
// Members of an archive of version 0xF101 carry the magic alone; their plain
// length comes from the archive entry.
inline constexpr std::size_t ArchiveHeaderSize = 4;
inline constexpr std::size_t BlockSize = 16384;
inline constexpr std::size_t BlockWordSize = 2;
inline constexpr std::uint16_t StoredBit = 0x8000;

// Writes the 12-byte header for `plainLength` plain bytes.
void WriteHeader(std::uint8_t (&out)[HeaderSize], std::uint32_t plainLength);

// True when the bytes begin with the magic.
bool HasMagic(std::span<const std::uint8_t> bytes);

// The plain length of a 12-byte header; none when the bytes are not one. The
// version word is not checked, as no reader ever has.
std::optional<std::uint32_t> ReadHeaderLength(std::span<const std::uint8_t> bytes);

// Packs up to BlockSize plain bytes into `out` (room for plain.size() bytes)
// and answers the block word; out then holds the StoredSize(word) bytes that
// follow the word in the file. A block that packing does not shrink is stored.
std::uint16_t EncodeBlock(std::uint8_t* out, std::span<const std::uint8_t> plain);

// The bytes that follow a block word in the file.
inline std::size_t StoredSize(std::uint16_t word) { return word & 0x7FFFu; }
inline bool IsStored(std::uint16_t word) { return (word & StoredBit) != 0; }

// The plain bytes a block word claims to cover, as a seek walks the blocks: a
// packed block covers a whole block, a stored one its own size.
inline std::size_t PlainCover(std::uint16_t word) { return IsStored(word) ? StoredSize(word) : BlockSize; }

enum class BlockError {
    None,
    Truncated,        // fewer stored bytes than the word announces
    StoredTooLong,    // a stored block past 16384 bytes or past the plain length
    PackedDamaged,    // the byte-pair stream does not hold together
    PackedWrongSize,  // it unpacks, but not to the size its place calls for
};

struct DecodedBlock {
    std::size_t plainSize = 0;
    BlockError error = BlockError::None;
    explicit operator bool() const { return error == BlockError::None; }
};

// A fixed text for the failure, for the error report of the caller.
const char* Describe(BlockError error);

// Turns one block into plain bytes in `out` (BlockSize bytes of room). `stored`
// holds the StoredSize(word) bytes that followed the word; `plainLeft` is the
// plain length minus the block's plain offset.
DecodedBlock DecodeBlock(std::uint16_t word, std::span<const std::uint8_t> stored, std::uint8_t* out,
                         std::uint64_t plainLeft);

// A whole compressed file in memory, header and blocks, for `plain`.
std::vector<std::uint8_t> EncodeFile(std::span<const std::uint8_t> plain);

// The plain bytes of a whole compressed file held in memory (with the 12-byte
// header); none when the header is missing, a block is damaged or cut short, or
// the blocks do not add up to the length of the header.
std::optional<std::vector<std::uint8_t>> DecodeFile(std::span<const std::uint8_t> file);

} // namespace Qor::CompressedBlocks
