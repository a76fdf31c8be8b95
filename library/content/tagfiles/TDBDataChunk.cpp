// The value views of a loaded binary tag file.
#include "content/tagfiles/TDBDataChunk.h"

#include "content/tagfiles/TDBBinaryFile.h"

namespace dapplex {

TDBDataChunk::TDBDataChunk(Ref<TDBBinaryFile> file, Ref<MKBRawDataCore> data, MKBDataType type, const unsigned char* record)
    : file(std::move(file)), data(std::move(data)), type(type), record(record)
{
}

TDBDataChunk::~TDBDataChunk()
{
    // The block may point into the file's body: it goes first.
    data.Reset();
    file.Reset();
}

const void* TDBDataChunk::GetDataPointer() const
{
    return data ? data->Data() : nullptr;
}

std::uint32_t TDBDataChunk::GetDataSize() const
{
    return data ? data->Size() : 0;
}

MKBDataType TDBDataChunk::GetDataType() const
{
    return type;
}

void TDBDataChunk::ListHeld(HeldWalk& walk) const
{
    file->ListHeld(walk);
}

} // namespace dapplex
