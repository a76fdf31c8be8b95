// The byte-pair packer and unpacker. The packer repeatedly replaces the most
// frequent pair of adjacent bytes of a block by a byte value the block does not
// use, counting pairs in an open-addressed table of 4096 saturating byte counts;
// its choices (first unused code searching down from 254, first slot of the
// highest count, counts that never fall below 1 once set) fix the stream bit for
// bit, so they are kept exactly. The unpacker trusts nothing: every table run,
// count, expansion and output byte is checked against the areas it was given.
#include "Qor/Tarvik/packing/BPE.h"

#include "Qor/Tarvik/memory/Alloc.h"

#include <cstdint>
#include <cstring>
#include <memory>

namespace Qor {

namespace {

constexpr unsigned kBlockLimit = 2048;   // plain bytes of one packed block
constexpr unsigned kHashSize = 4096;
constexpr unsigned kMaxDistinct = 210;   // distinct values a block may gather
constexpr unsigned kMinPairCount = 3;    // a pair must repeat this often to pay
constexpr unsigned kFirstCode = 254;     // 255 is never used as a pair code
constexpr unsigned kStackSize = 512;

// The packer's state for one call, taken from the allocator: at almost 15 KB
// it is too large to put on the caller's stack.
struct PackWorkArea : Allocated {
    std::uint8_t buffer[kBlockLimit];
    std::uint8_t left[256];
    std::uint8_t right[256];
    std::uint8_t pairLeft[kHashSize];
    std::uint8_t pairRight[kHashSize];
    std::uint8_t count[kHashSize];
    std::uint32_t size;

    // The slot of the pair (a, b), claimed for it when the pair is new.
    unsigned lookup(std::uint8_t a, std::uint8_t b)
    {
        unsigned slot = ((unsigned(b) & 127u) << 5) ^ a;
        while ((pairLeft[slot] != a || pairRight[slot] != b) && count[slot] != 0)
            slot = (slot + 1) & (kHashSize - 1);
        pairLeft[slot] = a;
        pairRight[slot] = b;
        return slot;
    }
    void gain(std::uint8_t a, std::uint8_t b)
    {
        unsigned slot = lookup(a, b);
        if (count[slot] < 255)
            ++count[slot];
    }
    void lose(std::uint8_t a, std::uint8_t b)
    {
        unsigned slot = lookup(a, b);
        if (count[slot] > 1)
            --count[slot];
    }

    // Takes the next block from the input; answers the bytes consumed.
    std::size_t readBlock(const std::uint8_t* in, std::size_t available)
    {
        std::memset(count, 0, sizeof count);
        for (unsigned c = 0; c < 256; ++c) {
            left[c] = std::uint8_t(c);
            right[c] = 0; // doubles as "seen in this block" while reading
        }
        size = 0;
        unsigned distinct = 0;
        std::size_t taken = 0;
        while (size < kBlockLimit && distinct < kMaxDistinct && taken < available) {
            std::uint8_t c = in[taken++];
            if (size > 0)
                gain(buffer[size - 1], c);
            if (!right[c]) {
                right[c] = 1;
                ++distinct;
            }
            buffer[size++] = c;
        }
        return taken;
    }

    void packBlock()
    {
        for (;;) {
            int code = kFirstCode;
            while (code >= 0 && !(left[code] == code && right[code] == 0))
                --code;
            if (code < 0)
                return;

            unsigned best = kMinPairCount - 1;
            std::uint8_t pairA = 0, pairB = 0;
            for (unsigned slot = 0; slot < kHashSize; ++slot) {
                if (count[slot] > best) {
                    best = count[slot];
                    pairA = pairLeft[slot];
                    pairB = pairRight[slot];
                }
            }
            if (best < kMinPairCount)
                return;

            const std::uint8_t pairCode = std::uint8_t(code);
            std::uint32_t j = 0;
            for (std::uint32_t i = 0; i < size; ++i) {
                if (i + 1 < size && buffer[i] == pairA && buffer[i + 1] == pairB) {
                    if (i > 0) {
                        lose(buffer[j - 1], pairA);
                        gain(buffer[j - 1], pairCode);
                    }
                    if (i + 2 < size) {
                        lose(pairB, buffer[i + 2]);
                        gain(pairCode, buffer[i + 2]);
                    }
                    buffer[j++] = pairCode;
                    ++i;
                } else {
                    buffer[j++] = buffer[i];
                }
            }
            size = j;
            left[pairCode] = pairA;
            right[pairCode] = pairB;
            count[lookup(pairA, pairB)] = 1;
        }
    }

