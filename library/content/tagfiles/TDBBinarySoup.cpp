// The container views of a loaded binary tag file: lookups by walking the
// records, views made for what is found, edits through the file's overlay.
#include "content/tagfiles/TDBBinarySoup.h"

#include "content/tagfiles/BinaryTagFile.h"
#include "content/tagfiles/TDBBinaryFile.h"
#include "content/tagfiles/TDBDataChunk.h"
#include "content/tags/ListPositions.h"
#include "content/tags/ProbedSet.h"
#include "content/tags/TDBContainerTag.h"
#include "content/tags/TagNames.h"

#include "host/Text.h"

#include <algorithm>
#include <functional>
#include <new>
#include <string>
#include <utility>
#include <vector>

namespace dapplex {

// A child's place: the fields of its record that ViewOf reads, or the
// overlay entry of an added child.
struct TDBBinarySoup::Positions {
    struct Place {
        Qor::PString name;
        // The record's payload, or the added child's overlay entry.
        const void* at = nullptr;
        std::uint32_t payloadSize = 0;
        unsigned char type = 0;
        bool added = false;
    };
    template <class Walk>
    Positions(std::uint64_t edits, Walk&& walk) : edits(edits), list(0, std::forward<Walk>(walk))
    {
    }
    std::uint64_t edits;
    ListPositions<Place> list;
};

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

const TDBBinarySoup::Positions* TDBBinarySoup::CurrentPositions() const
{
    const std::uint64_t edits = file->Edits();
    if (positions && positions->edits == edits)
        return positions.get();
    positions.reset();
    try {
        positions = std::make_unique<Positions>(edits, [this](auto add) {
            WalkLive([&](const BinaryTagRecord& record, unsigned) {
                Qor::PString name =
                    record.name.empty() ? tagNames().empty : Qor::PString(record.name.data(), unsigned(record.name.size()));
                const Qor::PString::Node* node = name.GetNode();
                add(Positions::Place{std::move(name), record.payload, record.payloadSize, record.type, false}, node);
                return false;
            });
            file->ForEachChild(firstRecord, [&](const TDBBinaryFile::OverlayEntry& entry) {
                add(Positions::Place{entry.name, &entry, 0, 0, true}, entry.name.GetNode());
            });
        });
    } catch (const std::bad_alloc&) {
        positions.reset(); // walked instead
    }
    return positions.get();
}

Ref<MKBChunk> TDBBinarySoup::FirstOfNameAt(const Positions& indexed, std::size_t index) const
{
    const Positions::Place& first = indexed.list.FirstOfNameAt(index);
    if (first.added)
        return static_cast<const TDBBinaryFile::OverlayEntry*>(first.at)->child;
    BinaryTagRecord record;
    record.type = first.type;
    record.payload = static_cast<const unsigned char*>(first.at);
    record.payloadSize = first.payloadSize;
    return ViewOf(record);
}

unsigned TDBBinarySoup::Count() const
{
    // A count alone walks the records, which costs less than making the
    // positions; a lookup by index makes them.
    if (positions && positions->edits == file->Edits())
        return unsigned(positions->list.Count());
    return WalkLive([](const BinaryTagRecord&, unsigned) { return false; }) + file->ChildCount(firstRecord);
}

bool TDBBinarySoup::NamedAt(unsigned index, Qor::PString& name, Ref<MKBChunk>& first) const
{
    const Positions* indexed = CurrentPositions();
    if (!indexed)
        return MKBChunk::NamedAt(index, name, first);
    if (index >= indexed->list.Count())
        return false;
    name = indexed->list.At(index).name;
    first = FirstOfNameAt(*indexed, index);
    return true;
}

Qor::PString TDBBinarySoup::GetName(unsigned index) const
{
    if (const Positions* indexed = CurrentPositions())
        return index < indexed->list.Count() ? indexed->list.At(index).name : tagNames().empty;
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

// One walk of the records, where asking each index for its name and then
// its child would walk them twice per child. Each name is filed with the
// first live record of it, or else the first added child of it, which is
// what Find gives for every later tag of that name: no name, however often
// it comes, is looked up by a walk of its own.
void TDBBinarySoup::VisitNamed(NamedVisitor visit, void* context) const
{
    struct First {
        const Qor::PString::Node* name;
        // An index into `records`, or with kAdded into `added`.
        std::uint32_t at;
        bool operator==(const First& other) const { return name == other.name; }
    };
    struct ByName {
        std::size_t operator()(const First& f) const { return std::hash<const Qor::PString::Node*>()(f.name); }
    };
    static constexpr std::uint32_t kAdded = 0x80000000u;
    ProbedSet<First, ByName> firsts;
    std::vector<BinaryTagRecord> records;
    bool stopped = false;
    WalkLive([&](const BinaryTagRecord& record, unsigned) {
        const Qor::PString name =
            record.name.empty() ? tagNames().empty : Qor::PString(record.name.data(), unsigned(record.name.size()));
        const First& first = firsts.InsertOrGet(First{name.GetNode(), std::uint32_t(records.size())});
        if (first.at == records.size())
            records.push_back(record);
        stopped = !visit(context, name, ViewOf(records[first.at]));
        return stopped;
    });
    if (stopped || file->ChildCount(firstRecord) == 0)
        return;
    // The added children, taken in one walk of the overlay before any is
    // visited.
    std::vector<std::pair<Qor::PString, Ref<MKBChunk>>> added;
    file->ForEachChild(firstRecord, [&](const TDBBinaryFile::OverlayEntry& entry) {
        added.emplace_back(entry.name, entry.child);
    });
    for (std::uint32_t i = 0; i < added.size(); ++i) {
        const Qor::PString& name = added[i].first;
        const First& first = firsts.InsertOrGet(First{name.GetNode(), kAdded | i});
        const Ref<MKBChunk> child = first.at & kAdded ? added[first.at & ~kAdded].second : ViewOf(records[first.at]);
        if (!visit(context, name, child))
            return;
    }
}

// The overlay belongs to the file, and what it holds lives as long as the
// file: a child that holds the file (a view of it, as another handle on the
// same file gives, a tree holding one, or a view of a file whose overlay
// holds one), filed in the overlay as given, would hold the file that holds
// it, and neither would ever be freed. Such a child is added as a copy in
// memory of what it reads now, with bytes of its own; later edits of the
// child given are not seen through this container.
void TDBBinarySoup::Add(const Qor::PString& name, Ref<MKBChunk> child)
{
    if (child)
        child = TDBContainerTag::NotHolding(std::move(child), file.Get());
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

void TDBBinarySoup::ListHeld(HeldWalk& walk) const
{
    file->ListHeld(walk);
}

} // namespace dapplex
