// The codec's public operations: one-shot packing and unpacking, and the two
// kinds of stream, over the encoder (LZSSEncoder.cpp) and the decoder
// (LZSSDecoder.cpp). One-shot packing works in place on the caller's input and
// writes into the caller's area; streams own a data buffer and an output buffer
// that they hand to the receiver whenever it fills.
#include "Qor/Tarvik/codecs/LZSSCompress.h"

#include "Qor/Tarvik/codecs/LZSSTables.h"

#include <algorithm>
#include <cstring>

namespace Qor {

namespace {

constexpr std::size_t MinPackedInput = 7;
// Whatever the stream has gathered is handed on before a group that would
// not fit, so the buffer must hold the largest group whole.
constexpr std::size_t StreamOutputSize = LZSSCompress::MaxGroupBytes;
constexpr std::size_t CompressLookahead = LZSSCompress::MaxMatch;

} // namespace

LZSSCompress::~LZSSCompress()
{
    FreeBuffers();
}

void LZSSCompress::FreeBuffers()
{
    ownedData = {};
    ownedOut = {};
    head = {};
    chain = {};
    carry = {};
    literalTree.reset();
    distanceTree.reset();
    base = nullptr;
    outBase = nullptr;
    outCapacity = outUsed = 0;
    held = dataSize = pos = literalStart = 0;
    streaming = false;
    failed = false;
    headerSeen = false;
    streamEnded = false;
}

unsigned LZSSCompress::CompressBuffer(void* out, unsigned outSize, const void* in, unsigned inSize, int askedLevel)
{
    auto* dst = static_cast<std::uint8_t*>(out);
    const auto* src = static_cast<const std::uint8_t*>(in);
    const unsigned lvl = unsigned(std::clamp(askedLevel, 0, 9));

    if (lvl >= 1 && inSize >= MinPackedInput && outSize >= 2) {
        FreeBuffers();
        ReleaseCallBack();
        unsigned useLevel = lvl;
        unsigned useWindow = LZSSTables::Levels[lvl].window;
        if (inSize < 256) {
            useWindow = 0;
            if (useLevel >= 7)
                useLevel = 6;
        } else if (useWindow > 0 && inSize <= (1u << LZSSTables::Windows[useWindow - 1].offsetBits)) {
            --useWindow;
        }
        const std::size_t window = std::size_t(1) << LZSSTables::Windows[useWindow].offsetBits;
        setUpEncoder(useLevel, useWindow, std::min<std::size_t>(2 * window + MaxMatch, inSize));
        base = src;
        held = inSize;
        dst[0] = std::uint8_t(useWindow << 4 | useLevel);
        outBase = dst + 1;
        outCapacity = outSize - 1;
        outUsed = 0;
        runLoop(0);
        emitPendingLiterals();
        finishEncoding();
        const bool packed = !failed;
        const unsigned length = unsigned(1 + outUsed);
        FreeBuffers();
        if (packed)
            return length;
    }
    if (outSize > inSize) {
        dst[0] = 0;
        if (inSize > 0)
            std::memmove(dst + 1, src, inSize);
        return inSize + 1;
    }
    // Neither form fits: the input's size, which is not below the area's,
    // and nothing usable in it.
    return inSize;
}

bool LZSSCompress::InitStreamCompress(CallBack& receiver, unsigned askedLevel)
{
    FreeBuffers();
    const unsigned lvl = std::clamp(askedLevel, 1u, 9u);
    Compress::InitStreamCompress(receiver, lvl);
    const unsigned useWindow = LZSSTables::Levels[lvl].window;
    const std::size_t window = std::size_t(1) << LZSSTables::Windows[useWindow].offsetBits;
    setUpEncoder(lvl, useWindow, 2 * window + 2 * MaxMatch);
    streaming = true;
    ownedData.assign(dataSize, 0);
    base = ownedData.data();
    held = 0;
    ownedOut.assign(StreamOutputSize, 0);
    outBase = ownedOut.data();
    outCapacity = ownedOut.size();
    outBase[0] = std::uint8_t(useWindow << 4 | lvl);
    outUsed = 1;
    return true;
}

bool LZSSCompress::StreamCompress(const void* data, unsigned size)
{
    if (!streaming || !callback)
        return false;
    const auto* src = static_cast<const std::uint8_t*>(data);
    std::size_t taken = 0;
    while (!failed && taken < size) {
        if (held == dataSize)
            slide(); // full: only possible with the position past two windows
        const std::size_t room = dataSize - held;
        const std::size_t n = std::min<std::size_t>(room, size - taken);
        std::memcpy(ownedData.data() + held, src + taken, n);
        held += n;
        taken += n;
        runLoop(CompressLookahead);
    }
    return !failed;
}

bool LZSSCompress::DoneStreamCompress()
{
    if (!streaming)
        return false;
    runLoop(0);
    emitPendingLiterals();
    finishEncoding();
    if (!failed && outUsed > 0)
        failed = !WriteBuf(outBase, unsigned(outUsed));
    const bool ok = !failed;
    FreeBuffers();
    ReleaseCallBack();
    return ok;
}

} // namespace Qor
