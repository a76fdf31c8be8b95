// TDBDataTag, the data tag of every tree built or edited in memory: one
// typed value and no children. The value is either a shared data block
// (SetData) or bytes of the tag's own, kept in the same allocation as the
// tag (WithBytes), which is how the text tag reader makes its tags: one
// allocation per tag instead of three.
//
// Invariants:
// - the value's bytes are never changed once the tag is made: a tag's own
//   bytes are filled (and, by Refill, filled again) by its maker before the
//   tag is handed on, and a block never changes its bytes;
// - no bytes (size 0) always reads as a null data pointer, as a tag
//   without a block does;
// - the tag's own block, when it has one, is never handed out: readers get
//   views (MKBChunk::GetRawData) that keep the tag itself alive.
#pragma once

#include "content/tags/MKBChunk.h"
#include "content/tags/TagSlab.h"

#include <cstring>
#include <new>

namespace dapplex {

class TDBDataTag final : public MKBChunk {
public:
    TDBDataTag() = default;

    // A tag of `type` with room for `size` bytes of its own, for the caller
    // to fill through Bytes() before the tag is shared; no data when `size`
    // is 0. With `slabs`, the tag is carved from them when it fits.
    static Ref<TDBDataTag> WithBytes(MKBDataType type, std::uint32_t size, TagSlabs* slabs = nullptr)
    {
        // One block for the tag and its bytes behind it, from a slab or from
        // Qor::Alloc; the class's operator delete gives a whole block of
        // Qor::Alloc back, DeleteThis a piece of a slab to its slab.
        static_assert(sizeof(TDBDataTag) % alignof(TDBDataTag) == 0);
        const std::size_t bytes = sizeof(TDBDataTag) + size;
        TagSlab* from = nullptr;
        void* raw = slabs ? slabs->Take(bytes, from) : nullptr;
        return Ref<TDBDataTag>::Adopt(MakeAt(raw ? raw : Qor::Alloc::NewOrThrow(bytes), from, type, size));
    }
    // The tag's own bytes while they are filled.
    unsigned char* Bytes() { return reinterpret_cast<unsigned char*>(this + 1); }
    // For the maker of a tag of WithBytes that holds its only reference and
    // has not handed it on: fills it again with `newSize` bytes of
    // `newType`, in place of a new tag, when it has its own bytes of that
    // type and size. False, changing nothing, otherwise.
    bool Refill(MKBDataType newType, const void* bytes, std::uint32_t newSize)
    {
        if (RefCount() != 1 || data || newType != type || newSize != size)
            return false;
        if (newSize)
            std::memcpy(Bytes(), bytes, newSize);
        return true;
    }

    // Destroys a tag whose one reference the caller gives up, as releasing
    // that reference would, without the calls: a tree coming down releases
    // ten thousand of them. A piece of a slab is counted in `drops`, the
    // scope that collects on this thread.
    static void DestroyLast(TDBDataTag* tag, TagSlab::DeferDrops& drops) { Destroy(tag, &drops); }

    const void* GetDataPointer() const override;
    std::uint32_t GetDataSize() const override;
    MKBDataType GetDataType() const override;
    void SetData(MKBDataType type, const Ref<MKBRawDataCore>& data) override;

protected:
    ~TDBDataTag() override = default;
    void DeleteThis() const override { Destroy(this, nullptr); }
    // The chunk (or other object) that keeps a shared block's bytes.
    void ListHeld(HeldWalk& walk) const override;

private:
    // A block of Qor::Alloc goes back whole; a piece of a slab is counted in
    // `drops` when given, else given back to its slab.
    static void Destroy(const TDBDataTag* tag, TagSlab::DeferDrops* drops)
    {
        TagSlab* const from = tag->slab;
        if (!from) {
            delete tag;
            return;
        }
        tag->~TDBDataTag();
        if (drops)
            drops->Add(from);
        else
            from->Drop();
    }
    static TDBDataTag* MakeAt(void* raw, TagSlab* from, MKBDataType type, std::uint32_t size)
    {
        TDBDataTag* tag = new (raw) TDBDataTag();
        tag->slab = from;
        tag->type = type;
        tag->size = size;
        return tag;
    }

    // The slab the tag was carved from; null for a block of Qor::Alloc.
    TagSlab* slab = nullptr;
    // The shared block, or none: then the `size` bytes of the tag's own
    // stand right behind it.
    Ref<MKBRawDataCore> data;
    std::uint32_t size = 0;
    MKBDataType type = kMKBEmpty;
};

} // namespace dapplex
