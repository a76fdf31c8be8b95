// Lookup, order and editing of a container tag's entries.
#include "content/tags/TDBContainerTag.h"

#include "content/tags/ListPositions.h"
#include "content/tags/ProbedSet.h"
#include "content/tags/TDBDataTag.h"
#include "content/tags/TagNames.h"
#include "content/tags/TagSlab.h"

#include <bit>
#include <cstring>
#include <functional>
#include <memory>
#include <new>
#include <optional>
#include <typeinfo>
#include <vector>

namespace dapplex {

// What the outermost container destructor running on this thread gathers
// while a tree comes down: the containers still to release, and the
// references to names, given back a batch per name rather than one by one
// (a tree's blocks mostly repeat the same few names).
struct TDBContainerTag::Teardown {
    static constexpr unsigned kNameSlots = 128;
    static constexpr unsigned kProbes = 8;
    struct Names {
        Qor::PString::Node* node;
        std::uint32_t count;
    };

    std::vector<Ref<MKBChunk>> pending;
    // The scope that collects the pieces of slabs given back.
    TagSlab::DeferDrops* drops = nullptr;
    // Only the slots marked in `used` hold a name, so that a small tree's
    // teardown neither clears nor walks all of them.
    Names names[kNameSlots];
    std::uint64_t used[kNameSlots / 64] = {};

    bool Holds(unsigned at) const noexcept { return (used[at / 64] >> (at % 64)) & 1u; }

