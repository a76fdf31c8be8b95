// The configuration tree's binary file. Records are written and read with a
// list of pending nodes instead of recursion; a record's counts are checked
// against the bytes the file still holds before anything is made for them,
// and arrays grow by what each read really gave, so a forged count cannot
// make the reader allocate more than the file holds. A tree nested deeper
// than the reader goes is not written at all.
#include "Qor/Mondrel/config/ConfigData.h"

#include "Qor/Tarvik/memory/Alloc.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace Qor {

namespace {

constexpr std::uint16_t kMagic = 0x4443;
constexpr std::uint16_t kVersion = 0x0101;
// The smallest node record: a name length, a kind byte, a child count.
constexpr unsigned long kSmallestRecord = 9;

unsigned long Left(File& file)
{
    const unsigned long size = file.Size(), at = file.Tell();
    return size > at ? size - at : 0;
}

bool ReadCount(File& file, std::int32_t& count, unsigned long itemBytes)
{
    int n = 0;
    if (!file.Read32(n))
        return false;
    if (n < 0 || std::uint64_t(n) * itemBytes > Left(file))
        return false;
    count = n;
    return true;
}

// count little-endian words, read in pieces.
bool ReadWords(File& file, std::int32_t count, std::vector<std::uint32_t>& out)
{
    out.clear();
    while (std::int32_t(out.size()) < count) {
        const std::size_t piece = std::min<std::size_t>(std::size_t(count) - out.size(), 16384);
        const std::size_t at = out.size();
        out.resize(at + piece);
        std::vector<std::uint8_t> bytes(piece * 4);
        if (file.Read(bytes.data(), piece, 4) != piece)
            return false;
        for (std::size_t i = 0; i < piece; ++i)
            out[at + i] = std::uint32_t(bytes[4 * i]) | std::uint32_t(bytes[4 * i + 1]) << 8 |
                          std::uint32_t(bytes[4 * i + 2]) << 16 | std::uint32_t(bytes[4 * i + 3]) << 24;
    }
    return true;
}

// A text record; one of length 0 is the null handle (the buffered file
// hands it over as an empty text).
PString ReadText(File& file)
{
    PString text;
    file.Read(text);
    return text.Length() ? text : PString();
}

} // namespace

bool ConfigData::WriteRecordHead(File& file) const
{
    file.Write(name);
    if (!file.Write(static_cast<unsigned char>(type)))
        return false;
    switch (type) {
    case kInt:
    case kFloat:
        if (!file.Write((unsigned long)Word()))
            return false;
        break;
    case kText: file.Write(static_cast<PString>(*this)); break;
    case kIntArray:
    case kFloatArray: {
        const auto* record = static_cast<const IntArray*>(value.record);
        if (!file.Write((unsigned long)std::uint32_t(record->count)))
            return false;
        for (std::int32_t i = 0; i < record->count; ++i)
            if (!file.Write((unsigned long)std::uint32_t(record->Items()[i])))
                return false;
        break;
    }
    case kTextArray: {
        const auto* record = static_cast<const PStringArray*>(value.record);
        if (!file.Write((unsigned long)std::uint32_t(record->count)))
            return false;
        for (std::int32_t i = 0; i < record->count; ++i)
            file.Write(record->Items()[i]);
        break;
    }
    default: break;
    }
    return file.Write((unsigned long)std::uint32_t(GetChildCount()));
}

bool ConfigData::NestsWithinMaxDepth() const
{
    struct Level {
        const ConfigData* node;
        int depth;
    };
    std::vector<Level> work{{this, 0}};
    while (!work.empty()) {
        const Level level = work.back();
        work.pop_back();
        if (level.node->children.IsEmpty())
            continue;
        if (level.depth >= kMaxDepth)
            return false;
        for (const ConfigData* child : level.node->children)
            work.push_back({child, level.depth + 1});
    }
    return true;
}

bool ConfigData::WriteBinFile(File& file) const
{
    std::vector<const ConfigData*> work{this};
    while (!work.empty()) {
        const ConfigData* node = work.back();
        work.pop_back();
        if (!node->WriteRecordHead(file))
            return false;
        const std::size_t at = work.size();
        for (const ConfigData* child : node->children)
            work.push_back(child);
        std::reverse(work.begin() + std::ptrdiff_t(at), work.end());
    }
    return true;
}

bool ConfigData::WriteBinChecked(File& file) const
{
    return file.Write(kMagic) && file.Write(kVersion) && WriteBinFile(file);
}

