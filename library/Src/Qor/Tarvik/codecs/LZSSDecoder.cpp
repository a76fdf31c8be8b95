// The LZSS decoder, for whole streams and for streams given in pieces. It
// decodes one item at a time (a literal, a run, a match or the end), reading
// flag words as soon as the last bit of the previous one is used, exactly as
// the encoder writes them. Every read is checked against the input and every
// copy against the output area and the history it holds: a stream that runs
// out, names an unknown symbol or reaches back before its first byte simply
// ends there.
//
// In pieces, input is kept back until more than 262 bytes are at hand, which
// is more than any one item can take, so an item is never cut between pieces;
// the output buffer keeps the last window of plain bytes as history when it
// hands the rest to the receiver.
#include "Qor/Tarvik/codecs/LZSSCompress.h"

#include "Qor/Tarvik/codecs/LZSSTables.h"

#include <algorithm>
#include <cstring>

namespace Qor {

namespace {

constexpr std::size_t DecompressLookahead = 262;
constexpr std::size_t MaxItemOutput = 259; // a damaged length code reaches one past 258

} // namespace

bool LZSSCompress::setUpDecoder(std::uint8_t header)
{
    level = header & 0x0Fu;
    window = (header >> 4) & 0x03u;
    if (level > 9 || window > 2 || (header & 0xC0u) != 0)
        return false;
    offsetBits = LZSSTables::Windows[window].offsetBits;
    windowSize = std::size_t(1) << offsetBits;
    huffman = level >= 7;
    lengthAllOnes = window == 0 ? 7u : (1u << (16 - offsetBits)) - 1;
    flagWord = 0;
    flagMask = 0; // the first word is read with the first item
    bitBuffer = 0;
    bitCount = 0;
    if (huffman) {
        literalTree = std::make_unique<AdaptiveHuffmanTree>(LZSSTables::LiteralSymbols);
        distanceTree = std::make_unique<AdaptiveHuffmanTree>(LZSSTables::Windows[window].distanceCodes);
        rawDistanceBits = LZSSTables::Windows[window].rawDistanceBits;
    }
    return true;
}

bool LZSSCompress::readFlag(const std::uint8_t* in, std::size_t n, std::size_t& at, bool& bit)
{
    auto nextWord = [&] {
        if (n - at < 4)
            return false;
        flagWord = std::uint32_t(in[at]) | std::uint32_t(in[at + 1]) << 8 | std::uint32_t(in[at + 2]) << 16
                   | std::uint32_t(in[at + 3]) << 24;
        at += 4;
        flagMask = 1;
        return true;
    };
    if (flagMask == 0 && !nextWord())
        return false;
    bit = (flagWord & flagMask) != 0;
    flagMask <<= 1;
    // The next word stands before the tokens of the item still being read;
    // at the very end of the input there is none, and none is needed.
    if (flagMask == 0)
        nextWord();
    return true;
}

bool LZSSCompress::readBits(const std::uint8_t* in, std::size_t n, std::size_t& at, unsigned count, unsigned& value)
{
    // Bits come low bit first. A byte is taken only once the held bits fall
    // short of the count (at most 8, so 15 bits are ever held), exactly
    // where a byte at a time would take it; the held bits above the count
    // stay for the next read.
    std::uint32_t buffer = bitBuffer;
    unsigned held = bitCount;
    while (held < count) {
        if (at >= n)
            return false;
        buffer |= std::uint32_t(in[at++]) << held;
        held += 8;
    }
    value = buffer & ((1u << count) - 1u);
    bitBuffer = buffer >> count;
    bitCount = held - count;
    return true;
}

bool LZSSCompress::readSymbol(AdaptiveHuffmanTree& tree, const std::uint8_t* in, std::size_t n, std::size_t& at,
                              unsigned& symbol)
{
    // The walk keeps the bit buffer in locals, for the many bits of a code.
    std::uint32_t buffer = bitBuffer;
    unsigned held = bitCount;
    std::uint16_t link = tree.Start();
    while (!AdaptiveHuffmanTree::IsLeaf(link)) {
        if (held == 0) {
            if (at >= n) {
                bitBuffer = buffer;
                bitCount = 0;
                return false;
            }
            buffer = in[at++];
            held = 8;
        }
        link = tree.Step(link, buffer & 1u);
        buffer >>= 1;
        --held;
    }
    bitBuffer = buffer;
    bitCount = held;
    symbol = AdaptiveHuffmanTree::SymbolOf(link);
    tree.Update(symbol);
    return true;
}

LZSSCompress::Step LZSSCompress::copyMatch(std::size_t length, std::size_t distance)
{
    if (distance == 0 || distance > outUsed)
        return Step::Damaged;
    const std::size_t n = std::min(length, outCapacity - outUsed);
    std::uint8_t* to = outBase + outUsed;
    const std::uint8_t* from = to - distance;
    if (distance >= n)
        std::memcpy(to, from, n);
    else
        for (std::size_t i = 0; i < n; ++i)
            to[i] = from[i]; // overlapping: the copy repeats what it has just written
    outUsed += n;
    return n == length ? Step::Item : Step::Full;
}

LZSSCompress::Step LZSSCompress::decodeFlagged(const std::uint8_t* in, std::size_t n, std::size_t& at)
{
    if (at >= n)
        return Step::End; // the input ends the stream
    bool match = false;
    if (!readFlag(in, n, at, match))
        return Step::NeedInput;
    if (match) {
        std::size_t length = 0;
        std::size_t distance = 0;
        if (window == 0) {
            unsigned code = 0;
            for (unsigned b = 0; b < 3; ++b) {
                bool bit = false;
                if (!readFlag(in, n, at, bit))
                    return Step::NeedInput;
                code |= unsigned(bit) << b;
            }
            if (n - at < (code == lengthAllOnes ? 2u : 1u))
                return Step::NeedInput;
            length = (code == lengthAllOnes ? in[at++] : code) + 3;
            distance = in[at++];
        } else {
            if (n - at < 2)
                return Step::NeedInput;
            const unsigned token = unsigned(in[at]) | unsigned(in[at + 1]) << 8;
            at += 2;
            const unsigned code = token >> offsetBits;
            if (code == lengthAllOnes) {
                if (at >= n)
                    return Step::NeedInput;
                length = std::size_t(in[at++]) + 3;
            } else {
                length = code + 3;
            }
            distance = token & (windowSize - 1);
        }
        return copyMatch(length, distance);
    }
    bool run = false;
    if (window > 0 && !readFlag(in, n, at, run))
        return Step::NeedInput;
    std::size_t count = 1;
    if (run) {
        if (at >= n)
            return Step::NeedInput;
        count = std::size_t(in[at++]) + 3;
    }
    if (n - at < count)
        return Step::NeedInput;
    const std::size_t fits = std::min(count, outCapacity - outUsed);
    std::memcpy(outBase + outUsed, in + at, fits);
    outUsed += fits;
    at += count;
    return fits == count ? Step::Item : Step::Full;
}

LZSSCompress::Step LZSSCompress::decodeHuffman(const std::uint8_t* in, std::size_t n, std::size_t& at)
{
    unsigned symbol = 0;
    if (!readSymbol(*literalTree, in, n, at, symbol))
        return Step::NeedInput;
    if (symbol < LZSSTables::FirstLengthSymbol) {
        if (outUsed >= outCapacity)
            return Step::Full;
        outBase[outUsed++] = std::uint8_t(symbol);
        return Step::Item;
    }
    if (symbol == LZSSTables::EndSymbol)
        return Step::End;
    if (symbol > LZSSTables::EndSymbol)
        return Step::Damaged;
    const unsigned k = symbol - LZSSTables::FirstLengthSymbol;
    unsigned extra = 0, high = 0, low = 0;
    if (!readBits(in, n, at, LZSSTables::LengthExtraBits[k], extra) || !readSymbol(*distanceTree, in, n, at, high)
        || !readBits(in, n, at, rawDistanceBits, low))
        return Step::NeedInput;
    const std::size_t length = std::size_t(LZSSTables::LengthBase[k]) + extra + 3;
    const std::size_t distance = ((std::size_t(high) << rawDistanceBits) + low) & (windowSize - 1);
    return copyMatch(length, distance);
}

LZSSCompress::Step LZSSCompress::decodeItem(const std::uint8_t* in, std::size_t n, std::size_t& at)
{
    return huffman ? decodeHuffman(in, n, at) : decodeFlagged(in, n, at);
}

unsigned LZSSCompress::DecompressBuffer(void* out, unsigned outSize, const void* in, unsigned inSize)
{
    const auto* src = static_cast<const std::uint8_t*>(in);
    auto* dst = static_cast<std::uint8_t*>(out);
    if (inSize == 0)
        return 0;
    FreeBuffers();
    unsigned written = 0;
    if ((src[0] & 0x0Fu) == 0) {
        written = std::min(inSize - 1, outSize);
        if (written > 0)
            std::memcpy(dst, src + 1, written);
    } else if (setUpDecoder(src[0])) {
        outBase = dst;
        outCapacity = outSize;
        outUsed = 0;
        std::size_t at = 1;
        while (decodeItem(src, inSize, at) == Step::Item) {
        }
        written = unsigned(outUsed);
    }
    FreeBuffers();
    return written;
}

bool LZSSCompress::InitStreamDecompress(CallBack& receiver)
{
    FreeBuffers();
    Compress::InitStreamDecompress(receiver);
    streaming = true;
    return true;
}

bool LZSSCompress::handOverOutput(std::size_t keep)
{
    if (outUsed <= keep)
        return true;
    const std::size_t give = outUsed - keep;
    if (!WriteBuf(outBase, unsigned(give)))
        return false;
    std::memmove(outBase, outBase + give, keep);
    outUsed = keep;
    return true;
}

bool LZSSCompress::decodeAvailable(std::size_t lookahead)
{
    std::size_t at = 0;
    // At the end, bits still held from the last byte may finish more items.
    auto more = [&] { return carry.size() - at > lookahead || (lookahead == 0 && huffman && bitCount > 0); };
    while (!failed && !streamEnded && more()) {
        if (outCapacity - outUsed < MaxItemOutput && !handOverOutput(windowSize)) {
            failed = true;
            break;
        }
        const Step step = decodeItem(carry.data(), carry.size(), at);
        if (step == Step::End) {
            streamEnded = true; // nothing after the end belongs to the stream
        } else if (step != Step::Item) {
            // Cut short or damaged: what decoded before the damage still
            // reaches the receiver, as a one-shot call would give it.
            failed = true;
            handOverOutput(0);
        }
    }
    if (failed || streamEnded)
        carry.clear();
    else
        carry.erase(carry.begin(), carry.begin() + std::ptrdiff_t(at));
    return !failed;
}

bool LZSSCompress::StreamDecompress(const void* data, unsigned size)
{
    if (!streaming || !callback || failed)
        return false;
    const auto* src = static_cast<const std::uint8_t*>(data);
    if (size == 0 || streamEnded)
        return true;
    if (!headerSeen) {
        headerSeen = true;
        if ((src[0] & 0x0Fu) == 0) {
            level = 0;
        } else if (!setUpDecoder(src[0])) {
            failed = true;
            return false;
        } else {
            ownedOut.assign(2 * windowSize + 1024, 0);
            outBase = ownedOut.data();
            outCapacity = ownedOut.size();
            outUsed = 0;
        }
        ++src;
        --size;
    }
    if (level == 0) {
        if (size > 0 && !WriteBuf(src, size))
            failed = true;
        return !failed;
    }
    carry.insert(carry.end(), src, src + size);
    if (carry.size() > 2 * DecompressLookahead)
        return decodeAvailable(DecompressLookahead);
    return true;
}

bool LZSSCompress::DoneStreamDecompress()
{
    if (!streaming)
        return false;
    bool ok = !failed;
    if (ok && headerSeen && level != 0) {
        // A Huffman stream is whole only with its end symbol; what decoded
        // before the stream broke off is handed over all the same.
        ok = decodeAvailable(0);
        ok = handOverOutput(0) && ok && (!huffman || streamEnded);
    }
    FreeBuffers();
    ReleaseCallBack();
    return ok;
}

} // namespace Qor
