// Reading and editing a tag tree by name.
#include "content/tags/TDBContainer.h"

#include "content/tags/FlatDynamicArray.h"
#include "content/tags/MKBConverter.h"
#include "content/tags/TDBContainerTag.h"
#include "content/tags/TagNames.h"
#include "content/values/TagValueText.h"

#include <cstring>
#include <new>
#include <unordered_set>
#include <vector>

namespace dapplex {

namespace {

// True when `needle` is `tree` or lies anywhere below it. Shared subtrees are
// walked once.
bool treeHolds(MKBChunk* tree, const MKBChunk* needle)
{
    // A depth-first walk over an explicit stack of counted references, so deep trees need no
    // recursion.
    std::vector<Ref<MKBChunk>> pending{Ref<MKBChunk>(tree)};
    std::unordered_set<const MKBChunk*> seen;
    while (!pending.empty()) {
        Ref<MKBChunk> chunk = std::move(pending.back());
        pending.pop_back();
        if (chunk.Get() == needle)
            return true;
        // The needle test comes first, so a chunk is matched even on a repeat visit; only
        // container chunks have children to push.
        if (!seen.insert(chunk.Get()).second || chunk->GetDataType() != kMKBContainer)
            continue;
        // Container tags give their entries directly; other container chunks, such as a loaded
        // file's root, are walked through ForEachNamed.
        if (auto* container = dynamic_cast<TDBContainerTag*>(chunk.Get())) {
            for (const TDBContainerTag::Entry& e : container->Entries())
                pending.push_back(e.child);
        } else {
            chunk->ForEachNamed([&pending](const Qor::PString&, const Ref<MKBChunk>& child) {
                pending.push_back(child);
                return true;
            });
        }
    }
    return false;
}

} // namespace

void TDBContainer::EnsureCreated()
{
    // Replace, AddKUID and SetContainer call this, so setting a value on an empty handle gives it
    // a tree of its own.
    if (!root)
        root = MakeRef<TDBContainerTag>();
}

Ref<MKBChunk> TDBContainer::GetRoot()
{
    EnsureCreated();
    return root;
}

void TDBContainer::CopyFrom(const TDBContainer& other)
{
    // The source is taken before root is replaced, so copying a handle onto itself still reads the
    // old tree.
    Ref<MKBChunk> source = other.root;
    root = MakeRef<TDBContainerTag>();
    if (source && source->Count() > 0)
        root->CopyTree(source);
}

unsigned TDBContainer::Count() const
{
    return root ? root->Count() : 0;
}

Qor::PString TDBContainer::GetName(unsigned index) const
{
    // Every chunk names the empty text past its end.
    return root ? root->GetName(index) : tagNames().empty;
}

TDBContainer TDBContainer::GetContainerAt(unsigned index) const
{
    Qor::PString name;
    Ref<MKBChunk> tag;
    if (!NamedAt(index, name, tag))
        return TDBContainer();
    // NamedAt gives the first tag bearing the name, which may not be the tag at `index` when the
    // name is repeated.
    return tag->GetDataType() == kMKBContainer ? TDBContainer(tag) : TDBContainer();
}

bool TDBContainer::NamedAt(unsigned index, Qor::PString& name, Ref<MKBChunk>& first) const
{
    return root && root->NamedAt(index, name, first);
}

Ref<MKBChunk> TDBContainer::FindValue(const Qor::PString& name) const
{
    if (!root)
        return nullptr;
    Ref<MKBChunk> tag = root->Find(name);
    // A tag of type 0, as SetEmpty makes, counts as missing here, so Has is false for it.
    return MKBChunk::IsEmpty(tag) ? nullptr : tag;
}

bool TDBContainer::Has(const Qor::PString& name) const
{
    return bool(FindValue(name));
}

void TDBContainer::Remove(const Qor::PString& name)
{
    if (!root)
        return;
    // One child may stand under several names: the entry of this name goes,
    // not the first that holds its child.
    if (auto* container = dynamic_cast<TDBContainerTag*>(root.Get())) {
        container->RemoveFirstNamed(name);
        return;
    }
    // FindExact compares the name as given, as the setters do; a missing name gives the shared
    // empty chunk, which is not removed.
    Ref<MKBChunk> tag = root->FindExact(name);
    if (tag != MKBChunk::GetEmptyChunk())
        root->Remove(tag);
}

Ref<MKBRawDataCore> TDBContainer::ConvertedValue(const Qor::PString& name, MKBDataType to) const
{
    return ConvertedTag(FindValue(name), to);
}

Ref<MKBRawDataCore> TDBContainer::ConvertedTag(const Ref<MKBChunk>& tag, MKBDataType to)
{
    if (MKBChunk::IsEmpty(tag))
        return nullptr;
    // When the tag already has type `to`, Convert returns the tag's own block unchanged, so the
    // caller may share the stored bytes.
    return MKBConverter::Convert(tag->GetDataType(), tag->GetRawData(), to);
}

Qor::PString TDBContainer::GetString(const Qor::PString& name) const
{
    return TagString(FindValue(name));
}

Qor::PString TDBContainer::TagString(const Ref<MKBChunk>& tag)
{
    Ref<MKBRawDataCore> text = ConvertedTag(tag, kMKBText);
    // A text tag without data, as SetString of an empty text makes, gives the pooled empty text.
    if (!text || text->Size() == 0 || !text->Data())
        return tagNames().empty;
    const std::string_view bytes = text->Text();
    // The copy stops at the first NUL: a 4-byte block "abc" plus NUL gives a 3-character text.
    return Qor::PString(bytes.data(), unsigned(bytes.size()));
}

std::string_view TDBContainer::GetText(const Qor::PString& name, Ref<MKBRawDataCore>& holder) const
{
    // The view points into the holder's block, so it is valid only while the caller keeps
    // `holder`.
    holder = ConvertedValue(name, kMKBText);
    if (!holder || holder->Size() == 0 || !holder->Data())
        return {};
    return holder->Text();
}

int TDBContainer::GetInt(const Qor::PString& name, int defaultValue) const
{
    return TagInt(FindValue(name), defaultValue);
}

int TDBContainer::TagInt(const Ref<MKBChunk>& tag, int defaultValue)
{
    Ref<MKBRawDataCore> value = ConvertedTag(tag, kMKBInt);
    // Anything but a single 4-byte value, a failed conversion among them, gives the default.
    if (!value || value->Size() != 4 || !value->Data())
        return defaultValue;
    std::int32_t v;
    // The value is copied out with memcpy rather than read through a cast pointer, so block
    // alignment does not matter.
    std::memcpy(&v, value->Data(), 4);
    return v;
}

float TDBContainer::GetFloat(const Qor::PString& name, float defaultValue) const
{
    return TagFloat(FindValue(name), defaultValue);
}

float TDBContainer::TagFloat(const Ref<MKBChunk>& tag, float defaultValue)
{
    Ref<MKBRawDataCore> value = ConvertedTag(tag, kMKBFloat);
    // A float tag made by SetFloatArray with three values is already a float, so it arrives
    // unconverted as 12 bytes and gives the default.
    if (!value || value->Size() != 4 || !value->Data())
        return defaultValue;
    float v;
    std::memcpy(&v, value->Data(), 4);
    return v;
}

KUID TDBContainer::GetKUID(const Qor::PString& name, const KUID& defaultValue) const
{
    return TagKUID(FindValue(name), defaultValue);
}

KUID TDBContainer::TagKUID(const Ref<MKBChunk>& tag, const KUID& defaultValue)
{
    KUID kuid;
    // A KUID tag is read in place, with no block made over its bytes.
    if (tag && tag->GetDataType() == kMKBKUID)
        return KUID::FromTagData(static_cast<const unsigned char*>(tag->GetDataPointer()), tag->GetDataSize(), kuid)
                   ? kuid
                   : defaultValue;
    // Other types go through the converters; a text tag, for instance, is read by the text-to-KUID
    // converter.
    Ref<MKBRawDataCore> value = ConvertedTag(tag, kMKBKUID);
    if (!value || !KUID::FromTagData(value->Data(), value->Size(), kuid))
        return defaultValue;
    return kuid;
}

KUID TDBContainer::TagWholeKUID(const Ref<MKBChunk>& tag)
{
    if (MKBChunk::IsEmpty(tag))
        return kNullKUID;
    // A KUID tag is whole whatever it holds; any other is judged by its text.
    if (tag->GetDataType() != kMKBKUID) {
        // Text that names only part of a KUID is refused here, although TagKUID would still read
        // it.
        const Ref<MKBRawDataCore> text = ConvertedTag(tag, kMKBText);
        if (!text || !text->Data() || !KUID::IsWholeText(text->Text()))
            return kNullKUID;
    }
    // The KUID is read through TagKUID in every case; a value that packs to the null form is
    // reported as kNullKUID.
    const KUID kuid = TagKUID(tag, kNullKUID);
    return kuid.IsNullInTag() ? kNullKUID : kuid;
}

KUID TDBContainer::GetWholeKUID(const Qor::PString& name) const
{
    return TagWholeKUID(FindValue(name));
}

TDBContainer TDBContainer::GetContainer(const Qor::PString& name) const
{
    if (!root)
        return TDBContainer();
    Ref<MKBChunk> tag = root->Find(name);
    // A tag of any other type gives an empty handle, never a handle on a value tag.
    return tag->GetDataType() == kMKBContainer ? TDBContainer(tag) : TDBContainer();
}

Ref<MKBRawDataCore> TDBContainer::GetData(const Qor::PString& name) const
{
    if (!root)
        return nullptr;
    Ref<MKBChunk> tag = root->FindExact(name);
    // Unlike the getters, the name is matched as given, and the stored block is returned without
    // conversion.
    return MKBChunk::IsEmpty(tag) ? nullptr : tag->GetRawData();
}

void TDBContainer::Replace(const Qor::PString& name, MKBDataType type, const Ref<MKBRawDataCore>& data)
{
    EnsureCreated();
    // Remove takes only the first tag of the name; when the name is repeated, the second old tag
    // then stands ahead of the new one.
    Remove(name);
    root->Add(name, root->Create(type, data));
}

void TDBContainer::SetEmpty(const Qor::PString& name)
{
    Replace(name, kMKBEmpty, nullptr);
}

void TDBContainer::SetInt(const Qor::PString& name, int value)
{
    // The value passes through std::int32_t so that the block is exactly 4 bytes, the size TagInt
    // expects.
    const std::int32_t v = value;
    Replace(name, kMKBInt, MKBRawDataCore::CreateCopy(&v, 4));
}

void TDBContainer::SetFloat(const Qor::PString& name, float value)
{
    Replace(name, kMKBFloat, MKBRawDataCore::CreateCopy(&value, 4));
}

void TDBContainer::SetFloatArray(const Qor::PString& name, const FlatDynamicArray<float>& values)
{
    if (values.Count() == 0) {
        Remove(name);
        return;
    }
    // Three floats, for example, make one 12-byte float tag.
    Replace(name, kMKBFloat, MKBRawDataCore::CreateCopy(values.Data(), std::uint32_t(values.Count() * sizeof(float))));
}

void TDBContainer::SetString(const Qor::PString& name, const Qor::PString& text)
{
    // An empty PString's Text may be null, so "" is used for a zero length, which then stores no
    // data.
    SetText(name, std::string_view(text.Length() ? text.Text() : "", text.Length()));
}

void TDBContainer::SetText(const Qor::PString& name, std::string_view text)
{
    // The stored size is the length plus one for the NUL; a length of 0xFFFFFFFF or more would not
    // fit a 32-bit size.
    if (text.size() >= 0xFFFFFFFFu)
        throw std::bad_alloc();
    Ref<MKBRawDataCore> data;
    if (!text.empty()) {
        // The bytes and a closing NUL, as a pooled text's copy holds them.
        const std::uint32_t size = std::uint32_t(text.size() + 1);
        char* copy = static_cast<char*>(Qor::Alloc::NewOrThrow(size));
        std::memcpy(copy, text.data(), text.size());
        copy[text.size()] = '\0';
        data = MKBRawDataCore::CreateOwned(copy, size);
    }
    Replace(name, kMKBText, data);
}

void TDBContainer::SetKUID(const Qor::PString& name, const KUID& kuid)
{
    Remove(name);
    AddKUID(name, kuid);
}

void TDBContainer::AddKUID(const Qor::PString& name, const KUID& kuid)
{
    EnsureCreated();
    // The KUID is stored as its KUID::kPackedBytes packed bytes, the form TagKUID reads in place.
    root->Add(name, root->Create(kMKBKUID, MKBRawDataCore::CreateCopy(TagDataOfKUID(kuid).data(), KUID::kPackedBytes)));
}

void TDBContainer::SetData(const Qor::PString& name, const Ref<MKBRawDataCore>& data)
{
    Replace(name, kMKBRaw, data);
}

void TDBContainer::SetContainer(const Qor::PString& name, TDBContainer& child)
{
    // The child's tree is made first, so an empty child handle and this tree share the new
    // container afterwards.
    child.EnsureCreated();
    EnsureCreated();
    // Only a tree held elsewhere as well can be inside the child's tree, so
    // a fresh tree (the text reader's case) needs no walk.
    if (child.root == root || (root->RefCount() > 1 && treeHolds(child.root.Get(), root.Get())))
        return;
    // Reached only when the add is allowed, so a refused child leaves the old tag of the name in
    // place.
    Remove(name);
    // The child's tree is shared, so later edits through the child handle also show in this tree.
    root->Add(name, child.root);
}

} // namespace dapplex
