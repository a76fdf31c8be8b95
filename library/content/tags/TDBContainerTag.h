// TDBContainerTag, the container tag of every tree built or edited in
// memory: named children in insertion order, kept in the kernel's block list
// of 13 entries per block. The text reader carves the blocks of the trees it
// builds from its slabs, as it carves their tags; every other block comes
// from Qor::Alloc.
//
// Invariants:
// - every stored name is lower case (ASCII), so a lookup lower-cases its key
//   and then compares pooled nodes, never texts;
// - every entry holds a child: adding a null child does nothing (the text
//   reader alone takes the child of an entry it replaces, and takes such
//   entries out before its block is done);
// - one chunk may be the child of several containers (and of one container
//   under several names); a child knows nothing of its containers;
// - destroying a tree takes no stack per level of nesting: however deep a
//   chain of containers, it is released one container at a time.
// - the positions that lookups by index keep for a long list describe the
//   list as it is: every edit lets them go.
#pragma once

#include "content/tags/MKBChunk.h"

#include "Qor/Tarvik/memory/DynamicArray.h"

namespace dapplex {

class TagSlab;
class TagSlabs;

class TDBContainerTag final : public MKBChunk {
public:
    struct Entry {
        Qor::PString name;
        Ref<MKBChunk> child;
    };
    // By the names' bytes as unsigned values, a prefix first.
    struct EntryOrder {
        bool operator()(const Entry& a, const Entry& b) const;
    };
    // The entries' blocks: each stands behind a word naming the slab it was
    // carved from, or none for a block of Qor::Alloc.
    struct EntryBlocks {
        static constexpr std::size_t kHeader = 16;
        static void* New(std::size_t size);
        static void Delete(void* block) noexcept;
        // A block carved from `slabs` when they have room.
        static void* NewIn(TagSlabs& slabs, std::size_t size);
    };
    using EntryList = Qor::DynamicArray<Entry, 13, EntryOrder, EntryBlocks>;

    TDBContainerTag() = default;
    // The positions belong to one list alone: a copy would share them and
    // free them twice.
    TDBContainerTag(const TDBContainerTag&) = delete;
    TDBContainerTag& operator=(const TDBContainerTag&) = delete;
    // A new empty container, carved from `slabs` when they have room.
    static Ref<TDBContainerTag> MakeIn(TagSlabs& slabs);

    Ref<MKBChunk> Find(const Qor::PString& name) const override;
    Ref<MKBChunk> FindExact(const Qor::PString& name) const override;
    unsigned Count() const override;
    Qor::PString GetName(unsigned index) const override;
    bool NamedAt(unsigned index, Qor::PString& name, Ref<MKBChunk>& first) const override;
    void Sort() override;
    void Add(const Qor::PString& name, Ref<MKBChunk> child) override;
    void Remove(Ref<MKBChunk> child) override;
    Ref<MKBChunk> Create(MKBDataType type, const Ref<MKBRawDataCore>& data) override;
    MKBDataType GetDataType() const override;

    // The child of the entry at `index` itself (not the first of its name),
    // or null past the end.
    Ref<MKBChunk> ChildAt(unsigned index) const;
    // The entry at `index` and the first entry bearing its name (the one
    // Find gives), or nulls past the end. A long list is indexed by the
    // first such call until it next changes, so that a caller asking for
    // each index in turn walks it once, not once per index.
    struct Positioned {
        const Entry* entry = nullptr;
        const Entry* first = nullptr;
    };
    Positioned EntryAndFirstAt(unsigned index) const;
    // The entries in list order.
    const EntryList& Entries() const { return entries; }

    // Appends an entry whose name is already lower case, as the text tag
    // reader makes its names; `child` is not null. A new block comes from
    // `slabs` when they have room. The entry stays where it is until an
    // entry is removed.
    Entry& AddLowered(Qor::PString name, Ref<MKBChunk> child, TagSlabs& slabs)
    {
        DropPositions();
        entries.Add(Entry{std::move(name), std::move(child)},
                    [&slabs](std::size_t size) { return EntryBlocks::NewIn(slabs, size); });
        auto* last = entries.Head()->previous;
        return *last->Slot(last->count - 1);
    }
    // Erases, in one pass, the entries whose child was taken.
    void RemoveChildless();
    // Erases the first entry stored under exactly the pooled `name`, as
    // FindExact finds it (Remove takes the first entry holding a child,
    // which may stand under another name).
    void RemoveFirstNamed(const Qor::PString& name);

    // The tag that Create makes: an empty container tag for type 1, else a
    // data tag of that type sharing `data`. Not attached anywhere.
    static Ref<MKBChunk> NewTag(MKBDataType type, const Ref<MKBRawDataCore>& data);
    // `child` itself, or when it keeps `holder` alive (MKBChunk::Holds) a
    // copy in memory of what it reads now, with bytes of its own: what a
    // container adds where it is held by `holder` (by itself, or through a
    // loaded file whose tree holds it).
    static Ref<MKBChunk> NotHolding(Ref<MKBChunk> child, const Qor::ReferenceCount* holder);

    // Lower-cases `name` (ASCII); a name already in lower case comes back as
    // the same node without touching the pooled-string table's lock.
    static Qor::PString Lowered(const Qor::PString& name);

protected:
    ~TDBContainerTag() override;
    void DeleteThis() const override;
    void VisitNamed(NamedVisitor visit, void* context) const override;
    void ListHeld(HeldWalk& walk) const override;

private:
    struct Teardown;
    // The teardown of the outermost container destructor running on this
    // thread, or null when none runs.
    static thread_local Teardown* teardown;

    // Each entry's place and the place of the first entry of its name.
    struct Positions;

    const Entry* EntryAt(unsigned index) const;
    void Gather(Teardown& teardown) noexcept;
    // The positions of a list longer than a few blocks, made on first use.
    const Positions* IndexedPositions() const;
    // Every edit of the list lets its positions go.
    void DropPositions() noexcept
    {
        if (positions)
            DeletePositions();
    }
    void DeletePositions() noexcept;

    // The slab the container was carved from; null for a block of
    // Qor::Alloc.
    TagSlab* slab = nullptr;
    EntryList entries;
    // Made by a read, as a read counts the references it hands out: a tree
    // is used by one thread at a time (ReferenceCount). Taken down by every
    // edit.
    mutable Positions* positions = nullptr;
};

} // namespace dapplex
