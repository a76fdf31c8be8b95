// The compressor interface's own behaviour: a base that compresses nothing,
// keeps a stream's receiver and level, and hands pieces to the receiver; and
// the factory of the built-in compressor.
#include "Qor/Tarvik/codecs/Compress.h"

#include "Qor/Tarvik/codecs/LZSSCompress.h"
#include "Qor/Tarvik/plugins/CodecFactory.h"

namespace Qor {

Compress::~Compress() { ReleaseCallBack(); }

const UId& Compress::GroupId()
{
    static const UId id("8DBDFEB0-52F4-4c1b-BA91-6A7B1CCC6D3E");
    return id;
}

const UId Compress::uid = Compress::GroupId();

namespace {

// The instance when its Init answers true; otherwise (an Init that throws
// included) it is released and null is returned. A thread's own end inside
// Init releases it and passes on.
Compress* Ready(Compress* made)
{
    if (!made)
        return nullptr;
    bool ready = false;
    try {
        ready = made->Init();
    } catch (...) {
        // Any other throw is released below, once the catch is left and
        // what Init threw is destroyed: the instance may hold the last
        // reference on its library, and that object's code is the library's.
        // The thread's own end is the kernel's and lets it go on its way.
        try {
            RethrowThreadEnd();
        } catch (...) {
            made->Release();
            throw;
        }
    }
    if (!ready) {
        made->Release();
        return nullptr;
    }
    return made;
}

} // namespace

Compress* Compress::CreateInstance(const UId& id)
{
    return Ready(CreateFromPlugin<Compress>(id));
}

Compress* Compress::CreateInstance(const PString& name)
{
    return Ready(CreateFromPlugin<Compress>(GroupId(), name));
}

Compress* Compress::CreateInstance()
{
    return Ready(CreateBuiltIn<LZSSCompress>());
}

unsigned Compress::CompressBuffer(void*, unsigned, const void*, unsigned, int) { return 0; }

unsigned Compress::DecompressBuffer(void*, unsigned, const void*, unsigned) { return 0; }

bool Compress::InitStreamCompress(CallBack& receiver, unsigned level)
{
    HoldCallBack(receiver);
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
    HoldCallBack(receiver);
    return true;
}

bool Compress::StreamDecompress(const void*, unsigned) { return false; }

bool Compress::DoneStreamDecompress()
{
    ReleaseCallBack();
    return true;
}

bool Compress::Init() { return true; }

void Compress::HoldCallBack(CallBack& receiver)
{
    receiver.AddRef();
    ReleaseCallBack();
    callback = &receiver;
}

void Compress::ReleaseCallBack()
{
    CallBack* held = callback;
    callback = nullptr;
    if (held)
        held->Release();
}

bool Compress::WriteBuf(const unsigned char* data, unsigned size)
{
    if (!callback)
        return false;
    CompressPiece piece{data, size, true};
    callback->Receive(piece);
    return piece.ok;
}

} // namespace Qor
