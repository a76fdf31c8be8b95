// The compressor interface's own behaviour: a base that compresses nothing,
// keeps a stream's receiver and level, and hands pieces to the receiver.
#include "Qor/Tarvik/Compress.h"

namespace Qor {

Compress::~Compress() = default;

unsigned Compress::CompressBuffer(void*, unsigned, const void*, unsigned, int) { return 0; }

unsigned Compress::DecompressBuffer(void*, unsigned, const void*, unsigned) { return 0; }

bool Compress::InitStreamCompress(CallBack& receiver, unsigned level)
{
    callback = &receiver;
    streamLevel = level;
    return true;
}

bool Compress::StreamCompress(const void*, unsigned) { return false; }

bool Compress::DoneStreamCompress()
{
    ReleaseCallBack();
    return true;
}

bool Compress::InitStreamDecompress(CallBack& receiver)
{
    callback = &receiver;
    return true;
}

bool Compress::StreamDecompress(const void*, unsigned) { return false; }

bool Compress::DoneStreamDecompress()
{
    ReleaseCallBack();
    return true;
}

bool Compress::Init() { return true; }

bool Compress::WriteBuf(const unsigned char* data, unsigned size)
{
    if (!callback)
        return false;
    CompressPiece piece{data, size, true};
    callback->Receive(piece);
    return piece.ok;
}

} // namespace Qor
