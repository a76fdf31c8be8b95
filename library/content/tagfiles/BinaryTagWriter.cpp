// Writing a tag tree as a binary tag file. Any tree is written through the
// MKBChunk interface (views of a loaded file, their overlay edits and
// ordinary tags alike); the whole file is built in memory first, each
// record's rest filled in once its payload is behind it, and handed to the
// stream in one write.
#include "content/tagfiles/BinaryTagFile.h"

#include "content/streams/TStream.h"
#include "content/tags/TDBContainer.h"

#include "Qor/Tarvik/text/DynamicBuffer.h"

#include <cstdint>
#include <cstring>

namespace dapplex {

namespace {

constexpr std::size_t kGrowthStep = 524288;
// A body length is read as a signed 32-bit number.
constexpr std::size_t kLargestFile = 0x7FFFFFFFu + std::size_t(kBinaryTagHeaderSize);

unsigned char fileTypeOf(MKBDataType type)
{
    switch (type) {
    case kMKBContainer: return kFileContainer;
    case kMKBRaw: return kFileRaw;
    case kMKBFloat: return kFileFloat;
    case kMKBText:
    case kMKBBinaryText: return kFileText;
    case kMKBInt: return kFileInt;
    case kMKBKUID: return kFileKUID;
    default: return kFileEmpty; // 0, and the bytes of any code above 7
    }
}

class Writer {
public:
    Writer() : memory(0, kGrowthStep) {}

    bool Build(const MKBChunk* root)
    {
        static const unsigned char header[12] = {'M', 'K', 'B', '$', kBinaryTagVersion, 0, 0, 0, 0, 0, 0, 0};
        Put(header, sizeof header);
        const std::size_t lengthAt = memory.GetSize();
        PutUInt32(0xFFFFFFFFu);
        if (root)
            Children(*root, 0);
        if (ok && memory.GetSize() <= kLargestFile)
            Patch(lengthAt, memory.GetSize() - lengthAt - 4);
        return ok && memory.GetSize() <= kLargestFile;
    }
    const Qor::DynamicBuffer& Bytes() const { return memory; }

private:
    void Put(const void* bytes, std::size_t n)
    {
        if (ok && n)
            ok = memory.Write(bytes, 1, n) == 1;
    }
    void PutUInt32(std::uint32_t v)
    {
        const unsigned char b[4] = {static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8), static_cast<unsigned char>(v >> 16), static_cast<unsigned char>(v >> 24)};
        Put(b, 4);
    }
    void Patch(std::size_t at, std::size_t value)
    {
        unsigned char* p = memory.GetData() + at;
        for (int i = 0; i < 4; ++i)
            p[i] = static_cast<unsigned char>(value >> (8 * i));
    }

    // Of several children with one name the first is written each time, as
    // a lookup by name sees the tree.
    void Children(const MKBChunk& chunk, unsigned depth)
    {
        chunk.ForEachNamed([&](const Qor::PString& name, const Ref<MKBChunk>& child) {
            Record(*child, name, depth);
            return ok;
        });
    }

    void Record(const MKBChunk& chunk, const Qor::PString& name, unsigned depth)
    {
        // The name's length byte counts its NUL: a name of 255 bytes or
        // more has no place in the file. Leaving the tag out would answer
        // a write that lost it as a success, so the tree is refused.
        const std::size_t nameLength = name.Length() + 1;
        if (nameLength > 255) {
            ok = false;
            return;
        }
        const std::size_t start = memory.GetSize();
        PutUInt32(0xFFFFFFFFu);
        const unsigned char lengthByte = static_cast<unsigned char>(nameLength);
        Put(&lengthByte, 1);
        Put(name.Text() ? name.Text() : "", nameLength - 1);
        Put("", 1);
        const MKBDataType type = chunk.GetDataType();
        const unsigned char fileType = fileTypeOf(type);
        Put(&fileType, 1);
        if (type == kMKBContainer) {
            // Deeper than a reader follows, a container would read back
            // empty: the tree is refused instead.
            if (depth >= kBinaryTagMaxDepth && chunk.Count() > 0) {
                ok = false;
                return;
            }
            Children(chunk, depth + 1);
        } else if (type != kMKBEmpty && chunk.GetDataPointer()) {
            Put(chunk.GetDataPointer(), chunk.GetDataSize());
        }
        if (!ok || memory.GetSize() - start - 4 > 0xFFFFFFFFu) {
            ok = false;
            return;
        }
        Patch(start, memory.GetSize() - start - 4);
    }

    Qor::DynamicBuffer memory;
    bool ok = true;
};

} // namespace

bool WriteBinaryTagFile(const TDBContainer& source, TStream& stream)
{
    Writer writer;
    const Ref<MKBChunk> root = source.GetChunk();
    if (!writer.Build(root.Get()))
        return false;
    stream.WriteBytes(writer.Bytes().GetData(), std::uint32_t(writer.Bytes().GetSize()));
    return true;
}

} // namespace dapplex
