// The LZSS encoder: a hash of the next three bytes leads to a chain of earlier
// positions with the same hash, newest first, searched without a chain limit
// for the longest match inside the window. Matches and literals go to the
// flag-word coder (levels 1 to 6) or the adaptive Huffman coder (7 to 9). Head
// and chain entries are 16-bit positions in the data buffer, which therefore
// stays under 65535 bytes; when the position reaches two windows the buffer
// slides down by all but one window.
#include "Qor/Tarvik/codecs/LZSSCompress.h"

#include "Qor/Tarvik/codecs/LZSSTables.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace Qor {

namespace {

constexpr std::uint16_t None = 0xFFFF;
constexpr std::size_t MinMatch = 3;
constexpr std::size_t MinRun = 6;

// How far `there` and `here` agree from `from` on, up to `limit` bytes:
// eight bytes at a time while eight remain, the first differing byte of a
// word that differs ending the match.
std::size_t matchLength(const std::uint8_t* there, const std::uint8_t* here, std::size_t from, std::size_t limit)
{
    std::size_t length = from;
    while (length + 8 <= limit) {
        std::uint64_t a, b;
        std::memcpy(&a, there + length, 8);
        std::memcpy(&b, here + length, 8);
        if (a != b) {
            const std::uint64_t differ = a ^ b;
            const int bits = std::endian::native == std::endian::little ? std::countr_zero(differ) : std::countl_zero(differ);
            return length + std::size_t(bits) / 8;
        }
        length += 8;
    }
    while (length < limit && there[length] == here[length])
        ++length;
    return length;
}

} // namespace

void LZSSCompress::setUpEncoder(unsigned lvl, unsigned win, std::size_t dataBufferSize)
{
    level = lvl;
    window = win;
    offsetBits = LZSSTables::Windows[win].offsetBits;
    windowSize = std::size_t(1) << offsetBits;
    niceLength = LZSSTables::Levels[lvl].niceLength;
    huffman = LZSSTables::Levels[lvl].huffman;
    literalRuns = win > 0;
    lengthAllOnes = win == 0 ? 7u : (1u << (16 - offsetBits)) - 1;
    dataSize = dataBufferSize;
    pos = literalStart = 0;
    hashShift = dataSize < 2000 ? 3 : dataSize >= 24000 ? 5 : 4;
    hashMask = (1u << (3 * hashShift)) - 1;
    hash = 0;
    hashStarted = false;
    head.assign(std::size_t(hashMask) + 1, None);
    chain.assign(dataSize, None);
    flagWord = 0;
    flagMask = 1;
    tokenCount = 0;
    bitBuffer = 0;
    bitCount = 0;
    failed = false;
    if (huffman) {
        literalTree = std::make_unique<AdaptiveHuffmanTree>(LZSSTables::LiteralSymbols);
        distanceTree = std::make_unique<AdaptiveHuffmanTree>(LZSSTables::Windows[win].distanceCodes);
        rawDistanceBits = LZSSTables::Windows[win].rawDistanceBits;
    }
}

void LZSSCompress::slide()
{
    if (pos <= windowSize) {
        failed = true; // cannot happen: a full buffer always has its position past two windows
        return;
    }
    const std::size_t delta = pos - windowSize;
    if (streaming)
        std::memmove(ownedData.data(), ownedData.data() + delta, held - delta);
    base += streaming ? 0 : delta;
    held -= delta;
    pos -= delta;
    literalStart -= std::min(literalStart, delta);
    auto lower = [delta](std::uint16_t entry) -> std::uint16_t {
        return entry == None || entry < delta ? None : std::uint16_t(entry - delta);
    };
    for (auto& entry : head)
        entry = lower(entry);
    for (std::size_t i = 0; i + delta < chain.size(); ++i)
        chain[i] = lower(chain[i + delta]);
    std::fill(chain.end() - std::ptrdiff_t(std::min(delta, chain.size())), chain.end(), None);
}

void LZSSCompress::insertHash(std::size_t at)
{
    hash = ((hash << hashShift) ^ base[at + 2]) & hashMask;
    chain[at] = head[hash];
    head[hash] = std::uint16_t(at);
}

std::size_t LZSSCompress::longestMatch(std::size_t& matchPos)
{
    const std::size_t limit = std::min(held - pos, dataSize - pos);
    const std::size_t enough = std::min(niceLength, limit);
    const std::uint8_t* here = base + pos;
    std::size_t best = MinMatch - 1;
    for (std::uint16_t candidate = chain[pos]; candidate != None && candidate + windowSize > pos;
         candidate = chain[candidate]) {
        const std::uint8_t* there = base + candidate;
        if (there[0] != here[0] || there[best] != here[best] || there[1] != here[1])
            continue;
        // The third byte agrees by the hash: three bytes of hash width leave
        // it no freedom once the first two agree.
        const std::size_t length = matchLength(there, here, MinMatch, limit);
        if (length > best) {
            best = length;
            matchPos = candidate;
            if (best >= enough)
                break;
        }
    }
    return best;
}

