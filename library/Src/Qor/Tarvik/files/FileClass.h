// The class Qor::File itself; include File.h, which adds its nested types.
//
// Qor::File, the library's one file class: a descriptor seen through a
// 16384-byte buffer, with a logical position and length. Its content is plain
// bytes or a compressed file ("CFIL"), read transparently and written by
// compressing on close. On top of raw reads and writes it offers typed values,
// text lines, stored strings and tagged blocks; its static members act on
// paths (FileOperations.cpp). Path, Entry, Time and Find are its nested types.
//
// Invariants while open:
// - the buffer holds the file's bytes [bufferBase, bufferBase + buffered),
//   and position == bufferBase + cursor with cursor <= buffered <= 16384;
// - the bytes [dirtyFrom, dirtyTo) of the buffer have not reached the
//   descriptor yet; every other buffered byte equals the file's;
// - for compressed content the buffer holds one whole decoded block (or
//   nothing), and nextBlock names the block word that follows it;
// - the length is always known (taken once from the descriptor or the
//   compressed header) and grows with writes.
// Raw transfers are positioned (pread/pwrite at dataStart + offset), so the
// descriptor's own offset means nothing here and files sharing a descriptor
// do not disturb one another. A File is not copyable; its destructor closes
// it and never throws.
#pragma once

#include "Qor/Tarvik/base/QorApi.h"
#include "Qor/Tarvik/base/ResultClass.h"
#include "Qor/Tarvik/memory/Alloc.h"

#include <cstdint>
#include <cstring>

struct stat;

namespace Qor {

class FileSub;
class FileSubstitute;
class PString;
class String;

// The origin of a seek.
enum FileSeek : int {
    FileSeekStart = 0,
    FileSeekCurrent = 1,
    FileSeekEnd = 2,
};

class QOR_API File {
public:
    class Time;
    class Entry;
    class Path;
    class Find;
    class FolderScope;

    enum OpenMode : unsigned long {
        WriteMask = 0x000F,
        WriteNone = 0x0000,
        WritePlain = 0x0001,
        WriteCompressed = 0x0002, // store the file compressed when it is closed
        ReadMask = 0x00F0,
        ReadNone = 0x0000,
        ReadDetect = 0x0010,      // tell compressed files by their header
        ReadStored = 0x0020,      // the stored bytes as they are
        ReadCompressed = 0x0030,  // compressed files only
        CreateMask = 0x0F00,
        CreateNone = 0x0000,      // open an existing file
        CreateTruncate = 0x0100,
        CreateAppend = 0x0200,    // create, or open at the end
        CreateNew = 0x0300,       // create a new file only
        RefusedMask = 0xF000,
        Refused = 0x1000,
    };

    enum Results : std::uint32_t {
        RES_OK = 0,
        RES_UNKNOWN = 1,
        RES_FILENOTFOUND,
        RES_ALREADYOPEN,
        RES_MODENOTSUPPORTED,
        RES_CANTWRITECOMPRESSED,
        RES_NOTCOMPRESSED,
        RES_SUBSTNOTFOUND,
        RES_FILEALREADYEXISTS,
    };
    static const ResultTable results[];
    using Result = ResultClass<File, Results>;

    static constexpr unsigned kBufferSize = 16384;
    static constexpr unsigned kNameSize = 260;
    // True when `path`, a disk path, is short enough for Open: a path of
    // fewer than kNameSize bytes is opened whenever its file is there, in
    // whatever case; a longer one is not (unless found by a shorter
    // spelling). What writes a file by another road than File (an atomic
    // replacement) asks this first, so that nothing is written that File
    // could not open again.
    static bool OpensOnDisk(const char* path) { return path && NameFits(std::strlen(path)); }
    // Seek's answer for an unknown origin or a place before the start.
    static constexpr unsigned long kSeekFailed = 0xFFFFFFFFul;
    using CallBack = bool (*)(std::uint32_t done, std::uint32_t total);

