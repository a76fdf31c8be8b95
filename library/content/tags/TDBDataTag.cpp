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

Ref<TDBDataTag> TDBDataTag::WithBytes(MKBDataType type, std::uint32_t size, TagSlabs* slabs)
{
    // One block for the tag and its bytes behind it, from a slab or from
    // Qor::Alloc; the class's operator delete gives a whole block of
    // Qor::Alloc back, DeleteThis a piece of a slab to its slab.
    static_assert(sizeof(TDBDataTag) % alignof(TDBDataTag) == 0);
    const std::size_t bytes = sizeof(TDBDataTag) + size;
    TagSlab* from = nullptr;
    void* raw = slabs ? slabs->Take(bytes, from) : nullptr;
    if (!raw)
        raw = Qor::Alloc::NewOrThrow(bytes);
    TDBDataTag* tag = new (raw) TDBDataTag();
    tag->slab = from;
    tag->type = type;
    if (size) {
        tag->bytes = reinterpret_cast<const unsigned char*>(tag + 1);
        tag->size = size;
    }
    return Ref<TDBDataTag>::Adopt(tag);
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