void LZSSCompress::runLoop(std::size_t lookahead)
{
    if (!hashStarted && held - pos > lookahead && held >= 2) {
        hash = ((unsigned(base[0]) << hashShift) ^ base[1]) & hashMask;
        hashStarted = true;
    }
    while (!failed && held - pos > lookahead) {
        if (held - pos >= MinMatch) {
            if (pos - literalStart >= MaxMatch)
                emitPendingLiterals();
            if (pos >= 2 * windowSize)
                slide();
            insertHash(pos);
            const std::uint16_t candidate = chain[pos];
            if (candidate != None && candidate + windowSize > pos) {
                std::size_t matchPos = 0;
                const std::size_t length = longestMatch(matchPos);
                if (length >= MinMatch) {
                    emitPendingLiterals();
                    const std::size_t distance = pos - matchPos;
                    std::size_t coded = length;
                    std::size_t emitted = 0;
                    while (coded - emitted >= MaxMatch) {
                        emitMatch(MaxMatch, distance);
                        emitted += MaxMatch;
                    }
                    if (coded - emitted >= MinMatch) {
                        emitMatch(coded - emitted, distance);
                        emitted = coded;
                    }
                    // One or two bytes past whole 258-byte matches stay literals.
                    for (std::size_t at = pos + 1; at < pos + length; ++at)
                        if (held - at >= MinMatch)
                            insertHash(at);
                    literalStart = pos + emitted;
                    pos += length;
                    continue;
                }
            }
        }
        ++pos;
    }
}

bool LZSSCompress::reserveOut(std::size_t bytes)
{
    if (outCapacity - outUsed >= bytes)
        return true;
    if (streaming && bytes <= outCapacity && WriteBuf(outBase, unsigned(outUsed))) {
        outUsed = 0;
        return true;
    }
    failed = true;
    return false;
}

void LZSSCompress::putOut(const std::uint8_t* bytes, std::size_t n)
{
    if (!reserveOut(n))
        return;
    std::memcpy(outBase + outUsed, bytes, n);
    outUsed += n;
}

void LZSSCompress::flushGroup()
{
    const std::uint8_t word[4] = {std::uint8_t(flagWord), std::uint8_t(flagWord >> 8), std::uint8_t(flagWord >> 16),
                                  std::uint8_t(flagWord >> 24)};
    if (reserveOut(4 + tokenCount)) {
        std::memcpy(outBase + outUsed, word, 4);
        std::memcpy(outBase + outUsed + 4, tokens, tokenCount);
        outUsed += 4 + tokenCount;
    }
    flagWord = 0;
    flagMask = 1;
    tokenCount = 0;
}

// A word is written as soon as its 32nd flag is set, so the tokens of the item
// that set it follow the next word, where the decoder looks for them.
void LZSSCompress::flagBit(bool one)
{
    if (one)
        flagWord |= flagMask;
    flagMask <<= 1;
    if (flagMask == 0)
        flushGroup();
}

void LZSSCompress::addToken(std::uint8_t byte)
{
    if (tokenCount < sizeof tokens)
        tokens[tokenCount++] = byte;
    else
        failed = true;
}

void LZSSCompress::putBits(std::uint32_t value, unsigned count)
{
    bitBuffer |= value << bitCount;
    bitCount += count;
    while (bitCount >= 16) {
        const std::uint8_t pair[2] = {std::uint8_t(bitBuffer), std::uint8_t(bitBuffer >> 8)};
        putOut(pair, 2);
        bitBuffer >>= 16;
        bitCount -= 16;
    }
}

void LZSSCompress::putCode(AdaptiveHuffmanTree& tree, unsigned symbol)
{
    std::uint8_t bits[64];
    const unsigned length = std::min(tree.Code(symbol, bits, sizeof bits), unsigned(sizeof bits));
    for (unsigned i = 0; i < length; ++i)
        putBits(bits[i], 1);
    tree.Update(symbol);
}

void LZSSCompress::emitPendingLiterals()
{
    const std::uint8_t* literal = base + literalStart;
    std::size_t count = pos - literalStart;
    literalStart = pos;
    while (count > 0 && !failed) {
        if (huffman) {
            putCode(*literalTree, *literal++);
            --count;
        } else if (literalRuns && count >= MinRun) {
            const std::size_t n = std::min(count, MaxMatch);
            flagBit(false);
            flagBit(true);
            addToken(std::uint8_t(n - 3));
            for (std::size_t i = 0; i < n; ++i)
                addToken(literal[i]);
            literal += n;
            count -= n;
        } else {
            flagBit(false);
            if (literalRuns)
                flagBit(false);
            addToken(*literal++);
            --count;
        }
    }
}

void LZSSCompress::emitMatch(std::size_t length, std::size_t distance)
{
    const unsigned v = unsigned(length - MinMatch);
    if (huffman) {
        const unsigned k = LZSSTables::LengthCodeOf(v);
        putCode(*literalTree, LZSSTables::FirstLengthSymbol + k);
        putBits(v - LZSSTables::LengthBase[k], LZSSTables::LengthExtraBits[k]);
        putCode(*distanceTree, unsigned(distance >> rawDistanceBits));
        putBits(unsigned(distance) & ((1u << rawDistanceBits) - 1), rawDistanceBits);
        return;
    }
    const unsigned code = std::min(v, lengthAllOnes);
    flagBit(true);
    if (window == 0) {
        for (unsigned b = 0; b < 3; ++b)
            flagBit((code >> b) & 1u);
        if (code == lengthAllOnes)
            addToken(std::uint8_t(v));
        addToken(std::uint8_t(distance));
        return;
    }
    const unsigned token = unsigned(distance) | code << offsetBits;
    addToken(std::uint8_t(token));
    addToken(std::uint8_t(token >> 8));
    if (code == lengthAllOnes)
        addToken(std::uint8_t(v));
}

void LZSSCompress::finishEncoding()
{
    if (failed)
        return;
    if (huffman) {
        putCode(*literalTree, LZSSTables::EndSymbol);
        if (bitCount > 0)
            putBits(0, 16 - bitCount);
    } else if (flagMask != 1 || tokenCount > 0) {
        flushGroup();
    }
}

} // namespace Qor
