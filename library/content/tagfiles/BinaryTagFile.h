// The binary tag file (".chump", ".cdp"): the compact form of a tag tree.
// A 16-byte header ("MKB$", version, reserved, body length) is followed by
// the records of the root's children. A record is its rest (the bytes
// behind that field), a name length L counting the NUL (0 for no name), the
// name, a type byte and the payload; a container's payload is its
// children's records. Every number is little-endian; there is no padding.
//
// Invariants of the reading side:
// - a record is only ever used once it lies wholly inside its parent's
//   payload, so no name, payload or child reaches past the bytes that are
//   really there;
// - the first record that does not fit ends the walk of its container; the
//   records in front of it stay readable;
// - containers nest at most kBinaryTagMaxDepth deep below the root; a
//   deeper container reads as an empty one.
#pragma once

#include <cstdint>
#include <string_view>

namespace dapplex {

class TDBContainer;
class TStream;

inline constexpr std::uint32_t kBinaryTagMagic = 0x24424B4Du; // "MKB$" read little-endian
inline constexpr std::uint32_t kBinaryTagVersion = 1;
inline constexpr unsigned kBinaryTagHeaderSize = 16;
inline constexpr unsigned kBinaryTagMaxDepth = 1000;

// The record types of the file. Any other code reads as an empty tag.
enum MKBFileTagType : unsigned char {
    kFileContainer = 0,
    kFileInt = 1,
    kFileFloat = 2,
    kFileText = 3,
    kFileRaw = 4,
    kFileEmpty = 5,        // no payload, or the bytes of a type above 7
    kFileAlignedRaw = 12,  // raw bytes behind padding to a 16-byte address
    kFileKUID = 13,
};

// One record, as found inside the bytes of its container.
struct BinaryTagRecord {
    std::string_view name; // up to its NUL, never past its field
    unsigned char type = 0;
    const unsigned char* payload = nullptr;
    std::uint32_t payloadSize = 0;
    const unsigned char* next = nullptr; // the record that follows
};

// Reads the record at `p` of the container bytes that end at `end`. False
// when it does not fit: fewer bytes than a record's fixed fields, a rest
// reaching past `end`, or a rest too short for its name and type byte.
bool ReadBinaryTagRecord(const unsigned char* p, const unsigned char* end, BinaryTagRecord& out);

// True when every byte of the body is seen by the views of its tree, so that
// writing the tree back keeps all of it: every record of every container
// fits, no container holds records deeper than kBinaryTagMaxDepth, no two
// records of one container share a name, every name ends at its field's
// end, and every record type is one the views read with its bytes.
bool BinaryTagBodyIsWhole(const unsigned char* body, std::uint32_t size);

// Writes the source's tree as a binary tag file at the stream's position.
// The file is built in memory and handed to the stream in one write. False,
// with nothing written, when the tree does not fit the format's 32-bit
// lengths, holds a container with tags deeper than the views follow (at
// depth kBinaryTagMaxDepth or more, the root's children at depth 0), holds
// a tag whose name is 255 bytes or more (the name's length byte counts its
// NUL, so such a name cannot be stored), or memory runs out.
bool WriteBinaryTagFile(const TDBContainer& source, TStream& stream);

} // namespace dapplex
