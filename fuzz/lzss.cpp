// LZSS streams from outside (the files of content packages): decoding in one
// call and in pieces must stay inside its areas on any input and give the same
// bytes both ways, and packing the input at any level must unpack to it again.
// Byte 0 of the input chooses the level and window, so every level and window
// is reached (the seeds hold a stream of each).
#include "Qor/Tarvik/codecs/LZSSCompress.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

class Collect : public Qor::CallBack {
public:
    void Receive(Qor::CompressPiece& piece) override { bytes.insert(bytes.end(), piece.data, piece.data + piece.size); }
    std::vector<std::uint8_t> bytes;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > 1 << 16)
        return 0;
    Qor::LZSSCompress codec;

    std::vector<std::uint8_t> out(4 * size + 64);
    const unsigned decoded = codec.DecompressBuffer(out.data(), unsigned(out.size()), data, unsigned(size));
    if (decoded > out.size())
        __builtin_trap();

    Collect sink;
    codec.InitStreamDecompress(sink);
    const std::size_t piece = size ? 1 + data[size - 1] % 97 : 1;
    for (std::size_t at = 0; at < size; at += piece)
        codec.StreamDecompress(data + at, unsigned(size - at < piece ? size - at : piece));
    codec.DoneStreamDecompress();
    // Where the one-shot area did not run full, both forms agree byte for byte.
    if (decoded < out.size()
        && (sink.bytes.size() != decoded || (decoded && std::memcmp(sink.bytes.data(), out.data(), decoded) != 0)))
        __builtin_trap();

    const int level = size ? data[0] % 10 : 0;
    std::vector<std::uint8_t> packed(size + size / 8 + 64);
    const unsigned n = codec.CompressBuffer(packed.data(), unsigned(packed.size()), data, unsigned(size), level);
    std::vector<std::uint8_t> back(size + 1);
    if (codec.DecompressBuffer(back.data(), unsigned(back.size()), packed.data(), n) != size
        || (size && std::memcmp(back.data(), data, size) != 0))
        __builtin_trap();
    return 0;
}
