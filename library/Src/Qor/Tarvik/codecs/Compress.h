// The interface of the library's compressors and the receiver that a stream
// hands its output to. A compressor works on whole buffers in one call, or as a
// stream: Init, any number of pieces, Done, each piece of output going to the
// held receiver, which may stop the stream by answering "not ok".
//
// Compressors and receivers are reference counted: an instance starts with one
// reference, its creator's, and deletes itself when the last one is released.
// A stream holds a counted reference on its receiver from its Init call until
// its Done call (or until the compressor goes), so a receiver made on the heap
// may be released by its creator while a stream still feeds it.
//
// CreateInstance without arguments makes the built-in compressor; the forms by
// id and by name make one through a plug-in type (see PluginSystem.h), whose
// library stays loaded while the instance lives.
#pragma once

#include "Qor/Tarvik/base/QorApi.h"
#include "Qor/Tarvik/memory/ReferenceCount.h"
#include "Qor/Tarvik/plugins/PluginInstance.h"
#include "Qor/Tarvik/random/UId.h"

namespace Qor {

// One piece of a stream's output, as a receiver sees it.
struct CompressPiece {
    const unsigned char* data;
    unsigned size;
    bool ok; // cleared by a receiver that wants the stream stopped
};

class QOR_API CallBack : public virtual ReferenceCount {
public:
    ~CallBack() override = default;
    virtual void Receive(CompressPiece& piece) = 0;
};

class QOR_API Compress : public PluginInstance {
public:
    Compress() = default;
    ~Compress() override;
    Compress(const Compress&) = delete;
    Compress& operator=(const Compress&) = delete;

    // A new built-in compressor with one reference, or null when memory runs
    // out or it is not ready (its Init answered false; it is gone again).
    static Compress* CreateInstance();
    // Made by the plug-in type with that id (remaps applied), or by the type
    // of that name in the compressor group or a group below it; null when
    // there is none, it makes nothing, its making throws, or the instance's
    // Init answers false or throws. No exception comes out.
    static Compress* CreateInstance(const UId& id);
    static Compress* CreateInstance(const PString& name);

    // The id of the compressor group.
    static const UId uid;
    // The same, usable before the library's statics are built.
    static const UId& GroupId();

    // Answers the length of the stream written into out, at most outSize.
    // When no stream fits the answer is inSize with nothing usable in out;
    // that happens only for an outSize of at most inSize, so there an
    // answer that is not below outSize means failure (a packed stream that
    // fills the area exactly is one). An outSize above inSize always takes
    // a stream: the stored form at worst. The base compressor writes
    // nothing and answers 0.
    virtual unsigned CompressBuffer(void* out, unsigned outSize, const void* in, unsigned inSize, int level);
    // Answers the bytes written into out, never more than outSize.
    virtual unsigned DecompressBuffer(void* out, unsigned outSize, const void* in, unsigned inSize);

    virtual bool InitStreamCompress(CallBack& callback, unsigned level);
    virtual bool StreamCompress(const void* data, unsigned size);
    virtual bool DoneStreamCompress();

    virtual bool InitStreamDecompress(CallBack& callback);
    virtual bool StreamDecompress(const void* data, unsigned size);
    virtual bool DoneStreamDecompress();

    // Whether the instance is ready for use.
    virtual bool Init();

protected:
    // Hands a piece to the receiver; false without one or when it refuses.
    bool WriteBuf(const unsigned char* data, unsigned size);
    // Holds a counted reference on the receiver, letting go of the one held.
    void HoldCallBack(CallBack& receiver);
    void ReleaseCallBack();

    CallBack* callback = nullptr;
    unsigned streamLevel = 0;
};

} // namespace Qor
