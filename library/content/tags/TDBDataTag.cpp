// A data tag's value.
#include "content/tags/TDBDataTag.h"

#include "content/tags/TagSlab.h"

#include <new>

namespace dapplex {

TDBDataTag::~TDBDataTag() = default;

void TDBDataTag::DeleteThis() const
{
    TagSlab* const from = slab;
    if (!from) {
        delete this;
        return;
    }
    this->~TDBDataTag();
    from->Drop();
}

const void* TDBDataTag::GetDataPointer() const
{
    return bytes;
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
    bytes = data ? data->Data() : nullptr;
    size = data ? data->Size() : 0;
}

} // namespace dapplex
