// The asset list's records, its KUID index and the process-wide instance.
#include "content/assets/AssetList.h"

#include "Qor/Tarvik/memory/Alloc.h"
#include "Qor/Tarvik/memory/UntilUnload.h"

#include <cstdint>
#include <cstring>
#include <new>

namespace dapplex {

// Cuts to at most size - 1 bytes, then backs off any continuation bytes (10xxxxxx) so that no
// character is split. For example, "é" (C3 A9) with size 2 gives n = 1; byte 1 is A9, so n drops
// to 0. The caller must pass a size of at least 1.
std::size_t AssetInfo::CutLength(std::string_view text, std::size_t size)
{
    std::size_t n = text.size() < size - 1 ? text.size() : size - 1;
    // Back off continuation bytes so that a cut lands between characters.
    if (n < text.size())
        while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80)
            --n;
    return n;
}

void AssetInfo::SetText(char* field, std::size_t size, std::string_view text)
{
    const std::size_t n = CutLength(text, size);
    // CutLength keeps n at or below size - 1, so the NUL written next still lies inside the field.
    std::memcpy(field, text.data(), n);
    field[n] = '\0';
}

std::size_t AssetList::SeenHome(const KUID& kuid) const
{
    // The user field goes in the low half and content in the high half. Version is mixed in by a
    // multiplication, so KUIDs that differ only in version still land apart.
    std::uint64_t h = std::uint32_t(kuid.user) | std::uint64_t(std::uint32_t(kuid.content)) << 32;
    h ^= std::uint64_t(std::uint32_t(kuid.version)) * 0x9E3779B97F4A7C15ull;
    // The finaliser of splitmix64: every bit of the fields reaches the low
    // bits that pick the slot.
    h = (h ^ (h >> 30)) * 0xBF58476D1CE4E5B9ull;
    h = (h ^ (h >> 27)) * 0x94D049BB133111EBull;
    h ^= h >> 31;
    // The mask works only because seen.size() stays a power of two: with 2048 slots, the low 11
    // bits pick the slot.
    return std::size_t(h) & (seen.size() - 1);
}

std::size_t AssetList::SeenSlotOf(const KUID& kuid) const
{
    const std::size_t mask = seen.size() - 1;
    std::size_t at = SeenHome(kuid);
    // Linear probing ends because the table is never more than half full, so a free slot always
    // exists.
    while (seen[at].used && seen[at].kuid != kuid)
        at = (at + 1) & mask;
    return at;
}

void AssetList::GrowSeen()
{
    // Doubling keeps the size a power of two. Every used slot is placed again, since its home slot
    // depends on the size.
    std::vector<SeenSlot> old(seen.size() * 2);
    old.swap(seen);
    for (const SeenSlot& slot : old)
        if (slot.used)
            seen[SeenSlotOf(slot.kuid)] = slot;
}

AssetList::~AssetList()
{
    // Records are destroyed first. Rooms and text blocks are raw memory, so only the constructed
    // records need destructors.
    Reset();
    for (AssetInfo* room : rooms)
        Qor::Alloc::Delete(room);
    for (char* block : textBlocks)
        Qor::Alloc::Delete(block);
}

AssetList& AssetList::Process()
{
    static Qor::UntilUnload<AssetList> list;
    return *list;
}

void AssetList::ReserveText(std::size_t bytes)
{
    // A request never exceeds the 704 bytes of the four fields, so a fresh block of 16384 always
    // satisfies it.
    if (!textBlocks.empty() && kTextBlockSize - textUsed >= bytes)
        return;
    // After Reset the blocks already allocated are used again in order before any new block is
    // taken.
    const std::size_t next = textBlocks.empty() ? 0 : textBlock + 1;
    if (next == textBlocks.size()) {
        textBlocks.reserve(next + 1);
        textBlocks.push_back(static_cast<char*>(Qor::Alloc::NewOrThrow(kTextBlockSize)));
    }
    textBlock = next;
    textUsed = 0;
}

