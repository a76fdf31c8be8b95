// MKBChunk, the tag of the content system: a counted object with a data type,
// a block of data bytes and an ordered list of named children. The base class
// is the whole interface with its default behaviour, which the shared empty
// chunk shows: no children, no data, type 0. Container tags, data tags and
// the views of a loaded binary file implement it.
//
// Invariants:
// - lookups never answer null: a missing child is the shared empty chunk, so
//   callers test IsEmpty;
// - the shared empty chunk is one object for every tree of every thread;
//   nothing changes it, and its references are not counted, so threads that
//   each work on their own trees never touch a common count;
// - a chunk holds references to its children and data, never to its parent,
//   so a tree is freed from the root down;
// - an operation a chunk does not support is a silent no-op that still
//   releases the references it was handed.
#pragma once

#include "content/tags/MKBRawDataCore.h"
#include "content/tags/Ref.h"
#include "content/values/MKBDataType.h"

#include "Qor/Tarvik/text/PString.h"

#include <cstdint>
#include <type_traits>
#include <unordered_set>
#include <vector>

namespace dapplex {

class MKBChunk : public Qor::ReferenceCount {
public:
    MKBChunk() = default;

    // The first child whose name is the key lower-cased (container tags) or
    // as given (binary views).
    virtual Ref<MKBChunk> Find(const Qor::PString& name) const;
    // The first child whose name is the key's very pooled node.
    virtual Ref<MKBChunk> FindExact(const Qor::PString& name) const;
    virtual unsigned Count() const;
    // The name of the child at `index` (0-based, in list order).
    virtual Qor::PString GetName(unsigned index) const;
    // The name of the child at `index` and the first child bearing that
    // name, as FindExact finds it; false past the end. By default GetName
    // and FindExact; the lists of children answer from positions they keep
    // (ListPositions), so that asking each index in turn walks a list
    // once in all.
    virtual bool NamedAt(unsigned index, Qor::PString& name, Ref<MKBChunk>& first) const;
    virtual void Sort();
    // Appends `child` under `name`; several children may share a name.
    virtual void Add(const Qor::PString& name, Ref<MKBChunk> child);
    // Takes out the first entry holding this very chunk.
    virtual void Remove(Ref<MKBChunk> child);
    // A new, unattached chunk: a container for type 1, else a data tag of
    // that type sharing `data`.
    virtual Ref<MKBChunk> Create(MKBDataType type, const Ref<MKBRawDataCore>& data);
    virtual const void* GetDataPointer() const;
    virtual std::uint32_t GetDataSize() const;
    virtual MKBDataType GetDataType() const;
    // Replaces type and data block (shared, not copied) of a data tag.
    virtual void SetData(MKBDataType type, const Ref<MKBRawDataCore>& data);

    static Ref<MKBChunk> GetEmptyChunk();
    // True for the shared empty chunk, for null, and for a chunk of type 0.
    static bool IsEmpty(const MKBChunk* chunk);
    static bool IsEmpty(const Ref<MKBChunk>& chunk) { return IsEmpty(chunk.Get()); }

    // Calls `visit(name, child)` for each entry in list order, where `child`
    // is the first child bearing that entry's name, as Find sees the tree;
    // stops early when `visit` returns false. `visit` leaves this chunk's
    // own list as it is. One pass over the list, where
    // asking each index for its name and then its child would cost a walk
    // of the list per entry.
    template <class Visit>
    void ForEachNamed(Visit&& visit) const
    {
        VisitNamed(
            [](void* context, const Qor::PString& name, const Ref<MKBChunk>& child) {
                return bool((*static_cast<std::remove_reference_t<Visit>*>(context))(name, child));
            },
            &visit);
    }

    // A block over this chunk's data that keeps the chunk alive; made even
    // when there are no bytes.
    Ref<MKBRawDataCore> GetRawData() const;
    // Makes this chunk a deep copy of `source`: data shared by view (with
    // `copyBytes`, copies of the bytes that hold nothing of the source), the
    // old children removed, every child copied in order.
    void CopyTree(const Ref<MKBChunk>& source, bool copyBytes = false);

    // The walk over what chunks keep alive, which each chunk is asked for
    // (ListHeld): every object held is seen once, and the walk ends at the
    // object looked for.
    class HeldWalk {
    public:
        // A chunk held: walked in turn.
        void Chunk(const MKBChunk* held);
        // An object held that is not a chunk (a loaded file): true when it
        // is new to the walk, so that the caller lists what it holds.
        bool Other(const Qor::ReferenceCount* held);

    private:
        friend class MKBChunk;
        explicit HeldWalk(const Qor::ReferenceCount* target) : target(target) {}
        const Qor::ReferenceCount* target;
        bool found = false;
        std::vector<const MKBChunk*> pending;
        std::unordered_set<const Qor::ReferenceCount*> seen;
    };
    // True when `tree` keeps `target` alive: is it, holds it as a child or
    // below, or holds it through what it keeps (a shared block's chunk, a
    // loaded file and what is added to that file's tree). Nothing of the
    // trees may change during the call.
    static bool Holds(const MKBChunk* tree, const Qor::ReferenceCount* target);

protected:
    ~MKBChunk() override = default;

    using NamedVisitor = bool (*)(void* context, const Qor::PString& name, const Ref<MKBChunk>& child);
    // ForEachNamed's walk; by default by index, name and Find.
    virtual void VisitNamed(NamedVisitor visit, void* context) const;
    // Hands `walk` what this chunk itself holds; by default nothing.
    virtual void ListHeld(HeldWalk& walk) const;

private:
    explicit MKBChunk(SharedForever shared) : ReferenceCount(shared) {}
    static MKBChunk* EmptyChunkObject();
};

} // namespace dapplex
