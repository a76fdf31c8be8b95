// A data tag's value.
#include "content/tags/TDBDataTag.h"

namespace dapplex {

const void* TDBDataTag::GetDataPointer() const
{
    if (data)
        return data->Data();
    // Without a block the value is the tag's own bytes, laid out right behind the object by
    // WithBytes; size 0 reads as null, just as a tag without a block does.
    return size ? reinterpret_cast<const unsigned char*>(this + 1) : nullptr;
}

std::uint32_t TDBDataTag::GetDataSize() const
{
    return size;
}

MKBDataType TDBDataTag::GetDataType() const
{
    return type;
}

void TDBDataTag::SetData(MKBDataType newType, const Ref<MKBRawDataCore>& block)
{
    type = newType;
    data = block;
    // The size follows the block, so setting a null block also sets size 0, and GetDataPointer
    // then gives null.
    size = data ? data->Size() : 0;
}

void TDBDataTag::ListHeld(HeldWalk& walk) const
{
    // A keeper that is itself a chunk is reported as a chunk; any other keeper, or null when there
    // is no block, goes to Other.
    const Qor::ReferenceCount* const keeper = data ? data->Keeper() : nullptr;
    if (const auto* chunk = dynamic_cast<const MKBChunk*>(keeper))
        walk.Chunk(chunk);
    else
        walk.Other(keeper);
}

} // namespace dapplex
