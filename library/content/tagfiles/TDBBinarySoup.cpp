// The container views of a loaded binary tag file: lookups by walking the
// records, views made for what is found, edits through the file's overlay.
#include "content/tagfiles/TDBBinarySoup.h"

#include "content/tagfiles/BinaryTagFile.h"
#include "content/tagfiles/TDBBinaryFile.h"
#include "content/tagfiles/TDBDataChunk.h"
#include "content/tags/TDBContainerTag.h"
#include "content/tags/TagNames.h"

#include "host/Text.h"

#include <algorithm>
#include <string>

namespace dapplex {

TDBBinarySoup::TDBBinarySoup(Ref<TDBBinaryFile> file, const unsigned char* firstRecord, std::uint32_t size, unsigned depth)
    : file(std::move(file)), firstRecord(firstRecord), size(size), depth(depth)
{
}

TDBBinarySoup::~TDBBinarySoup() = default;

template <class Visit>
unsigned TDBBinarySoup::WalkLive(Visit visit) const
{
    unsigned live = 0;
    const unsigned char* const end = firstRecord + size;
    BinaryTagRecord record;
    for (const unsigned char* p = firstRecord; p < end && ReadBinaryTagRecord(p, end, record); p = record.next) {
        if (file->IsRemoved(record.payload, firstRecord))
            continue;
        if (visit(record, live))
            break;
        ++live;
    }
    return live;
}

Ref<MKBChunk> TDBBinarySoup::ViewOf(const BinaryTagRecord& record) const
{
    const auto view = [&](MKBDataType type, const unsigned char* data, std::uint32_t n) {
        // The view's own file reference keeps the bytes alive.
        return Ref<MKBChunk>(MakeRef<TDBDataChunk>(file, MKBRawDataCore::CreateView(data, n, nullptr), type, record.payload));
    };
    switch (record.type) {
    case kFileContainer:
        return MakeRef<TDBBinarySoup>(file, record.payload, depth < kBinaryTagMaxDepth ? record.payloadSize : 0u, depth + 1);
    case kFileInt:
        return view(kMKBInt, record.payload, record.payloadSize);
    case kFileFloat:
        return view(kMKBFloat, record.payload, record.payloadSize);
    case kFileRaw:
        return view(kMKBRaw, record.payload, record.payloadSize);
    case kFileKUID:
        return view(kMKBKUID, record.payload, record.payloadSize);
    case kFileAlignedRaw: {
        const std::uint32_t padding = std::uint32_t(-reinterpret_cast<std::uintptr_t>(record.payload) & 15u);
        const std::uint32_t skipped = std::min(padding, record.payloadSize);
        return view(kMKBRaw, record.payload + skipped, record.payloadSize - skipped);
    }
    case kFileText: {
        if (file->Version() != 0 || record.payloadSize == 0)
            return view(kMKBText, record.payload, record.payloadSize);
        // The oldest files hold their texts in Windows-1252.
        std::string text = std::string(MKBRawDataCore::CreateView(record.payload, record.payloadSize, nullptr)->Text());
        if (std::any_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; }))
            text = host::cp1252ToUtf8(text);
        Ref<MKBRawDataCore> copy = MKBRawDataCore::CreateCopy(text.c_str(), text.empty() ? 0u : std::uint32_t(text.size() + 1));
        return MakeRef<TDBDataChunk>(file, std::move(copy), kMKBText, record.payload);
    }
    default:
        return MakeRef<TDBDataChunk>(file, nullptr, kMKBEmpty, record.payload);
    }
}

Ref<MKBChunk> TDBBinarySoup::Find(const Qor::PString& name) const
{
    return FindExact(name);
}

Ref<MKBChunk> TDBBinarySoup::FindExact(const Qor::PString& name) const
{
    Ref<MKBChunk> found;
    if (!name.IsNull()) {
        const std::string_view key(name.Text(), name.Length());
        WalkLive([&](const BinaryTagRecord& record, unsigned) {
            if (record.name != key)
                return false;
            found = ViewOf(record);
            return true;
        });
    }
    if (found)
        return found;
    if (const TDBBinaryFile::OverlayEntry* added = file->FindChild(firstRecord, name))
        return added->child;
    return GetEmptyChunk();
}

unsigned TDBBinarySoup::Count() const
{
    return WalkLive([](const BinaryTagRecord&, unsigned) { return false; }) + file->ChildCount(firstRecord);
}

Qor::PString TDBBinarySoup::GetName(unsigned index) const
{
    std::string_view name;
    bool found = false;
    const unsigned live = WalkLive([&](const BinaryTagRecord& record, unsigned i) {
        if (i != index)
            return false;
        name = record.name;
        found = true;
        return true;
    });
    if (found)
        return name.empty() ? tagNames().empty : Qor::PString(name.data(), unsigned(name.size()));
    if (const TDBBinaryFile::OverlayEntry* added = file->ChildAt(firstRecord, index - live))
        return added->name;
    return tagNames().empty;
}

void TDBBinarySoup::Add(const Qor::PString& name, Ref<MKBChunk> child)
{
    file->AddChild(firstRecord, name, std::move(child));
}

void TDBBinarySoup::Remove(Ref<MKBChunk> child)
{
    if (!child || child == GetEmptyChunk() || file->RemoveChild(firstRecord, child.Get()))
        return;
    const unsigned char* identity = nullptr;
    if (const auto* soup = dynamic_cast<const TDBBinarySoup*>(child.Get()); soup && soup->File() == file.Get())
        identity = soup->FirstRecord();
    else if (const auto* value = dynamic_cast<const TDBDataChunk*>(child.Get()); value && value->File() == file.Get())
        identity = value->Record();
    if (!identity)
        return;
    WalkLive([&](const BinaryTagRecord& record, unsigned) {
        if (record.payload != identity)
            return false;
        file->MarkRemoved(record.payload, firstRecord);
        return true;
    });
}

Ref<MKBChunk> TDBBinarySoup::Create(MKBDataType type, const Ref<MKBRawDataCore>& data)
{
    return TDBContainerTag::NewTag(type, data);
}

MKBDataType TDBBinarySoup::GetDataType() const
{
    return kMKBContainer;
}

} // namespace dapplex
