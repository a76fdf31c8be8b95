// The asset list's records, its KUID index and the process-wide instance.
#include "content/assets/AssetList.h"

#include "Qor/Tarvik/memory/Alloc.h"

#include <cstdint>
#include <cstring>
#include <new>

namespace dapplex {

void AssetInfo::SetText(char* field, std::size_t size, std::string_view text)
{
    std::size_t n = text.size() < size - 1 ? text.size() : size - 1;
    // Back off continuation bytes so that a cut lands between characters.
    if (n < text.size())
        while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80)
            --n;
    std::memcpy(field, text.data(), n);
    field[n] = '\0';
}

std::size_t AssetList::SeenSlotOf(const KUID& kuid) const
{
    std::uint64_t h = std::uint32_t(kuid.user) | std::uint64_t(std::uint32_t(kuid.content)) << 32;
    h ^= std::uint64_t(std::uint32_t(kuid.version)) * 0x9E3779B97F4A7C15ull;
    // The finaliser of splitmix64: every bit of the fields reaches the low
    // bits that pick the slot.
    h = (h ^ (h >> 30)) * 0xBF58476D1CE4E5B9ull;
    h = (h ^ (h >> 27)) * 0x94D049BB133111EBull;
    h ^= h >> 31;
    const std::size_t mask = seen.size() - 1;
    std::size_t at = std::size_t(h) & mask;
    while (seen[at].used && seen[at].kuid != kuid)
        at = (at + 1) & mask;
    return at;
}

void AssetList::GrowSeen()
{
    std::vector<SeenSlot> old(seen.size() * 2);
    old.swap(seen);
    for (const SeenSlot& slot : old)
        if (slot.used)
            seen[SeenSlotOf(slot.kuid)] = slot;
}

AssetList::~AssetList()
{
    Reset();
    for (AssetInfo* room : rooms)
        Qor::Alloc::Delete(room);
}

AssetList& AssetList::Process()
{
    static AssetList list;
    return list;
}

AssetInfo* AssetList::Append(const KUID& kuid)
{
    std::size_t at = SeenSlotOf(kuid);
    if (seen[at].used)
        return nullptr;
    // Room first: what fails here leaves the list as it was.
    if (count == rooms.size() * kGrowthStep) {
        rooms.reserve(rooms.size() + 1);
        rooms.push_back(static_cast<AssetInfo*>(Qor::Alloc::NewOrThrow(kGrowthStep * sizeof(AssetInfo))));
    }
    // The free slot found above moves only when the table grows.
    if ((seenCount + 1) * 2 > seen.size()) {
        GrowSeen();
        at = SeenSlotOf(kuid);
    }
    seen[at] = {kuid, true};
    ++seenCount;
    AssetInfo* record = new (&Slot(count)) AssetInfo();
    record->kuid = kuid;
    ++count;
    return record;
}

void AssetList::Reset()
{
    for (std::size_t i = 0; i < count; ++i)
        Slot(i).~AssetInfo();
    count = 0;
    for (SeenSlot& slot : seen)
        slot.used = false;
    seenCount = 0;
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
    AssetInfo::SetText(filter, sizeof filter, text);
}

} // namespace dapplex
