// Lookup, order and editing of a container tag's entries.
#include "content/TDBContainerTag.h"

#include "content/TDBDataTag.h"
#include "content/TagNames.h"

#include <cstring>

TDBContainerTag::~TDBContainerTag() = default;

// Byte-wise order with the shorter name first on a common prefix, so "ab" < "abc" < "b". An empty
// name never has its Text() read.
bool TDBContainerTag::EntryOrder::operator()(const Entry& a, const Entry& b) const
{
    const unsigned la = a.name.Length(), lb = b.name.Length();
    const int c = std::memcmp(la ? a.name.Text() : "", lb ? b.name.Text() : "", la < lb ? la : lb);
    return c < 0 || (c == 0 && la < lb);
}

// Lowers a copy only when an ASCII capital is found; otherwise name is returned as it is.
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
    // Add stores lowered names, so Find lowers too. FindExact compares the name as given.
    return FindExact(Lowered(name));
}

Ref<MKBChunk> TDBContainerTag::FindExact(const Qor::PString& name) const
{
    // A linear scan in entry order, where the earliest of duplicate names wins. No match gives the
    // empty chunk, not null.
    for (const Entry& e : entries)
        if (e.name == name)
            return e.child;
    return GetEmptyChunk();
}

unsigned TDBContainerTag::Count() const
{
    return unsigned(entries.Count());
}

const TDBContainerTag::Entry* TDBContainerTag::EntryAt(unsigned index) const
{
    // Subtracts each block's count until index falls inside a block. With counts 3 and 4, index 5
    // is slot 2 of the second block. Meeting the head again ends the walk.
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

Ref<MKBChunk> TDBContainerTag::ChildAt(unsigned index) const
{
    const Entry* e = EntryAt(index);
    return e ? e->child : nullptr;
}

void TDBContainerTag::Sort()
{
    entries.Sort();
}

void TDBContainerTag::Add(const Qor::PString& name, Ref<MKBChunk> child)
{
    // A null child is ignored, so every stored entry has a child.
    if (!child)
        return;
    entries.Add(Entry{Lowered(name), std::move(child)});
}

void TDBContainerTag::Remove(Ref<MKBChunk> child)
{
    // Only the first entry holding that child is removed.
    for (auto it = entries.begin(); !it.AtEnd(); it.Next()) {
        if (it->child == child) {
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
    // A container type gets a new empty container, and data is not used for it.
    if (type == kMKBContainer)
        return MakeRef<TDBContainerTag>();
    Ref<MKBChunk> tag = MakeRef<TDBDataTag>();
    tag->SetData(type, data);
    return tag;
}

MKBDataType TDBContainerTag::GetDataType() const
{
    return kMKBContainer;
}