    // A name looks in a few slots from its own on, so that two names of
    // one block that share a slot do not push each other out on every tag.
    void ReleaseName(Qor::PString::Node* node) noexcept
    {
        const unsigned home = unsigned((std::uint64_t(reinterpret_cast<std::uintptr_t>(node)) * 0x9E3779B97F4A7C15u) >> 57);
        for (unsigned step = 0; step < kProbes; ++step) {
            const unsigned at = (home + step) & (kNameSlots - 1);
            Names& slot = names[at];
            if (!Holds(at)) {
                used[at / 64] |= std::uint64_t(1) << (at % 64);
                slot.node = node;
                slot.count = 1;
                return;
            }
            if (slot.node == node) {
                ++slot.count;
                return;
            }
        }
        Names& slot = names[home];
        Qor::PString::Init()->DestroyRefs(slot.node, slot.count);
        slot.node = node;
        slot.count = 1;
    }
    // In the order of the slots.
    void ReleaseNames() noexcept
    {
        for (unsigned word = 0; word < kNameSlots / 64; ++word)
            for (std::uint64_t bits = used[word]; bits; bits &= bits - 1) {
                const Names& slot = names[word * 64 + unsigned(std::countr_zero(bits))];
                Qor::PString::Init()->DestroyRefs(slot.node, slot.count);
            }
    }
};

thread_local TDBContainerTag::Teardown* TDBContainerTag::teardown = nullptr;

struct TDBContainerTag::Positions : ListPositions<const Entry*> {
    using ListPositions::ListPositions;
};

namespace {

// A name's pooled node and the first entry that bears it: names seen in a
// walk, each found again in one probe.
struct FirstOfName {
    const Qor::PString::Node* node = nullptr;
    const TDBContainerTag::Entry* entry = nullptr;
    bool operator==(const FirstOfName& other) const { return node == other.node; }
    struct Hash {
        std::size_t operator()(const FirstOfName& f) const { return std::hash<const Qor::PString::Node*>()(f.node); }
    };
};
using NamesSeen = ProbedSet<FirstOfName, FirstOfName::Hash>;

} // namespace

// Releasing a child may destroy it, and a container's children in turn: a
// chain of containers would nest one destructor per level and run out of
// stack. So a destructor inside another one only hands the containers it
// holds last to the outermost, which releases them one at a time; every
// other child is released in place, since its release either only counts
// down or destroys a tag that holds no children.
TDBContainerTag::~TDBContainerTag()
{
    DeletePositions();
    if (Teardown* running = teardown) {
        Gather(*running);
        entries.Clear();
        return;
    }
    // The pieces of slabs that the tree gives back go back a batch per slab
    // when all of it is down.
    TagSlab::DeferDrops drops;
    Teardown own;
    own.drops = TagSlab::DeferDrops::Collecting();
    teardown = &own;
    Gather(own);
    entries.Clear();
    while (!own.pending.empty()) {
        Ref<MKBChunk> next = std::move(own.pending.back());
        own.pending.pop_back();
        next.Reset();
    }
    own.ReleaseNames();
    teardown = nullptr;
}

// Takes the entries' names into the teardown's batches and the containers
// that would come down with them into its list; data tags of the reader's
// kind that come down are destroyed here, and what stays is released in
// place by the list's Clear.
void TDBContainerTag::Gather(Teardown& into) noexcept
{
    try {
        for (auto it = entries.begin(); !it.AtEnd(); it.Next()) {
            if (Qor::PString::Node* node = it->name.Detach())
                into.ReleaseName(node);
            MKBChunk* const child = it->child.Get();
            if (!child || child->RefCount() != 1)
                continue;
            if (typeid(*child) == typeid(TDBDataTag))
                TDBDataTag::DestroyLast(static_cast<TDBDataTag*>(it->child.Detach()), *into.drops);
            else if (child->GetDataType() == kMKBContainer)
                into.pending.push_back(std::move(it->child));
        }
    } catch (const std::bad_alloc&) {
        // Out of memory for the list: the rest are released in place.
    }
}

void* TDBContainerTag::EntryBlocks::New(std::size_t size)
{
    auto* raw = static_cast<unsigned char*>(Qor::Alloc::NewOrThrow(kHeader + size));
    *reinterpret_cast<TagSlab**>(raw) = nullptr;
    return raw + kHeader;
}

void* TDBContainerTag::EntryBlocks::NewIn(TagSlabs& slabs, std::size_t size)
{
    TagSlab* from = nullptr;
    auto* raw = static_cast<unsigned char*>(slabs.Take(kHeader + size, from));
    if (!raw)
        return New(size);
    *reinterpret_cast<TagSlab**>(raw) = from;
    return raw + kHeader;
}

void TDBContainerTag::EntryBlocks::Delete(void* block) noexcept
{
    unsigned char* const raw = static_cast<unsigned char*>(block) - kHeader;
    if (TagSlab* const from = *reinterpret_cast<TagSlab**>(raw))
        from->Drop();
    else
        Qor::Alloc::Delete(raw);
}

Ref<TDBContainerTag> TDBContainerTag::MakeIn(TagSlabs& slabs)
{
    TagSlab* from = nullptr;
    void* raw = slabs.Take(sizeof(TDBContainerTag), from);
    if (!raw)
        return MakeRef<TDBContainerTag>();
    TDBContainerTag* tag = new (raw) TDBContainerTag();
    tag->slab = from;
    return Ref<TDBContainerTag>::Adopt(tag);
}

void TDBContainerTag::DeleteThis() const
{
    TagSlab* const from = slab;
    if (!from) {
        delete this;
        return;
    }
    this->~TDBContainerTag();
    from->Drop();
}

bool TDBContainerTag::EntryOrder::operator()(const Entry& a, const Entry& b) const
{
    const unsigned la = a.name.Length(), lb = b.name.Length();
    const int c = std::memcmp(la ? a.name.Text() : "", lb ? b.name.Text() : "", la < lb ? la : lb);
    return c < 0 || (c == 0 && la < lb);
}

Qor::PString TDBContainerTag::Lowered(const Qor::PString& name)
{
    const char* text = name.Text();
    for (unsigned i = 0, n = name.Length(); i < n; ++i) {
        if (text[i] >= 'A' && text[i] <= 'Z') {
            Qor::PString lowered = name;
            lowered.ToLower();
            return lowered;
        }
    }
    return name;
}

Ref<MKBChunk> TDBContainerTag::Find(const Qor::PString& name) const
{
    return FindExact(Lowered(name));
}

Ref<MKBChunk> TDBContainerTag::FindExact(const Qor::PString& name) const
{
    for (const Entry& e : entries)
        if (e.name == name)
            return e.child;
    return GetEmptyChunk();
}

unsigned TDBContainerTag::Count() const
{
    if (positions)
        return unsigned(positions->Count());
    return unsigned(entries.Count());
}

void TDBContainerTag::DeletePositions() noexcept
{
    delete positions;
    positions = nullptr;
}

const TDBContainerTag::Positions* TDBContainerTag::IndexedPositions() const
{
    if (positions)
        return positions;
    // A list of one or two blocks is walked as fast as it is looked up.
    const auto* head = entries.Head();
    if (!head || head->next == head || head->next->next == head)
        return nullptr;
    try {
        positions = new Positions(entries.Count(), [this](auto add) {
            for (const Entry& e : entries)
                add(&e, e.name.GetNode());
        });
        return positions;
    } catch (const std::bad_alloc&) {
        return nullptr; // walked instead
    }
}

TDBContainerTag::Positioned TDBContainerTag::EntryAndFirstAt(unsigned index) const
{
    if (const Positions* indexed = IndexedPositions()) {
        if (index >= indexed->Count())
            return {};
        return {indexed->At(index), indexed->FirstOfNameAt(index)};
    }
    const Entry* at = EntryAt(index);
    if (!at)
        return {};
    for (const Entry& e : entries)
        if (e.name == at->name)
            return {at, &e};
    return {at, at};
}

const TDBContainerTag::Entry* TDBContainerTag::EntryAt(unsigned index) const
{
    if (positions)
        return index < positions->Count() ? positions->At(index) : nullptr;
    for (auto* b = entries.Head(); b;) {
        if (index < b->count)
            return b->Slot(index);
        index -= b->count;
        b = b->next;
        if (b == entries.Head())
            break;
    }
    return nullptr;
}

Qor::PString TDBContainerTag::GetName(unsigned index) const
{
    const Entry* e = EntryAt(index);
    return e ? e->name : tagNames().empty;
}

bool TDBContainerTag::NamedAt(unsigned index, Qor::PString& name, Ref<MKBChunk>& first) const
{
    const Positioned at = EntryAndFirstAt(index);
    if (!at.entry || !at.first->child)
        return false;
    name = at.entry->name;
    first = at.first->child;
    return true;
}

Ref<MKBChunk> TDBContainerTag::ChildAt(unsigned index) const
{
    const Entry* e = EntryAt(index);
    return e ? e->child : nullptr;
}

// Entries hold their own child unless an earlier entry bears the same name,
// whose child a repeat takes. The names seen so far, with the first entry
// of each, are kept in a small array for short lists and in a probed set for
// longer ones, so that a list of repeats costs no more than one without.
void TDBContainerTag::VisitNamed(NamedVisitor visit, void* context) const
{
    constexpr std::size_t kScanned = 16;
    const std::size_t count = entries.Count();
    FirstOfName few[kScanned];
    std::optional<NamesSeen> many;
    if (count > kScanned)
        many.emplace(count);
    std::size_t index = 0;
    for (auto it = entries.begin(); !it.AtEnd(); it.Next(), ++index) {
        const Entry& e = *it;
        const FirstOfName own{e.name.GetNode(), &e};
        const Entry* first = &e;
        if (many) {
            first = many->InsertOrGet(own).entry;
        } else {
            for (std::size_t before = 0; before < index; ++before)
                if (few[before] == own) {
                    first = few[before].entry;
                    break;
                }
            few[index] = own;
        }
        if (!visit(context, e.name, first->child))
            return;
    }
}

void TDBContainerTag::Sort()
{
    DropPositions();
    entries.Sort();
}

// A child that keeps this container alive, filed as given, would be held by
// what it holds, and neither would ever be freed: a view of a loaded file
// whose tree holds this container (nested into it earlier) is one. Such a
// child is added as a copy (NotHolding); later edits of the child given are
// not seen through this container. Only a container held elsewhere as well
// can be kept by the child, so one held by its caller alone (a tree being
// built or copied) needs no walk.
void TDBContainerTag::Add(const Qor::PString& name, Ref<MKBChunk> child)
{
    if (!child)
        return;
    if (RefCount() > 1)
        child = NotHolding(std::move(child), this);
    DropPositions();
    entries.Add(Entry{Lowered(name), std::move(child)});
}

void TDBContainerTag::ListHeld(HeldWalk& walk) const
{
    for (const Entry& e : entries)
        walk.Chunk(e.child.Get());
}

void TDBContainerTag::RemoveChildless()
{
    DropPositions();
    entries.RemoveIf([](const Entry& e) { return !e.child; });
}

void TDBContainerTag::Remove(Ref<MKBChunk> child)
{
    DropPositions();
    for (auto it = entries.begin(); !it.AtEnd(); it.Next()) {
        if (it->child == child) {
            entries.Remove(it);
            return;
        }
    }
}

void TDBContainerTag::RemoveFirstNamed(const Qor::PString& name)
{
    DropPositions();
    for (auto it = entries.begin(); !it.AtEnd(); it.Next()) {
        if (it->name == name) {
            entries.Remove(it);
            return;
        }
    }
}

Ref<MKBChunk> TDBContainerTag::Create(MKBDataType type, const Ref<MKBRawDataCore>& data)
{
    return NewTag(type, data);
}

Ref<MKBChunk> TDBContainerTag::NewTag(MKBDataType type, const Ref<MKBRawDataCore>& data)
{
    if (type == kMKBContainer)
        return MakeRef<TDBContainerTag>();
    Ref<MKBChunk> tag = MakeRef<TDBDataTag>();
    tag->SetData(type, data);
    return tag;
}

Ref<MKBChunk> TDBContainerTag::NotHolding(Ref<MKBChunk> child, const Qor::ReferenceCount* holder)
{
    if (!Holds(child.Get(), holder))
        return child;
    Ref<MKBChunk> copy = NewTag(child->GetDataType(), nullptr);
    copy->CopyTree(child, true);
    return copy;
}

MKBDataType TDBContainerTag::GetDataType() const
{
    return kMKBContainer;
}

} // namespace dapplex