    // Writes the pair table, the count and the packed bytes at out[o..]; answers
    // false when that would reach the end of the n-byte area.
    bool writeBlock(std::uint8_t* out, std::size_t& o, std::size_t n) const
    {
        auto isPair = [this](unsigned c) { return c < 256 && left[c] != c; };
        unsigned c = 0;
        while (c < 256) {
            if (!isPair(c)) {
                unsigned run = 0;
                while (run < 127 && c < 256 && !isPair(c)) {
                    ++run;
                    ++c;
                }
                if (o + 1 >= n)
                    return false;
                out[o++] = std::uint8_t(127 + run);
                continue;
            }
            const unsigned start = c;
            unsigned run = 1;
            ++c;
            // A single literal between pair codes stays inside the run: it costs
            // one byte there and two as a run of its own.
            while ((run < 127 && isPair(c)) || (run < 125 && isPair(c + 1))) {
                ++run;
                ++c;
            }
            if (o + 1 >= n)
                return false;
            out[o++] = std::uint8_t(run - 1);
            std::size_t entryBytes = 0;
            for (unsigned v = start; v < start + run; ++v)
                entryBytes += isPair(v) ? 2 : 1;
            if (o + entryBytes >= n)
                return false;
            for (unsigned v = start; v < start + run; ++v) {
                out[o++] = left[v];
                if (isPair(v))
                    out[o++] = right[v];
            }
        }
        if (o + 2 + size >= n)
            return false;
        out[o++] = std::uint8_t(size >> 8);
        out[o++] = std::uint8_t(size);
        std::memcpy(out + o, buffer, size);
        o += size;
        return true;
    }
};

} // namespace

unsigned long BPE::Comp(void* out, const void* in, unsigned long n)
{
    if (n == 0)
        return 0;
    auto* dst = static_cast<std::uint8_t*>(out);
    const auto* src = static_cast<const std::uint8_t*>(in);
    auto work = std::make_unique<PackWorkArea>();

    std::size_t read = 0;
    std::size_t written = 0;
    while (read < n) {
        read += work->readBlock(src + read, n - read);
        work->packBlock();
        if (!work->writeBlock(dst, written, n)) {
            std::memmove(dst, src, n);
            return n;
        }
    }
    return static_cast<unsigned long>(written);
}

unsigned long BPE::Decomp(void* out, unsigned long outSize, const void* in, unsigned long n)
{
    auto* dst = static_cast<std::uint8_t*>(out);
    const auto* src = static_cast<const std::uint8_t*>(in);
    std::uint8_t left[256];
    std::uint8_t right[256] = {};
    std::uint8_t stack[kStackSize];

    std::size_t i = 0;
    std::size_t o = 0;
    while (i < n) {
        for (unsigned c = 0; c < 256; ++c)
            left[c] = std::uint8_t(c);

        unsigned c = 0;
        while (c < 256) {
            if (i >= n)
                return Damaged;
            unsigned run = src[i++];
            if (run >= 128) {
                c += run - 127;
                if (c > 256)
                    return Damaged;
                continue;
            }
            if (c + run + 1 > 256)
                return Damaged;
            for (unsigned k = 0; k <= run; ++k, ++c) {
                if (i >= n)
                    return Damaged;
                left[c] = src[i++];
                if (left[c] != c) {
                    if (i >= n)
                        return Damaged;
                    right[c] = src[i++];
                }
            }
        }

        if (n - i < 2)
            return Damaged;
        std::size_t count = (std::size_t(src[i]) << 8) | src[i + 1];
        i += 2;
        if (count > n - i)
            return Damaged;

        const std::uint8_t* packed = src + i;
        i += count;
        for (std::size_t k = 0; k < count; ++k) {
            unsigned depth = 0;
            stack[depth++] = packed[k];
            while (depth > 0) {
                std::uint8_t v = stack[--depth];
                if (left[v] == v) {
                    if (o >= outSize)
                        return Damaged;
                    dst[o++] = v;
                } else {
                    if (depth + 2 > kStackSize)
                        return Damaged;
                    stack[depth++] = right[v];
                    stack[depth++] = left[v];
                }
            }
        }
    }
    return static_cast<unsigned long>(o);
}

} // namespace Qor
