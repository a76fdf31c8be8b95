// Cutting one record out of a container's bytes, checked against the bytes
// that are there before anything of it is used; and the walk that tells
// whether a body reads back whole.
#include "content/tagfiles/BinaryTagFile.h"

#include <cstring>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace dapplex {

bool ReadBinaryTagRecord(const unsigned char* p, const unsigned char* end, BinaryTagRecord& out)
{
    // The rest field and the name length.
    if (p >= end || std::size_t(end - p) < 5)
        return false;
    const std::uint32_t rest = std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
    const unsigned nameLength = p[4];
    // The rest covers the name length byte, the name and the type byte.
    if (rest > std::size_t(end - p) - 4 || rest < nameLength + 2u)
        return false;
    const char* name = reinterpret_cast<const char*>(p + 5);
    const void* nul = std::memchr(name, 0, nameLength);
    out.name = std::string_view(name, nul ? std::size_t(static_cast<const char*>(nul) - name) : nameLength);
    out.type = p[5 + nameLength];
    out.payload = p + 6 + nameLength;
    out.payloadSize = rest - nameLength - 2;
    out.next = p + 4 + rest;
    return true;
}

bool BinaryTagBodyIsWhole(const unsigned char* body, std::uint32_t size)
{
    constexpr std::size_t kClearedBuckets = 64;
    struct Pending {
        const unsigned char* first;
        const unsigned char* end;
        unsigned depth; // of the view these records belong to; the root's is 0
    };
    // A list of containers still to walk, not a recursion: a body may nest
    // as deep as its bytes allow.
    std::vector<Pending> pending{{body, body + size, 0}};
    std::unordered_set<std::string_view> names;
    while (!pending.empty()) {
        const Pending container = pending.back();
        pending.pop_back();
        // A set grown for a large container is dropped, not cleared:
        // clearing wipes every bucket, which for each of the many small
        // containers after a large one costs far more than its records.
        if (names.bucket_count() > kClearedBuckets)
            names = std::unordered_set<std::string_view>();
        else
            names.clear();
        for (const unsigned char* p = container.first; p < container.end;) {
            BinaryTagRecord record;
            if (!ReadBinaryTagRecord(p, container.end, record))
                return false; // the views stop here; the records behind are lost
            const unsigned nameLength = p[4];
            // Bytes behind a NUL inside the name field are not part of the name.
            if (nameLength > 0 && record.name.size() != nameLength - 1u)
                return false;
            // A lookup by name sees the first of several records of one name.
            if (!names.insert(record.name).second)
                return false;
            switch (record.type) {
            case kFileContainer:
                if (record.payloadSize > 0) {
                    // Deeper than the views follow, a container reads as empty.
                    if (container.depth >= kBinaryTagMaxDepth)
                        return false;
                    pending.push_back({record.payload, record.payload + record.payloadSize, container.depth + 1});
                }
                break;
            case kFileInt:
            case kFileFloat:
            case kFileText:
            case kFileRaw:
            case kFileAlignedRaw:
            case kFileKUID:
                break;
            case kFileEmpty:
                if (record.payloadSize > 0)
                    return false; // its bytes read as no data
                break;
            default:
                return false; // reads as an empty tag without its bytes
            }
            p = record.next;
        }
    }
    return true;
}

} // namespace dapplex