    File();
    ~File();
    // Not copyable: a copy of an open file would share its descriptor and
    // buffer, and the two would close the descriptor twice and write the
    // buffered bytes twice.
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    // Uses the caller's 16384 bytes from now on (the file stops owning one);
    // pending bytes are written out first.
    void SetBuffer(void* buffer);

    bool IsOpen() const { return descriptor_ >= 0; }
    bool IsCompressed() const;
    const char* Name() const { return name_; }
    unsigned long Tell() const { return position_; }
    unsigned long Size() const;
    bool Eof() const { return position_ == length_; }
    int GetEncoding() const { return encoding_; }
    void SetEncoding(int encoding) { encoding_ = encoding == 0 ? 1 : encoding; }
    unsigned long Mode() const { return mode_; }

    // A name whose text before its first ':' is longer than one character
    // opens through the substitution of that name; encoding 0 means 1.
    Result Open(const char* name, unsigned long mode, int encoding = 0);
    Result Open(const PString& subst, const char* name, unsigned long mode, int encoding = 0);
    // Always releases the descriptor. Fails (RES_UNKNOWN) when pending bytes
    // could not be written or the compressed form could not replace the
    // plain file, which then stays as it was written.
    Result Close();
    void Commit();

    // A read that the buffer holds and a write that it takes as they stand
    // are done here, in the caller, without a call into the library: most
    // transfers are small. Everything else, every check that fails included,
    // goes to ReadChecked and WriteChecked, which start from the top.
    unsigned long Read(void* buffer, unsigned long count, unsigned long size)
    {
        unsigned long total;
        const std::uint32_t cursor = cursor_;
        if (!__builtin_mul_overflow(count, size, &total) && total - 1 < std::uint64_t(buffered_ - cursor)
            && descriptor_ >= 0 && (mode_ & ReadMask) != 0) {
            // The state first: nothing is then held over the copy.
            cursor_ = cursor + std::uint32_t(total);
            position_ += std::uint32_t(total);
            std::memcpy(buffer, buffer_ + cursor, total);
            return count;
        }
        return ReadChecked(buffer, count, size);
    }
    unsigned long Write(const void* data, unsigned long count, unsigned long size)
    {
        unsigned long total;
        const std::uint32_t cursor = cursor_;
        // Only a write that follows the bytes written before it (or one at
        // the cursor of a clean buffer, whose empty range stands there)
        // extends the dirty range in place; one near the largest offset is
        // left to the checks.
        if (!__builtin_mul_overflow(count, size, &total) && total != 0 && total < kBufferSize - cursor
            && dirtyTo_ == cursor && position_ <= kMaxOffset - kBufferSize && descriptor_ >= 0
            && (mode_ & WriteMask) != 0) {
            const std::uint32_t end = cursor + std::uint32_t(total);
            const std::uint32_t position = position_ + std::uint32_t(total);
            cursor_ = dirtyTo_ = end;
            if (buffered_ < end)
                buffered_ = end;
            position_ = position;
            if (length_ < position)
                length_ = position;
            std::memcpy(buffer_ + cursor, data, total);
            return count;
        }
        return WriteChecked(data, count, size);
    }
    void SafeRead(void* buffer, unsigned long count, unsigned long size);
    void SafeWrite(const void* data, unsigned long count, unsigned long size);

    // Typed values, little-endian; "long" is 32 bits in a file.
    bool Read(char& v);
    bool Read(signed char& v);
    bool Read(unsigned char& v);
    bool Read(short& v);
    bool Read(unsigned short& v);
    bool Read(long& v);
    bool Read(unsigned long& v);
    bool Read(float& v);
    bool Read32(int& v);
    bool Read32(unsigned int& v);
    bool Write(char v);
    bool Write(signed char v);
    bool Write(unsigned char v);
    bool Write(short v);
    bool Write(unsigned short v);
    bool Write(long v);
    bool Write(unsigned long v);
    bool Write(float v);
    bool Write32(int v);
    bool Write32(unsigned int v);

