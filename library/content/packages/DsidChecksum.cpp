// The "dsid" sums. The word step is (s << 1) | (s >> 30), not a rotation:
// stored texts were made with exactly this, so it stays.
#include "content/packages/DsidChecksum.h"

#include "content/tags/TagNames.h"

#include <cstdio>
#include <cstring>

namespace dapplex {

namespace {

// Each child is summed by its type: a container through a recursive call joined with Add, a raw
// tag through BlockChecksum, and any other type is skipped.
DsidChecksum chunkChecksum(const MKBChunk& chunk)
{
    DsidChecksum sum;
    const unsigned count = chunk.Count();
    for (unsigned i = 0; i < count; ++i) {
        // The first child of the name, as every lookup by name finds it.
        Ref<MKBChunk> child = chunk.Find(chunk.GetName(i));
        if (MKBChunk::IsEmpty(child))
            continue;
        if (child->GetDataType() == kMKBContainer)
            sum.Add(chunkChecksum(*child));
        else if (child->GetDataType() == kMKBRaw)
            sum.Add(BlockChecksum(child->GetDataPointer(), child->GetDataSize()));
    }
    return sum;
}

} // namespace

DsidChecksum DsidChecksum::Add(const DsidChecksum& other)
{
    size += other.size;
    checksum += other.checksum;
    // The zero check runs after the addition wraps: a checksum of 0xFFFFFFFF plus 1 is 0, which is
    // stored as 1. Size also wraps modulo 2^32.
    if (checksum == 0)
        checksum = 1;
    return *this;
}

DsidChecksum BlockChecksum(const void* data, std::uint32_t size)
{
    // A size of 4 or less returns {0, 0}. A 5-byte block already counts one word.
    if (size <= 4 || !data)
        return {};
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    std::uint32_t c = 0;
    for (std::uint32_t at = 0; at + 4 <= size; at += 4) {
        const std::uint32_t word = std::uint32_t(bytes[at]) | std::uint32_t(bytes[at + 1]) << 8 | std::uint32_t(bytes[at + 2]) << 16
               | std::uint32_t(bytes[at + 3]) << 24;
        const std::uint32_t s = c + word;
        // For example, s = 0x80000001 gives s << 1 = 0x2 (bit 31 dropped) and s >> 30 = 0x2, so c
        // becomes 0x2.
        c = (s << 1) | (s >> 30);
    }
    if (c == 0)
        c = 1;
    // The size is rounded down to whole words, so 7 bytes report 4.
    return {c, size & ~3u};
}

DsidChecksum ContainerChecksum(const TDBContainer& container)
{
    Ref<MKBChunk> root = container.GetChunk();
    // A missing container sums to {0, 0}, whose text is "0:0".
    return root ? chunkChecksum(*root) : DsidChecksum();
}

DsidChecksum AssetFilesChecksum(const TDBContainer& asset)
{
    return ContainerChecksum(asset.GetContainer(tagNames().files));
}

Qor::PString DsidText(const DsidChecksum& sum)
{
    char text[32];
    // Values at or above 2^31 print negative, so 0x80000000 prints as -2147483648.
    std::snprintf(text, sizeof text, "%d:%d", std::int32_t(sum.size), std::int32_t(sum.checksum));
    return Qor::PString(text);
}

bool AssetIsValidated(const TDBContainer& asset)
{
    if (!asset.Has(tagNames().dsid))
        return false;
    const Qor::PString stored = asset.GetString(tagNames().dsid);
    const Qor::PString computed = DsidText(AssetFilesChecksum(asset));
    // A missing stored text is compared as "", which never matches, since the computed text always
    // holds a colon.
    const char* a = stored.Text() ? stored.Text() : "";
    return std::strcmp(a, computed.Text()) == 0;
}

} // namespace dapplex
