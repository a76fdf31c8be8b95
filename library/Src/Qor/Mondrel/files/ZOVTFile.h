// Qor::ZOVTFile, the engine's chunked binary file, a Qor::File with the
// reads and writes of its records: a 12-byte header ("ZOVT", a size, a type
// id), blocks of an id, a size and their content, and texts stored as a
// length word and characters padded to four bytes. All numbers are unsigned
// 32-bit little-endian.
//
// Sizes are written as 0 and filled in once their content is complete; the
// scoped writers ZOVTWriteHeader and ZOVTWriteBlock do that when they go out
// of scope, so blocks nest. A file written that way must be seekable: the
// scoped writers refuse a file that is compressed as it is written.
//
// Reading treats the file as outside data: a padded string takes in at
// most what the file still holds, and a header shorter than its fields is
// not a ZOVT file.
#pragma once

#include "Qor/Tarvik/base/QorApi.h"
#include "Qor/Tarvik/base/ResultClass.h"
#include "Qor/Tarvik/files/File.h"
#include "Qor/Tarvik/text/PString.h"
#include "Qor/Tarvik/text/String.h"

#include <cstdint>

namespace Qor {

class QOR_API ZOVTFile : public File {
public:
    enum Results : std::uint32_t {
        RES_OK = 0,
        RES_UNKNOWNERROR = 1,
        RES_NOTZOVTFILE,
        RES_IDMISMATCH,
    };
    static const ResultTable results[];
    using Result = ResultClass<ZOVTFile, Results>;

    using File::Read;
    using File::Write;
    using File::WriteBlock;
    using File::ReadBlock;

    // Each returns the offset of the size field it wrote.
    unsigned WriteHeader(unsigned long typeId);
    unsigned WriteBlock(unsigned long blockId, unsigned size, const void* data);
    // Writes a 4-byte value at the offset and comes back.
    void WriteAt(unsigned offset, unsigned long value);
    // The size field at the offset receives the bytes written after it.
    void WriteAt(unsigned offset);
    void WriteSizeAt(unsigned offset) { WriteAt(offset); }
    void WritePadded(const PString& text);
    void WritePadded(const String& text);

    Result ReadHeader(unsigned long typeId);
    // The size receives the length of the content after the type id.
    Result ReadHeader(unsigned long typeId, unsigned& size);
    Result ReadBlockHeader(unsigned long& blockId, unsigned& size);
    // size: in, the capacity of data; out, the block's size. A block of
    // another id leaves the position at the start of its content.
    Result ReadBlock(unsigned long blockId, unsigned& size, void* data);
    // A null text and an empty one stay apart.
    Result ReadPadded(PString& text);
    Result ReadPadded(String& text);

private:
    void WritePadded(const char* text, unsigned length, bool null);
    // The characters of a padded string, at most what the file holds;
    // false for a null text.
    bool ReadPaddedText(String& out, bool& empty);
};

// The base of the scoped writers: fills in its size field when it ends.
class QOR_API ZOVTWriteSize {
protected:
    ZOVTWriteSize(ZOVTFile& file, unsigned offset) : file(file), offset(offset) {}
    // `file`, unless it is compressed as it is written, whose size fields
    // could never be filled in: that throws Qor::FileEx.
    static ZOVTFile& Patchable(ZOVTFile& file);
    // Never throws: a size that cannot be written leaves 0 in the file.
    ~ZOVTWriteSize();
    ZOVTWriteSize(const ZOVTWriteSize&) = delete;

private:
    ZOVTWriteSize& operator=(const ZOVTWriteSize&) = delete;

    ZOVTFile& file;
    unsigned offset;
};

class QOR_API ZOVTWriteHeader : public ZOVTWriteSize {
public:
    ZOVTWriteHeader(ZOVTFile& file, unsigned long typeId)
        : ZOVTWriteSize(file, Patchable(file).WriteHeader(typeId))
    {
    }
};

class QOR_API ZOVTWriteBlock : public ZOVTWriteSize {
public:
    ZOVTWriteBlock(ZOVTFile& file, unsigned long blockId)
        : ZOVTWriteSize(file, Patchable(file).WriteBlock(blockId, 0, nullptr))
    {
    }
};

} // namespace Qor
