// The text of the values of integer, float and KUID tags, written into a
// buffer the caller provides: what the converters to text give, and what
// the text tag writer puts on a line without making a block per value.
//
// Invariants:
// - the data are read as the converters read them: whole 4-byte values
//   only (a remainder of bytes is ignored), integers in decimal and floats
//   as "%g", joined by ","; KUID data as KUID::FromTagData reads them, as
//   every reader of an item's KUID does: the packed form of exactly 8
//   bytes, any other size as the null KUID, so no text names a KUID that
//   the tag does not;
// - a write never goes beyond MaxTextLength bytes and adds no NUL.
#pragma once

#include "content/values/KUID.h"
#include "content/values/MKBDataType.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace dapplex {

// The longest text that `size` bytes of data of `type` (integer, float or
// KUID) can give.
std::size_t MaxTextLength(MKBDataType type, std::uint32_t size);

// The values' text; nothing for less than one whole value.
char* WriteIntValues(const unsigned char* data, std::uint32_t size, char* out);
char* WriteFloatValues(const unsigned char* data, std::uint32_t size, char* out);
// The float values' text without the "0" in front of a dot ("0.5" as ".5",
// "-0.25" as "-.25"), which reads as the same numbers: never longer than
// WriteFloatValues' text.
char* WriteShortFloatValues(const unsigned char* data, std::uint32_t size, char* out);

// The KUID that a KUID tag's data hold (null data, and data of any size
// but 8 bytes, give the null KUID).
KUID KUIDOfTagData(const unsigned char* data, std::uint32_t size);
// The data of a KUID tag that holds `kuid`.
std::array<unsigned char, KUID::kPackedBytes> TagDataOfKUID(const KUID& kuid);

} // namespace dapplex