const char* AssetList::StoreText(std::string_view text, std::size_t length)
{
    // An empty text takes no store bytes, which matches Append's stored() counting 0 for it.
    if (length == 0)
        return "";
    char* copy = textBlocks[textBlock] + textUsed;
    std::memcpy(copy, text.data(), length);
    copy[length] = '\0';
    textUsed += length + 1;
    return copy;
}

void AssetList::SetText(const char*& field, std::size_t size, std::string_view text)
{
    const std::size_t length = AssetInfo::CutLength(text, size);
    ReserveText(length + 1);
    field = StoreText(text, length);
}

AssetInfo* AssetList::Append(const KUID& kuid, const Texts& texts)
{
    // The duplicate test comes before any allocation, so a repeated KUID costs only one probe.
    std::size_t at = SeenSlotOf(kuid);
    if (seen[at].used)
        return nullptr;
    const std::size_t rootLength = AssetInfo::CutLength(texts.root, AssetInfo::kRootSize);
    const std::size_t folderLength = AssetInfo::CutLength(texts.folder, AssetInfo::kFolderSize);
    const std::size_t usernameLength = AssetInfo::CutLength(texts.username, AssetInfo::kUsernameSize);
    const std::size_t kindLength = AssetInfo::CutLength(texts.kind, AssetInfo::kKindSize);
    const std::string_view root = texts.root.substr(0, rootLength);
    // Consecutive records of one search compare equal here and reuse the stored root, which is
    // already NUL-terminated in the store.
    const bool sharedRoot = root == lastRoot;
    const auto stored = [](std::size_t length) { return length ? length + 1 : 0; };
    // Room first: what fails here leaves the list as it was.
    if (count == rooms.size() * kGrowthStep) {
        rooms.reserve(rooms.size() + 1);
        rooms.push_back(static_cast<AssetInfo*>(Qor::Alloc::NewOrThrow(kGrowthStep * sizeof(AssetInfo))));
    }
    ReserveText((sharedRoot ? 0 : stored(rootLength)) + stored(folderLength) + stored(usernameLength)
                + stored(kindLength));
    // The free slot found above moves only when the table grows.
    if ((seenCount + 1) * 2 > seen.size()) {
        GrowSeen();
        // GrowSeen rehashes every KUID, so the free slot found earlier must be looked up again.
        at = SeenSlotOf(kuid);
    }
    seen[at] = {kuid, true};
    ++seenCount;
    AssetInfo* record = new (&Slot(count)) AssetInfo();
    record->kuid = kuid;
    if (sharedRoot) {
        record->root = lastRoot.empty() ? "" : lastRoot.data();
    } else {
        record->root = StoreText(root, rootLength);
        lastRoot = std::string_view(record->root, rootLength);
    }
    record->folder = StoreText(texts.folder, folderLength);
    record->username = StoreText(texts.username, usernameLength);
    record->kind = StoreText(texts.kind, kindLength);
    ++count;
    return record;
}

void AssetList::Reset()
{
    {
        // The trees' pieces go back a batch per slab, and are all counted
        // back before the slabs are recycled.
        const TagSlab::DeferDrops drops;
        // The destructors run inside the DeferDrops scope, which ends before Recycle, so every
        // piece is counted back first.
        for (std::size_t i = 0; i < count; ++i)
            Slot(i).~AssetInfo();
    }
    treeSlabs.Recycle();
    count = 0;
    // Slots are marked free, but the table keeps its grown size for the next search.
    for (SeenSlot& slot : seen)
        slot.used = false;
    seenCount = 0;
    textBlock = 0;
    textUsed = 0;
    lastRoot = {};
    filter[0] = '\0';
}

const AssetInfo* AssetList::At(long long index) const
{
    if (index < 0 || static_cast<unsigned long long>(index) >= count)
        return nullptr;
    return &Slot(std::size_t(index));
}

void AssetList::SetFilter(std::string_view text)
{
    // The filter array keeps at most 511 bytes plus its NUL.
    AssetInfo::SetText(filter, sizeof filter, text);
}

} // namespace dapplex