    // Text lines; encoding 0 means the file's own (1 ANSI, 2 UTF-16LE).
    // ReadLine answers 0 at the end of the file. A UTF-16 line is stored
    // with a '?' standing in for each unit that makes no character (an
    // unpaired surrogate), so its braces and other tokens stay where they
    // are; a UTF-16 line longer than the buffer is cut at a whole character.
    unsigned long ReadLine(void* buffer, unsigned long size, int encoding = 0);
    // What ReadTextLine found: a line (stored, possibly empty or cut), a
    // UTF-16 line that needed stand-ins, or the end of the file.
    enum class LineRead { Line, Unconverted, End };
    // The next line as ReadLine reads it, with the end of the file told apart
    // from a line that does not convert whole. Such a line is consumed and
    // stored as ReadLine stores it, stand-ins and all: a reader that takes a
    // name as a file name or pattern, where a '?' would match, can pass it.
    LineRead ReadTextLine(void* buffer, unsigned long size, int encoding = 0);
    unsigned long WriteLine(const char* text, int encoding = 0);
    void DetectEncoding();

    // Stored strings: a 32-bit length (bit 30: UTF-16, length in bytes) and
    // the characters. A length of 0 reads as the null handle into a
    // PString, and as the empty text into a String.
    bool Write(const PString& text);
    bool Write(const String& text);
    bool Read(PString& text);
    bool Read(String& text);

    // Tagged blocks: 4 bytes of id, a 32-bit length, the data; written and
    // scanned at the position.
    unsigned long WriteBlock(const char* id, const void* data, unsigned long size);
    unsigned long ReadBlock(const char* id, void* buffer, unsigned long size);

    unsigned long Seek(long offset, FileSeek origin);
    unsigned long SeekSet(long offset) { return Seek(offset, FileSeekStart); }
    unsigned long SeekCur(long offset) { return Seek(offset, FileSeekCurrent); }
    unsigned long SeekEnd(long offset) { return Seek(offset, FileSeekEnd); }

    bool GetStamp(Time& stamp);
    bool SetStamp(Time& stamp);

    static void SetCallBack(CallBack function) { callback = function; }
    static void SetLog(bool) {}
    static int GetDefaultEncoding() { return 1; }
    static CallBack callback;

    // Operations on paths (a path of a known substitution goes to its
    // layers; any other is a disk path).
    static Result Exists(const char* path);
    static Result Exists(PString& subst, const char* name);
    static bool Unlink(const char* path);
    static bool Unlink(const PString& subst, const char* name);
    static bool Remove(const char* path) { return Unlink(path); }
    static bool Remove(const PString& subst, const char* name) { return Unlink(subst, name); }
    static bool Rename(const char* from, const char* to);
    static bool Rename(const PString& subst, const char* from, const char* to);
    static bool Md(const char* path);
    static bool Rd(const char* path);
    static bool Prune(const char* path);
    static bool Cd(const char* path);
    static bool GetCwd(Path& path);
    static bool TrueName(char* path);
    static bool GetStamp(Time& stamp, const char* path);
    static void SetStamp(Time& stamp, const char* path);
    static void SetReadonly(const char* path, bool readOnly);
    static void SetReadonly(const PString& subst, const char* name, bool readOnly);

    // Named substitutions. A target ending in a separator adds a folder
    // layer in front of the substitution's layers (made when missing); any
    // other target names an archive. A null target removes the substitution.
    // `readOnly` true makes a layer that never writes: a read-only archive is
    // opened for reading only and a missing one stays absent (its layer finds
    // nothing); a writable archive is opened for reading and writing and
    // created when missing (or throws Qor::FileEx when it cannot be).
    static void Subst(const PString& name, const char* target, bool readOnly);
    // Appends a link to `other` behind the layers of `name`; throws
    // Qor::FileEx when `other` is unknown.
    static void SubstLink(const PString& name, const PString& other);
    static Result SubstExists(const PString& name);

    QOR_ALLOCATED_CLASS

private:
    friend class FileSub;

