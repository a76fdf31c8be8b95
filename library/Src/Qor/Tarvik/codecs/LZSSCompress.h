// The library's built-in compressor: a sliding-window coder with ten levels.
// Level 0 stores; levels 1 to 6 write literals, literal runs and back-references
// under 32-bit flag words; levels 7 to 9 find matches the same way and write
// them as adaptive Huffman codes. Byte 0 of every stream is (window << 4) |
// level, so a decoder needs nothing else.
//
// A codec runs one operation at a time: a one-shot call, or a stream opened by
// an Init call and closed by its Done call. Its buffers live only for that
// operation. Decoding never reads past its input nor writes past its output
// area; a damaged stream ends the output where the damage is found.
#pragma once

#include "Qor/Tarvik/codecs/AdaptiveHuffmanTree.h"
#include "Qor/Tarvik/codecs/Compress.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace Qor {

class LZSSCompress : public Compress {
public:
    LZSSCompress() = default;
    ~LZSSCompress() override;
    LZSSCompress(const LZSSCompress&) = delete;
    LZSSCompress& operator=(const LZSSCompress&) = delete;

    // Writes a stream for inSize bytes at the level (cut to 9) and answers
    // its length: the packed stream; the stored form (byte 0 = 0, then the
    // input, inSize + 1 bytes) when packing does not fit or is not tried;
    // and inSize, with nothing usable written, when not even that fits,
    // which needs an outSize of at most inSize: an answer not below outSize
    // means failure there. An area of inSize + 1 bytes always takes the
    // stream.
    unsigned CompressBuffer(void* out, unsigned outSize, const void* in, unsigned inSize, int level) override;
    unsigned DecompressBuffer(void* out, unsigned outSize, const void* in, unsigned inSize) override;

    bool InitStreamCompress(CallBack& callback, unsigned level) override;
    bool StreamCompress(const void* data, unsigned size) override;
    bool DoneStreamCompress() override;

    bool InitStreamDecompress(CallBack& callback) override;
    bool StreamDecompress(const void* data, unsigned size) override;
    bool DoneStreamDecompress() override;

    // Frees every work buffer and both trees; the codec is idle again.
    virtual void FreeBuffers();

    static constexpr std::size_t MaxMatch = 258;
    // The token bytes one flag group may carry. A word is written as soon
    // as its last flag is set, so the tokens of the item that set it open
    // the next group: besides 16 literal runs of 259 bytes a group can hold
    // the run carried over from the word before and a match (4147 bytes).
    static constexpr std::size_t MaxGroupTokens = 4144 + 16;
    // A flag word and its tokens: the largest group a stream hands on.
    static constexpr std::size_t MaxGroupBytes = 4 + MaxGroupTokens;

private:
    // --- compression (LZSSEncoder.cpp) ---
    void setUpEncoder(unsigned level, unsigned window, std::size_t dataBufferSize);
    void runLoop(std::size_t lookahead);
    void slide();
    std::size_t longestMatch(std::size_t& matchPos);
    void insertHash(std::size_t at);
    void emitPendingLiterals();
    void emitMatch(std::size_t length, std::size_t distance);
    void finishEncoding();
    bool reserveOut(std::size_t bytes);
    void putOut(const std::uint8_t* bytes, std::size_t n);
    void flagBit(bool one);
    void flushGroup();
    void addToken(std::uint8_t byte);
    void putBits(std::uint32_t value, unsigned count);
    void putCode(AdaptiveHuffmanTree& tree, unsigned symbol);

    // --- decompression (LZSSDecoder.cpp) ---
    enum class Step { Item, End, NeedInput, Damaged, Full };
    bool setUpDecoder(std::uint8_t header);
    Step decodeItem(const std::uint8_t* in, std::size_t n, std::size_t& at);
    Step decodeFlagged(const std::uint8_t* in, std::size_t n, std::size_t& at);
    Step decodeHuffman(const std::uint8_t* in, std::size_t n, std::size_t& at);
    Step copyMatch(std::size_t length, std::size_t distance);
    bool readFlag(const std::uint8_t* in, std::size_t n, std::size_t& at, bool& bit);
    bool readBits(const std::uint8_t* in, std::size_t n, std::size_t& at, unsigned count, unsigned& value);
    bool readSymbol(AdaptiveHuffmanTree& tree, const std::uint8_t* in, std::size_t n, std::size_t& at,
                    unsigned& symbol);
    bool decodeAvailable(std::size_t lookahead);
    bool handOverOutput(std::size_t keep);

    // The stream's coding, from its level and window.
    unsigned level = 5;
    unsigned window = 0;
    unsigned offsetBits = 0;
    std::size_t windowSize = 0;
    bool huffman = false;

    // Compression: the data buffer is the caller's input in one-shot use (its
    // base moves as the window slides) and an owned buffer in streams.
    const std::uint8_t* base = nullptr;
    std::vector<std::uint8_t> ownedData;
    std::size_t held = 0;
    std::size_t dataSize = 0;
    std::size_t pos = 0;
    std::size_t literalStart = 0;
    std::size_t niceLength = 0;
    unsigned lengthAllOnes = 0;
    bool literalRuns = false;
    unsigned hashShift = 0;
    unsigned hashMask = 0;
    unsigned hash = 0;
    bool hashStarted = false;
    std::vector<std::uint16_t> head;
    std::vector<std::uint16_t> chain;

    // Output of compression, and of decompression (history included): the
    // caller's area in one-shot use, an owned buffer in streams.
    std::uint8_t* outBase = nullptr;
    std::size_t outCapacity = 0;
    std::size_t outUsed = 0;
    std::vector<std::uint8_t> ownedOut;
    bool streaming = false;
    bool failed = false;

    std::uint32_t flagWord = 0;
    std::uint32_t flagMask = 1;
    std::uint8_t tokens[MaxGroupTokens];
    std::size_t tokenCount = 0;

    std::unique_ptr<AdaptiveHuffmanTree> literalTree;
    std::unique_ptr<AdaptiveHuffmanTree> distanceTree;
    std::uint32_t bitBuffer = 0;
    unsigned bitCount = 0;
    unsigned rawDistanceBits = 0;

    // Stream decompression: whether byte 0 has come, and input kept back.
    bool headerSeen = false;
    bool streamEnded = false;
    std::vector<std::uint8_t> carry;
};

} // namespace Qor
