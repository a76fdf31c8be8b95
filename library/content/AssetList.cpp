// The asset list's records, its KUID index and the process-wide instance.
#include "content/AssetList.h"

#include <cstdint>
#include <cstring>

// Copies at most size - 1 bytes and then a NUL. For example, with size 4 and text "abcdef", n
// starts at 3 and the field holds "abc".
void AssetInfo::SetText(char* field, std::size_t size, std::string_view text)
{
    std::size_t n = text.size() < size - 1 ? text.size() : size - 1;
    // Back off continuation bytes so that a cut lands between characters.
    if (n < text.size())
        while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80)
            --n;
    // When the text is cut, text[n] is the first byte left out. Bytes of the form 10xxxxxx are
    // stepped back over, so a character that does not fit whole is dropped whole.
    std::memcpy(field, text.data(), n);
    field[n] = '\0';
}

std::size_t AssetList::KUIDHash::operator()(const KUID& k) const noexcept
{
    // Each field is taken as 32 bits and folded in by multiplying the running value by an odd
    // 64-bit constant and xoring. The final shift mixes the high bits into the low ones.
    std::uint64_t h = std::uint32_t(k.user);
    h = h * 0x9E3779B97F4A7C15ull ^ std::uint32_t(k.content);
    h = h * 0x9E3779B97F4A7C15ull ^ std::uint32_t(k.version);
    return std::size_t(h ^ (h >> 29));
}

AssetList& AssetList::Process()
{
    static AssetList list;
    return list;
}

bool AssetList::Add(const AssetInfo& record)
{
    // The KUID goes into seen first, so a duplicate is turned away before any copy is made. If the
    // append throws, the KUID is taken out again, so seen still matches the records.
    if (!seen.insert(record.kuid).second)
        return false;
    try {
        records.Append(record);
    } catch (...) {
        seen.erase(record.kuid);
        throw;
    }
    return true;
}

void AssetList::Reset()
{
    // Both are emptied together, so seen stays equal to the KUIDs of the records.
    records.Truncate(0);
    seen.clear();
    filter[0] = '\0';
}

const AssetInfo* AssetList::At(long long index) const
{
    // For example, -1 and Count() both give null.
    if (index < 0 || static_cast<unsigned long long>(index) >= records.Count())
        return nullptr;
    return &records[std::size_t(index)];
}

void AssetList::SetFilter(std::string_view text)
{
    // sizeof filter is kFilterSize, so at most 511 bytes are kept, cut between characters.
    AssetInfo::SetText(filter, sizeof filter, text);
}
