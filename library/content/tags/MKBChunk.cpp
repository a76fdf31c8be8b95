// The default behaviour of every tag, the shared empty chunk and the deep
// copy of a tree.
#include "content/tags/MKBChunk.h"

#include "content/tags/TagNames.h"

namespace dapplex {

// Built on first use and never destroyed: chunks held by other static
// objects may answer it during their own teardown.
MKBChunk* MKBChunk::EmptyChunkObject()
{
    static MKBChunk* const emptyChunk = new MKBChunk(SharedForever{});
    return emptyChunk;
}

MKBChunk::~MKBChunk() = default;

Ref<MKBChunk> MKBChunk::Find(const Qor::PString&) const
{
    return GetEmptyChunk();
}

Ref<MKBChunk> MKBChunk::FindExact(const Qor::PString&) const
{
    return GetEmptyChunk();
}

unsigned MKBChunk::Count() const
{
    return 0;
}

Qor::PString MKBChunk::GetName(unsigned) const
{
    return tagNames().empty;
}

void MKBChunk::Sort() {}

void MKBChunk::Add(const Qor::PString&, Ref<MKBChunk>) {}

void MKBChunk::Remove(Ref<MKBChunk>) {}

Ref<MKBChunk> MKBChunk::Create(MKBDataType, const Ref<MKBRawDataCore>&)
{
    return GetEmptyChunk();
}

const void* MKBChunk::GetDataPointer() const
{
    return nullptr;
}

std::uint32_t MKBChunk::GetDataSize() const
{
    return 0;
}

MKBDataType MKBChunk::GetDataType() const
{
    return kMKBEmpty;
}

void MKBChunk::SetData(MKBDataType, const Ref<MKBRawDataCore>&) {}

Ref<MKBChunk> MKBChunk::GetEmptyChunk()
{
    return Ref<MKBChunk>(EmptyChunkObject());
}

bool MKBChunk::IsEmpty(const MKBChunk* chunk)
{
    return !chunk || chunk == EmptyChunkObject() || chunk->GetDataType() == kMKBEmpty;
}

Ref<MKBRawDataCore> MKBChunk::GetRawData() const
{
    return MKBRawDataCore::CreateView(GetDataPointer(), GetDataSize(), Ref<const Qor::ReferenceCount>(this));
}

void MKBChunk::CopyTree(const Ref<MKBChunk>& source)
{
    if (!source)
        return;
    const MKBDataType type = source->GetDataType();
    if (type != kMKBEmpty)
        SetData(type, source->GetRawData());

    for (unsigned i = Count(); i-- > 0;)
        Remove(FindExact(GetName(i)));

    // Of several children with one name the first is copied each time, as
    // a lookup by name sees the tree.
    const unsigned n = source->Count();
    for (unsigned i = 0; i < n; ++i) {
        Qor::PString name = source->GetName(i);
        Ref<MKBChunk> child = source->Find(name);
        Ref<MKBChunk> copy = Create(child->GetDataType(), nullptr);
        copy->CopyTree(child);
        Add(name, std::move(copy));
    }
}

} // namespace dapplex
