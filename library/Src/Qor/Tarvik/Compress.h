// The interface of the library's compressors and the receiver that a stream
// hands its output to. A compressor works on whole buffers in one call, or as a
// stream: Init, any number of pieces, Done, each piece of output going to the
// held receiver, which may stop the stream by answering "not ok".
//
// The codecs are made by the codec factories of the plug-in framework
// (CreateInstance, with Init telling whether an instance is ready); until that
// framework stands, a compressor is an ordinary object owned by its caller,
// and the receiver is held by plain reference for the length of a stream, the
// caller keeping it alive.
#pragma once

#include "DapplexExport.h"
#include "Qor/Tarvik/Alloc.h"

namespace Qor {

// One piece of a stream's output, as a receiver sees it.
struct CompressPiece {
    const unsigned char* data;
    unsigned size;
    bool ok; // cleared by a receiver that wants the stream stopped
};

class QOR_API CallBack {
public:
    virtual ~CallBack() = default;
    virtual void Receive(CompressPiece& piece) = 0;
};

class QOR_API Compress : public Allocated {
public:
    virtual ~Compress();

    // Answers the bytes written; a result not below outSize means failure.
    virtual unsigned CompressBuffer(void* out, unsigned outSize, const void* in, unsigned inSize, int level);
    // Answers the bytes written into out, never more than outSize.
    virtual unsigned DecompressBuffer(void* out, unsigned outSize, const void* in, unsigned inSize);

    virtual bool InitStreamCompress(CallBack& callback, unsigned level);
    virtual bool StreamCompress(const void* data, unsigned size);
    virtual bool DoneStreamCompress();

    virtual bool InitStreamDecompress(CallBack& callback);
    virtual bool StreamDecompress(const void* data, unsigned size);
    virtual bool DoneStreamDecompress();

    virtual bool Init();

protected:
    // Hands a piece to the receiver; false without one or when it refuses.
    bool WriteBuf(const unsigned char* data, unsigned size);
    void ReleaseCallBack() { callback = nullptr; }

    CallBack* callback = nullptr;
    unsigned streamLevel = 0;
};

} // namespace Qor
