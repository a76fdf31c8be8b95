// The default behaviour of every tag, the shared empty chunk, the deep copy
// of a tree and the walk over what trees keep alive.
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

bool MKBChunk::NamedAt(unsigned index, Qor::PString& name, Ref<MKBChunk>& first) const
{
    if (index >= Count())
        return false;
    name = GetName(index);
    first = FindExact(name);
    return true;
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

void MKBChunk::VisitNamed(NamedVisitor visit, void* context) const
{
    for (unsigned i = 0, n = Count(); i < n; ++i) {
        const Qor::PString name = GetName(i);
        if (!visit(context, name, Find(name)))
            return;
    }
}

void MKBChunk::ListHeld(HeldWalk&) const {}

void MKBChunk::HeldWalk::Chunk(const MKBChunk* held)
{
    if (held == target)
        found = true;
    else if (held && seen.insert(held).second)
        pending.push_back(held);
}

bool MKBChunk::HeldWalk::Other(const Qor::ReferenceCount* held)
{
    if (held == target) {
        found = true;
        return false;
    }
    return held && seen.insert(held).second;
}

bool MKBChunk::Holds(const MKBChunk* tree, const Qor::ReferenceCount* target)
{
    if (!tree)
        return false;
    if (tree == target)
        return true;
    // A tag that holds nothing, as every setter makes, costs no allocation.
    HeldWalk walk(target);
    tree->ListHeld(walk);
    while (!walk.found && !walk.pending.empty()) {
        const MKBChunk* const next = walk.pending.back();
        walk.pending.pop_back();
        next->ListHeld(walk);
    }
    return walk.found;
}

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

void MKBChunk::CopyTree(const Ref<MKBChunk>& source, bool copyBytes)
{
    if (!source)
        return;
    const MKBDataType type = source->GetDataType();
    if (type != kMKBEmpty)
        SetData(type, copyBytes ? MKBRawDataCore::CreateCopy(source->GetDataPointer(), source->GetDataSize())
                                : source->GetRawData());

    for (unsigned i = Count(); i-- > 0;)
        Remove(FindExact(GetName(i)));

    // Of several children with one name the first is copied each time, as
    // a lookup by name sees the tree.
    source->ForEachNamed([this, copyBytes](const Qor::PString& name, const Ref<MKBChunk>& child) {
        Ref<MKBChunk> copy = Create(child->GetDataType(), nullptr);
        copy->CopyTree(child, copyBytes);
        Add(name, std::move(copy));
        return true;
    });
}

} // namespace dapplex
