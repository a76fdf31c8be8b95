// The span functions behind a bitmap's eight span slots: runs of pixels
// read as packed colours, filled or blended with one colour, copied, and
// converted from the other pixel formats. Each one serves one destination
// format; the bitmap picks them when its format is set.
//
// Pixels of 16 and 24 bits (and borrowed 32-bit rows) need not be aligned,
// so every multi-byte pixel is moved with memcpy. A count below 1 writes
// nothing; a stride of 0 means adjacent pixels. None of them allocates.
#pragma once

#include "Qor/Mondrel/values/PackedColor.h"

#include <cstdint>

namespace Qor::Spans {

void Nop(void*, const void*, int);
void NopFill(void*, PackedColor, int, int);

void From24ToPacked(void* dst, const void* src, int count);
void From565ToPacked(void* dst, const void* src, int count);
void From565To24(void* dst, const void* src, int count);
void From24To565(void* dst, const void* src, int count);
void Copy32(void* dst, const void* src, int count);
void Copy24(void* dst, const void* src, int count);
void Copy16(void* dst, const void* src, int count);
void PackedTo24(void* dst, const void* src, int count);
void PackedTo565(void* dst, const void* src, int count);
void PackedOver32(void* dst, const void* src, int count);

void Store32(void* dst, PackedColor colour, int count, int stride);
void Blend32(void* dst, PackedColor colour, int count, int stride);
void Fill24(void* dst, PackedColor colour, int count, int stride);
void Fill565(void* dst, PackedColor colour, int count, int stride);

// The blend of PackedOver32 on 256-bit vectors, only for the processors
// that have them (HasWideVectors): the pixels it did from the start (whole
// blocks only; 0 where the library was built without it).
bool HasWideVectors();
int PackedOver32Wide(std::uint8_t* dst, const std::uint8_t* src, int count);
// The same on 512-bit vectors with mask registers, for the processors that
// have them (Has512BitVectors).
bool Has512BitVectors();
int PackedOver32On512(std::uint8_t* dst, const std::uint8_t* src, int count);

// The 32-bit blend of one source colour over one destination colour.
PackedColor BlendOver(PackedColor source, PackedColor destination);

} // namespace Qor::Spans
