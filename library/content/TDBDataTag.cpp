// A data tag's value.
#include "content/TDBDataTag.h"

TDBDataTag::~TDBDataTag() = default;

const void* TDBDataTag::GetDataPointer() const
{
    // A tag with no block reports null here and size 0, while keeping its type.
    return data ? data->Data() : nullptr;
}

std::uint32_t TDBDataTag::GetDataSize() const
{
    return data ? data->Size() : 0;
}

MKBDataType TDBDataTag::GetDataType() const
{
    return type;
}

void TDBDataTag::SetData(MKBDataType newType, const Ref<MKBRawDataCore>& block)
{
    // Type and block are set together.
    type = newType;
    data = block;
}
