// The ZOVT records on top of the buffered file, and the scoped size writer.
#include "Qor/Mondrel/files/ZOVTFile.h"

#include "Qor/Tarvik/diagnostics/Exception.h"
#include "Qor/Tarvik/text/PStringCache.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace Qor {

// The row of two nulls ends the table.
const ResultTable ZOVTFile::results[] = {
    {nullptr, "Unknown Error"},
    {nullptr, "Not a ZOVT file"},
    {nullptr, "Identifer not the same as the supplied id"},
    {nullptr, nullptr},
};

namespace {

constexpr char kMagic[4] = {'Z', 'O', 'V', 'T'};
// A length word of all ones marks an empty text; a word of 0 marks a null one (see WritePadded).
constexpr std::uint32_t kEmpty = 0xFFFFFFFFu;

std::uint32_t Little(const std::uint8_t* p)
{
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}

// Bytes needed to reach the next multiple of four: n=5 gives (4-1)%4=3, and n=8 gives 0, because
// the outer %4 turns a 4 into 0.
unsigned Padding(std::uint32_t n) { return (4 - n % 4) % 4; }

} // namespace

unsigned ZOVTFile::WriteHeader(unsigned long typeId)
{
    // The size field follows the 4-byte magic, so its offset is the position before writing plus
    // 4.
    const unsigned offset = unsigned(Tell()) + 4;
    Write(kMagic, 4, 1);
    Write(0ul);
    Write(typeId);
    return offset;
}

unsigned ZOVTFile::WriteBlock(unsigned long blockId, unsigned size, const void* data)
{
    const unsigned offset = unsigned(Tell()) + 4;
    Write(blockId);
    Write((unsigned long)size);
    if (data && size)
        Write(data, size, 1);
    return offset;
}

void ZOVTFile::WriteAt(unsigned offset, unsigned long value)
{
    // The position is saved and restored so that writing carries on after the patch; the file must
    // be seekable.
    const unsigned long back = Tell();
    SeekSet(long(offset));
    Write(value);
    SeekSet(long(back));
}

// The size counts the bytes after the 4-byte size field: a field at offset 4 with the position at
// 20 gets 20-4-4=12.
void ZOVTFile::WriteAt(unsigned offset) { WriteAt(offset, (unsigned long)(std::uint32_t(Tell() - offset - 4))); }

void ZOVTFile::WritePadded(const char* text, unsigned length, bool null)
{
    // For "abc" the word is 4; the three characters follow, then one zero byte to reach a
    // four-byte boundary.
    const std::uint32_t word = null ? 0 : length == 0 ? kEmpty : std::uint32_t(length + 1);
    Write((unsigned long)word);
    if (word == 0 || word == kEmpty)
        return;
    Write(text, length, 1);
    static const char zeros[4] = {};
    if (const unsigned pad = Padding(length))
        Write(zeros, pad, 1);
}

void ZOVTFile::WritePadded(const PString& text) { WritePadded(text.Text(), text.Length(), text.IsNull()); }

void ZOVTFile::WritePadded(const String& text)
{
    WritePadded(static_cast<const char*>(text), text.Length(), static_cast<const char*>(text) == nullptr);
}

ZOVTFile::Result ZOVTFile::ReadHeader(unsigned long typeId)
{
    unsigned size;
    return ReadHeader(typeId, size);
}

ZOVTFile::Result ZOVTFile::ReadHeader(unsigned long typeId, unsigned& size)
{
    std::uint8_t header[12];
    // Fewer than 12 bytes cannot hold the magic, size and type id, so the file is not ZOVT and
    // size is 0.
    const unsigned long got = Read(header, 12, 1);
    if (got < 12) {
        size = 0;
        return RES_NOTZOVTFILE;
    }
    // The header's size field also counts the 4-byte type id, hence the minus 4: a field of 16
    // gives 12 bytes of content.
    size = Little(header + 4) - 4;
    if (std::memcmp(header, kMagic, 4) != 0)
        return RES_NOTZOVTFILE;
    return Little(header + 8) == typeId ? RES_OK : RES_IDMISMATCH;
}

ZOVTFile::Result ZOVTFile::ReadBlockHeader(unsigned long& blockId, unsigned& size)
{
    unsigned long id = 0, length = 0;
    Read(id);
    Read(length);
    blockId = id;
    size = unsigned(length);
    return RES_OK;
}

ZOVTFile::Result ZOVTFile::ReadBlock(unsigned long blockId, unsigned& size, void* data)
{
    unsigned long id;
    unsigned length;
    ReadBlockHeader(id, length);
    // The caller gets the other block's size, so it can skip or read that block from the content
    // start.
    if (id != blockId) {
        size = length;
        return RES_IDMISMATCH;
    }
    if (data) {
        // At most the capacity is copied and the rest is skipped: a 10-byte block with capacity 4
        // reads 4 and seeks 6. With null data nothing is read, and the position stays at the
        // content start.
        const unsigned wanted = length < size ? length : size;
        const unsigned long got = wanted ? Read(data, wanted, 1) : 0;
        if (got < length)
            SeekCur(long(length - got));
    }
    size = length;
    return RES_OK;
}

bool ZOVTFile::ReadPaddedText(String& out, bool& empty)
{
    unsigned long word = 0;
    Read(word);
    empty = word == kEmpty;
    if (empty)
        return true;
    // Both 0 and 1 give no characters and read as a null text.
    if (word <= 1)
        return false;
    // The length word is outside data, and so is the length a compressed
    // file claims: the text grows by what each read really gave.
    const unsigned long wanted = word - 1;
    std::vector<char> text;
    unsigned long got = 0;
    while (got < wanted) {
        // Reading in 64 KiB chunks means memory grows only as far as the data really arrives,
        // whatever length the word claims.
        const unsigned long chunk = std::min<unsigned long>(wanted - got, 65536);
        text.resize(got + chunk);
        const unsigned long read = Read(text.data() + got, chunk, 1);
        got += read;
        if (read < chunk)
            break;
    }
    text.resize(got);
    text.push_back(0);
    // The text ends at its first zero byte, as a terminated text does.
    out.SetANSI(text.data(), -1);
    // Padding is skipped only after a full text; a short read has already reached the end of the
    // file.
    if (got == wanted)
        SeekCur(long(Padding(std::uint32_t(got))));
    return true;
}

ZOVTFile::Result ZOVTFile::ReadPadded(String& text)
{
    String read;
    bool empty;
    if (!ReadPaddedText(read, empty))
        text = String();
    else if (empty)
        text = "";
    else
        text = read;
    return RES_OK;
}

ZOVTFile::Result ZOVTFile::ReadPadded(PString& text)
{
    String read;
    bool empty;
    if (!ReadPaddedText(read, empty))
        text = PString();
    else if (empty)
        text = PString("");
    else
        text = PString(static_cast<const char*>(read), read.Length());
    return RES_OK;
}

ZOVTFile& ZOVTWriteSize::Patchable(ZOVTFile& file)
{
    // Its size fields could never be patched, so the scoped writer refuses it before writing
    // anything.
    if ((file.Mode() & File::WriteMask) == File::WriteCompressed)
        throw FileEx(__FILE__, __LINE__, "ZOVTWriteSize() Can't patch sizes in a file compressed as it is written");
    return file;
}

ZOVTWriteSize::~ZOVTWriteSize()
{
    try {
        // The size is filled in here, after all nested content has been written.
        file.WriteSizeAt(offset);
    } catch (...) {
        // A destructor that throws would end the program during unwinding;
        // the size field keeps the 0 it was written with.
    }
}

} // namespace Qor