bool ConfigData::WriteBin(File& file) const
{
    return NestsWithinMaxDepth() && WriteBinChecked(file);
}

bool ConfigData::WriteBin(const char* fileName, bool compress) const
{
    File file;
    if (!NestsWithinMaxDepth() || file.Open(fileName, compress ? 0x102ul : 0x101ul).Failed())
        return false;
    const bool written = WriteBinChecked(file);
    file.Close();
    return written;
}

bool ConfigData::WriteBin(const PString& subst, const char* fileName, bool compress) const
{
    File file;
    if (!NestsWithinMaxDepth() || file.Open(subst, fileName, compress ? 0x102ul : 0x101ul).Failed())
        return false;
    const bool written = WriteBinChecked(file);
    file.Close();
    return written;
}

bool ConfigData::ReadRecordHead(File& file, std::int32_t& childCount)
{
    name = ReadText(file);
    unsigned char kind = 0;
    if (!file.Read(kind) || kind > kTextArray)
        return false;
    switch (kind) {
    case kText: {
        const PString text = ReadText(file);
        SetPStringData(text.IsNull() ? PString("") : text);
        break;
    }
    case kInt:
    case kFloat: {
        unsigned int word = 0;
        if (!file.Read32(word))
            return false;
        ClearData();
        std::memcpy(&value.i, &word, 4);
        break;
    }
    case kIntArray:
    case kFloatArray: {
        std::int32_t count = 0;
        std::vector<std::uint32_t> words;
        if (!ReadCount(file, count, 4) || !ReadWords(file, count, words)) {
            ClearData();
            return false;
        }
        SetIntArray(reinterpret_cast<const std::int32_t*>(words.data()), count);
        break;
    }
    case kTextArray: {
        std::int32_t count = 0;
        if (!ReadCount(file, count, 4)) {
            ClearData();
            return false;
        }
        // The count is bounded by the size the file claims, which a packed
        // file may overstate: the list grows only as its texts are read, and
        // a text that takes no byte means the file has no more to give.
        std::vector<PString> texts;
        texts.reserve(std::min<std::size_t>(std::size_t(count), 4096));
        for (std::int32_t i = 0; i < count; ++i) {
            const unsigned long at = file.Tell();
            texts.push_back(ReadText(file));
            if (file.Tell() == at) {
                ClearData();
                return false;
            }
        }
        SetPStringArray(texts.data(), count);
        break;
    }
    default: ClearData(); break;
    }
    type = kind;
    return ReadCount(file, childCount, kSmallestRecord);
}

bool ConfigData::ReadBinFile(File& file)
{
    struct Level {
        ConfigData* node;
        std::int32_t remaining;
    };
    std::int32_t count = 0;
    if (!ReadRecordHead(file, count))
        return false;
    std::vector<Level> path;
    if (count > 0)
        path.push_back({this, count});
    while (!path.empty()) {
        Level& level = path.back();
        if (level.remaining == 0) {
            path.pop_back();
            continue;
        }
        --level.remaining;
        ConfigData* child = new ConfigData();
        level.node->children.Add(child);
        std::int32_t childCount = 0;
        const bool read = child->ReadRecordHead(file, childCount);
        if (!read || (childCount > 0 && path.size() >= std::size_t(kMaxDepth))) {
            // The child of this node that holds the failure goes, with its
            // subtree; what was read before it stays.
            ConfigData* first = path.size() > 1 ? path[1].node : child;
            List::Iterator last;
            for (List::Iterator it = children.Begin(); !it.AtEnd(); it.Next())
                last = it;
            List::Iterator after;
            children.Remove(after, last);
            delete first;
            return false;
        }
        if (childCount > 0)
            path.push_back({child, childCount});
    }
    return true;
}

bool ConfigData::ReadBin(File& file)
{
    if (!Writable())
        return false;
    unsigned short magic = 0, version = 0;
    if (!file.Read(magic) || !file.Read(version) || magic != kMagic || version != kVersion)
        return false;
    ClearData();
    return ReadBinFile(file);
}

bool ConfigData::ReadBin(const char* fileName)
{
    File file;
    if (file.Open(fileName, 0x10ul).Failed())
        return false;
    const bool read = ReadBin(file);
    file.Close();
    return read;
}

bool ConfigData::ReadBin(const PString& subst, const char* fileName)
{
    File file;
    if (file.Open(subst, fileName, 0x10ul).Failed())
        return false;
    const bool read = ReadBin(file);
    file.Close();
    return read;
}

} // namespace Qor