    // The last offset a file can hold (all ones means "unknown").
    static constexpr std::uint32_t kMaxOffset = 0xFFFFFFFEu;
    // The one limit on the disk paths a file is opened by: the name, NUL
    // included, fits name_.
    static constexpr bool NameFits(std::size_t length) { return length < kNameSize; }

    enum Flags : std::uint8_t {
        OwnsBuffer = 0x01,
        SharedDescriptor = 0x02,
        // A write failed since the open: some bytes never reached the
        // descriptor, so the file cannot be closed as written.
        WriteFailed = 0x04,
    };

    unsigned ReadBits() const { return unsigned(mode_ & ReadMask); }
    unsigned WriteBits() const { return unsigned(mode_ & WriteMask); }
    bool CompressedContent() const { return ReadBits() == ReadCompressed; }

    void ResetState(unsigned long mode);
    // `inner` is the name within `subst`; `diskName` is opened when `subst`
    // names no known substitution.
    Result OpenNamed(const PString& subst, const char* inner, const char* diskName, unsigned long mode, int encoding);
    Result OpenOnDisk(const char* name, int flags);
    // Keeps `fd`, open on the plain file `path` (`length` bytes, below
    // kNameSize) whose status is `st`, as the file's descriptor.
    Result TakeDescriptor(int fd, const struct stat& st, const char* path, std::size_t length);
    // Writes out, stores compressed where asked and releases the descriptor.
    Result CloseOnDisk();
    Result TellCompressed(unsigned headerSize);
    // Answers false when `subst` names no known substitution, so that the
    // name is a disk path; otherwise `result` holds the layers' answer.
    // The lookup and the walk over the layers are one hold of the
    // substitution lock.
    bool OpenThroughSubstitute(const PString& subst, const char* name, int flags, Result& result);
    void Abandon();

    unsigned long ReadChecked(void* buffer, unsigned long count, unsigned long size);
    unsigned long WriteChecked(const void* data, unsigned long count, unsigned long size);
    void Flush();
    void DropBuffer();
    unsigned FillBuffer();
    unsigned long ReadBytes(std::uint8_t* out, unsigned long total);
    unsigned long WriteBytes(const std::uint8_t* data, unsigned long total);
    void MoveTo(std::uint32_t target);
    void RawRead(std::uint64_t offset, void* out, std::uint32_t count, std::uint32_t& got, const char* failure);
    void RawWrite(std::uint64_t offset, const void* data, std::uint32_t count, const char* failure);
    std::uint32_t DecodeNextBlock(std::uint8_t* out);
    bool RewriteCompressed();
    bool IsUtf16(int encoding) const { return (encoding == 0 ? encoding_ : encoding) == 2; }
    unsigned long ReadLineUtf16(char* out, unsigned long size, bool& converted);
    [[noreturn]] static void Fail(const char* format, ...) __attribute__((format(printf, 1, 2)));

    int descriptor_ = -1;
    std::uint32_t cursor_ = 0;
    std::uint8_t* buffer_ = nullptr;
    std::uint32_t buffered_ = 0;
    unsigned long mode_ = 0;
    std::uint32_t length_ = 0xFFFFFFFFu;
    std::uint32_t dataStart_ = 0;
    std::uint32_t position_ = 0;
    std::uint32_t bufferBase_ = 0;
    std::uint32_t dirtyFrom_ = 0;
    std::uint32_t dirtyTo_ = 0;
    // Compressed content: the stored bytes end here (a descriptor offset),
    // and the next block word stands at nextBlockRaw_ for plain offset
    // nextBlockPlain_.
    std::uint64_t storedEnd_ = 0;
    std::uint64_t nextBlockRaw_ = 0;
    std::uint32_t nextBlockPlain_ = 0;
    // The stored bytes of one block on their way to the decoder, taken on
    // the first compressed block read.
    std::uint8_t* packed_ = nullptr;
    std::uint8_t flags_ = 0;
    FileSubstitute* substitution_ = nullptr;
    FileSub* layer_ = nullptr;
    int encoding_ = 1;
    char name_[kNameSize] = {};
};

} // namespace Qor
