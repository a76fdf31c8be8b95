// Byte-pair encoding from memory to memory: the packer behind every block of a
// compressed file. A packed stream is a run of packed blocks, each a pair table
// over the byte values 0..255, a big-endian 16-bit count and that many packed
// bytes; a packed block stands for at most 2048 plain bytes.
//
// Comp never writes more than n bytes and answers n when packing does not make
// the data smaller (out then holds the input as it is). Decomp never writes past
// the output area it is given and answers Damaged instead of guessing when the
// stream does not hold together. Neither keeps state between calls.
#pragma once

#include "Qor/Tarvik/base/QorApi.h"

namespace Qor {

class QOR_API BPE {
public:
    // Decomp's answer for a stream that runs past its input, names values past
    // 255, nests deeper than its expansion stack or expands beyond outSize.
    static constexpr unsigned long Damaged = ~0ul;

    // Packs n bytes of in into out, which holds n bytes; answers the bytes
    // written. An answer of n means "stored as is": out holds a copy of in.
    static unsigned long Comp(void* out, const void* in, unsigned long n);

    // Unpacks the packed blocks held in the n bytes of in into out, which holds
    // outSize bytes; answers the bytes written, or Damaged.
    static unsigned long Decomp(void* out, unsigned long outSize, const void* in, unsigned long n);
};

} // namespace Qor
