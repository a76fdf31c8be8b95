// Opening, buffered transfer, seeking and closing of Qor::File.
//
// The buffer is the one place where reads and writes meet: a write lands in
// it at the cursor and marks a dirty range, a read takes what it holds, and
// only the dirty range goes back to the descriptor. So reading after writing
// sees the new bytes without a seek, and a flush never rewrites bytes it did
// not change. Transfers of a block or more pass the buffer by.
//
// Compressed content is decoded one block at a time into the buffer; every
// block word and every decoded size is checked (CompressedBlocks) before a
// byte of it is used. Writing compressed happens on close: the plain bytes
// written so far are packed into a temporary beside the file, which then
// takes the file's place in one rename.
#include "Qor/Tarvik/files/File.h"

#include "Qor/Tarvik/diagnostics/Exception.h"
#include "Qor/Tarvik/files/FileSub.h"
#include "Qor/Tarvik/memory/ThreadOwned.h"
#include "Qor/Tarvik/packing/CompressedBlocks.h"
#include "Qor/Tarvik/text/PString.h"
#include "host/AtomicFile.h"
#include "host/Paths.h"
#include "host/RegularFile.h"

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace Qor {

namespace cb = CompressedBlocks;

const ResultTable File::results[] = {
    {"RES_UNKNOWN", "Unknown file error"},
    {"RES_FILENOTFOUND", "File not found"},
    {"RES_ALREADYOPEN", "File is already open"},
    {"RES_MODENOTSUPPORTED", "Open mode not supported"},
    {"RES_CANTWRITECOMPRESSED", "Can't write to a compressed file"},
    {"RES_NOTCOMPRESSED", "Can't open non-compressed as read compressed file"},
    {"RES_SUBSTNOTFOUND", "Subst not found"},
    {"RES_FILEALREADYEXISTS", "File already exists"},
    {nullptr, nullptr},
};

File::CallBack File::callback = nullptr;

namespace {

constexpr int ArchiveShortHeaderVersion = 0xF101;

int creationPermission() { return 0666; }

// The buffer that the last file to go on this thread left for the next one
// made there: a search opens thousands of small files one after the other,
// and each then takes the same warm 16 KB instead of a block of its own
// (which also spares the heap the hole that each freed buffer left, for
// the file's tree to be carved from while the next buffer took fresh
// pages). A file made while another holds the spare takes a block of its
// own; one spare at most is kept per thread, and none once the thread's
// spare has gone (a file that outlives it, in a static object, frees its
// own). The spare is a ThreadOwned, not a thread_local object with a
// destructor, which would keep the library loaded after dlclose.
struct SpareBuffer {
    std::uint8_t* block = nullptr;
    ~SpareBuffer() { Alloc::Delete(std::exchange(block, nullptr)); }
};
ThreadOwned<SpareBuffer> spareBuffer;

std::uint8_t* TakeBuffer()
{
    SpareBuffer* spare = spareBuffer.Get();
    if (std::uint8_t* block = spare ? std::exchange(spare->block, nullptr) : nullptr)
        return block;
    return static_cast<std::uint8_t*>(Alloc::NewOrThrow(File::kBufferSize));
}

void GiveBackBuffer(std::uint8_t* block)
{
    SpareBuffer* spare = spareBuffer.Get();
    if (spare && !spare->block)
        spare->block = block;
    else
        Alloc::Delete(block);
}

} // namespace

void File::Fail(const char* format, ...)
{
    FileEx failure(__FILE__, __LINE__);
    va_list args;
    va_start(args, format);
    failure.VSetReasonf(format, args);
    va_end(args);
    throw failure;
}

File::File() : buffer_(TakeBuffer()), flags_(OwnsBuffer)
{
}

File::~File()
{
    try {
        Close();
    } catch (...) {
        // A destructor reports nothing; Close already released the descriptor.
    }
    if (flags_ & OwnsBuffer)
        GiveBackBuffer(buffer_);
    Alloc::Delete(packed_);
}

void File::SetBuffer(void* buffer)
{
    if (!buffer)
        return;
    if (IsOpen()) {
        Flush();
        DropBuffer();
    }
    if (flags_ & OwnsBuffer)
        GiveBackBuffer(buffer_);
    buffer_ = static_cast<std::uint8_t*>(buffer);
    flags_ = std::uint8_t(flags_ & ~OwnsBuffer);
}

bool File::IsCompressed() const { return ReadBits() == ReadCompressed || WriteBits() == WriteCompressed; }

unsigned long File::Size() const { return length_; }

// ---------------------------------------------------------------- opening

void File::ResetState(unsigned long mode)
{
    cursor_ = buffered_ = 0;
    layer_ = nullptr;
    substitution_ = nullptr;
    mode_ = mode;
    descriptor_ = -1;
    flags_ = std::uint8_t(flags_ & ~(SharedDescriptor | WriteFailed));
    dataStart_ = position_ = bufferBase_ = 0;
    dirtyFrom_ = dirtyTo_ = 0;
    length_ = 0xFFFFFFFFu;
    storedEnd_ = nextBlockRaw_ = 0;
    nextBlockPlain_ = 0;
    name_[0] = 0;
}

void File::Abandon()
{
    if (descriptor_ >= 0 && !(flags_ & SharedDescriptor))
        ::close(descriptor_);
    // The layer counted the file when it opened it; nothing was written.
    if (layer_ && descriptor_ >= 0)
        layer_->ReleaseFile();
    descriptor_ = -1;
    layer_ = nullptr;
    substitution_ = nullptr;
}

File::Result File::Open(const char* name, unsigned long mode, int encoding)
{
    if (name) {
        const char* colon = std::strchr(name, ':');
        if (colon && colon - name > 1)
            return OpenNamed(PString(name, unsigned(colon - name)), colon + 1, name, mode, encoding);
    }
    return OpenNamed(PString(), name, name, mode, encoding);
}

File::Result File::Open(const PString& subst, const char* name, unsigned long mode, int encoding)
{
    return OpenNamed(subst, name, name, mode, encoding);
}

File::Result File::OpenNamed(const PString& subst, const char* inner, const char* diskName, unsigned long mode,
                             int encoding)
{
    SetEncoding(encoding);
    if (IsOpen())
        return RES_ALREADYOPEN;
    ResetState(mode);

    const unsigned long create = mode & CreateMask;
    // Appending needs the end of the file, which a file that is compressed
    // on close cannot seek to.
    if ((mode & RefusedMask) == Refused || (WriteBits() == WriteCompressed && create == CreateAppend))
        return RES_MODENOTSUPPORTED;
    if (!diskName || !*diskName)
        return RES_FILENOTFOUND;

    int flags = O_CLOEXEC | (WriteBits() != 0 ? O_RDWR : O_RDONLY);
    if (create == CreateTruncate)
        flags |= O_CREAT | O_TRUNC;
    else if (create == CreateAppend)
        flags |= O_CREAT;
    else if (create == CreateNew)
        flags |= O_CREAT | O_EXCL;

    Result opened;
    // A prefix that names no substitution is part of a disk path: ':' is an
    // ordinary character in file names here. Opening only the text after the
    // ':' would reach another file than the one named: "/srv/a:b/x.txt"
    // would open "b/x.txt" in the working folder, and a write would create
    // or truncate it there. The path operations and searches take such a
    // name whole too, so all of them mean one file by it.
    if (!OpenThroughSubstitute(subst, inner, flags, opened))
        opened = OpenOnDisk(diskName, flags);
    if (opened.Failed()) {
        Abandon();
        return opened;
    }

    if (create != CreateTruncate && create != CreateNew && (ReadBits() == ReadDetect || ReadBits() == ReadCompressed)) {
        // Members of the older archives carry the magic alone.
        const bool shortHeader = layer_ && layer_->Version() == ArchiveShortHeaderVersion;
        Result told = TellCompressed(unsigned(shortHeader ? cb::ArchiveHeaderSize : cb::HeaderSize));
        if (told.Failed()) {
            Abandon();
            return told;
        }
    }
    // The stored bytes of an archive member are all it may read as they are.
    if ((flags_ & SharedDescriptor) && ReadBits() == ReadStored && storedEnd_ >= dataStart_)
        length_ = std::uint32_t(std::min<std::uint64_t>(length_, storedEnd_ - dataStart_));
    // A new file is plain, whatever reading it was asked for.
    if ((create == CreateTruncate || create == CreateNew) && ReadBits() != ReadNone)
        mode_ = (mode_ & ~ReadMask) | ReadStored;
    if (create == CreateAppend)
        Seek(0, FileSeekEnd);
    return RES_OK;
}

File::Result File::OpenOnDisk(const char* name, int flags)
{
    const unsigned long create = mode_ & CreateMask;
    const std::size_t length = std::strlen(name);
    // A file opened for reading is found as spelled far more often than
    // not: an open that succeeds on the given path is what resolving it
    // first would have opened, at one call to the system less. Anything
    // else goes through the resolver.
    if (!(flags & O_CREAT) && length > 0 && NameFits(length)) {
        char given[kNameSize];
        for (std::size_t i = 0; i <= length; ++i)
            given[i] = name[i] == '\\' ? '/' : name[i];
        int fd = -1;
        int cause = 0;
        struct stat st;
        // Inside a folder scope the same file is reached from the folder's
        // descriptor; what that misses takes the path itself.
        const char* rest = nullptr;
        if (const int folder = FolderScope::Inside(given, length, rest); folder >= 0)
            fd = host::openRegularFileAt(folder, rest, flags, creationPermission(), &st, &cause);
        if (fd < 0)
            fd = host::openRegularFile(given, flags, creationPermission(), &st, &cause);
        if (fd >= 0)
            return TakeDescriptor(fd, st, given, length);
        if (cause == EISDIR || cause == ENXIO)
            return RES_FILENOTFOUND; // there, but no plain file
    }

    const std::string given = host::normalizeSeparators(name);
    std::optional<std::string> found = host::resolvePath(given);
    if (found && create == CreateNew)
        return RES_FILEALREADYEXISTS;
    std::string path;
    if (found)
        path = *found;
    else if (flags & O_CREAT)
        path = host::resolveForCreate(given);
    else
        return RES_FILENOTFOUND;
    if (!NameFits(path.size()))
        return RES_FILENOTFOUND;

    // Only a plain file is opened: a FIFO or a device there would block
    // the open or the reads for ever.
    struct stat st;
    int cause = 0;
    const int fd = host::openRegularFile(path.c_str(), flags, creationPermission(), &st, &cause);
    if (fd < 0)
        return create == CreateNew && cause == EEXIST ? RES_FILEALREADYEXISTS : RES_FILENOTFOUND;
    return TakeDescriptor(fd, st, path.c_str(), path.size());
}

File::Result File::TakeDescriptor(int fd, const struct stat& st, const char* path, std::size_t length)
{
    descriptor_ = fd;
    if (std::uint64_t(st.st_size) > kMaxOffset)
        return RES_UNKNOWN;
    std::memcpy(name_, path, length + 1);
    length_ = std::uint32_t(st.st_size);
    storedEnd_ = std::uint64_t(st.st_size);
    return RES_OK;
}

File::Result File::TellCompressed(unsigned headerSize)
{
    // The header is read with as much of the file as the buffer holds, so
    // that a plain file, the common case, is read with the same call (a
    // short file, an archive member above all, is never read past its end).
    const std::uint64_t stored = storedEnd_ > dataStart_ ? storedEnd_ - dataStart_ : 0;
    const unsigned want = unsigned(std::min<std::uint64_t>(kBufferSize, stored));
    ssize_t got = 0;
    do
        got = want ? ::pread(descriptor_, buffer_, want, off_t(dataStart_)) : 0;
    while (got < 0 && errno == EINTR);
    if (got < 0)
        return RES_UNKNOWN;
    std::span<const std::uint8_t> bytes(buffer_, std::min<std::size_t>(std::size_t(got), headerSize));
    if (std::size_t(got) < headerSize || !cb::HasMagic(bytes)) {
        if (ReadBits() == ReadCompressed)
            return RES_NOTCOMPRESSED;
        mode_ = (mode_ & ~ReadMask) | ReadStored;
        buffered_ = std::min(std::uint32_t(got), length_);
        return RES_OK;
    }
    mode_ = (mode_ & ~ReadMask) | ReadCompressed;
    if (WriteBits() != 0)
        return RES_CANTWRITECOMPRESSED;
    if (headerSize == cb::HeaderSize)
        length_ = *cb::ReadHeaderLength(bytes);
    dataStart_ += headerSize;
    nextBlockRaw_ = dataStart_;
    nextBlockPlain_ = 0;
    return RES_OK;
}

// ---------------------------------------------------------------- closing

File::Result File::Close()
{
    if (!IsOpen())
        return RES_OK;
    // A file a layer opened is the layer's to close.
    if (layer_)
        return layer_->CloseFile(*this);
    return CloseOnDisk();
}

File::Result File::CloseOnDisk()
{
    Result result = RES_OK;
    try {
        Flush();
        if (flags_ & WriteFailed)
            result = RES_UNKNOWN; // what was written is not what the caller wrote
        else if (WriteBits() == WriteCompressed && !RewriteCompressed())
            result = RES_UNKNOWN;
    } catch (...) {
        // Whatever went wrong, the descriptor is released below.
        result = RES_UNKNOWN;
    }
    if (!(flags_ & SharedDescriptor) && ::close(descriptor_) != 0 && result.Succeeded())
        result = RES_UNKNOWN;
    descriptor_ = -1;
    layer_ = nullptr;
    substitution_ = nullptr;
    cursor_ = buffered_ = dirtyFrom_ = dirtyTo_ = 0;
    return result;
}

bool File::RewriteCompressed()
{
    const std::uint32_t plainLength = length_;
    std::unique_ptr<std::uint8_t[]> plain(new std::uint8_t[kBufferSize]);
    return host::replaceFileAtomicallyWith(name_, [&](int out) {
        std::uint8_t header[cb::HeaderSize];
        cb::WriteHeader(header, plainLength);
        if (!host::writeAllBytes(out, {reinterpret_cast<const char*>(header), sizeof header}))
            return false;
        for (std::uint32_t offset = 0; offset < plainLength;) {
            std::uint32_t want = std::min<std::uint32_t>(kBufferSize, plainLength - offset);
            std::uint32_t got = 0;
            try {
                RawRead(offset, plain.get(), want, got, "");
            } catch (const FileEx&) {
                return false;
            }
            if (got != want)
                return false;
            const std::uint16_t word = cb::EncodeBlock(buffer_, {plain.get(), want});
            const std::uint8_t wordBytes[2] = {std::uint8_t(word), std::uint8_t(word >> 8)};
            if (!host::writeAllBytes(out, {reinterpret_cast<const char*>(wordBytes), 2})
                || !host::writeAllBytes(out, {reinterpret_cast<const char*>(buffer_), cb::StoredSize(word)}))
                return false;
            offset += want;
        }
        return true;
    });
}

void File::Commit()
{
    if (!IsOpen() || dirtyTo_ <= dirtyFrom_)
        return;
    Flush();
    ::fsync(descriptor_);
}

// ---------------------------------------------------------------- raw transfers

void File::RawRead(std::uint64_t offset, void* out, std::uint32_t count, std::uint32_t& got, const char* failure)
{
    got = 0;
    auto* at = static_cast<std::uint8_t*>(out);
    while (got < count) {
        ssize_t n = ::pread(descriptor_, at + got, count - got, off_t(offset + got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            Fail("%s", failure);
        if (n == 0)
            break;
        got += std::uint32_t(n);
    }
}

void File::RawWrite(std::uint64_t offset, const void* data, std::uint32_t count, const char* failure)
{
    const auto* at = static_cast<const std::uint8_t*>(data);
    std::uint32_t done = 0;
    while (done < count) {
        ssize_t n = ::pwrite(descriptor_, at + done, count - done, off_t(offset + done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            flags_ = std::uint8_t(flags_ | WriteFailed);
            Fail("%s", failure);
        }
        done += std::uint32_t(n);
    }
}

void File::Flush()
{
    if (dirtyTo_ <= dirtyFrom_)
        return;
    RawWrite(std::uint64_t(dataStart_) + bufferBase_ + dirtyFrom_, buffer_ + dirtyFrom_, dirtyTo_ - dirtyFrom_,
             "WriteBuffer(void) Writing failed");
    dirtyFrom_ = dirtyTo_ = 0;
}

void File::DropBuffer()
{
    cursor_ = buffered_ = 0;
    bufferBase_ = position_;
}

// The next block of compressed content, decoded into `out` (room for one
// block); its plain size, 0 at the end of the content.
std::uint32_t File::DecodeNextBlock(std::uint8_t* out)
{
    while (nextBlockPlain_ < length_) {
        std::uint8_t wordBytes[2];
        std::uint32_t got = 0;
        RawRead(nextBlockRaw_, wordBytes, 2, got, "ReadNext() Failed to read block size");
        if (got < 2 || nextBlockRaw_ + 2 > storedEnd_)
            Fail("ReadNext() Failed to read block size");
        const std::uint16_t word = std::uint16_t(wordBytes[0] | wordBytes[1] << 8);
        const std::uint32_t storedSize = std::uint32_t(cb::StoredSize(word));
        // Writers store a block that packing does not shrink, so no block
        // is ever longer than the plain block it stands for.
        if (storedSize > kBufferSize)
            Fail("ReadNext() Damaged compressed block: %s",
                 cb::Describe(cb::IsStored(word) ? cb::BlockError::StoredTooLong : cb::BlockError::PackedDamaged));
        if (!packed_)
            packed_ = static_cast<std::uint8_t*>(Alloc::NewOrThrow(kBufferSize));
        const char* shortRead = cb::IsStored(word) ? "ReadNext() Failed to read uncompressed block"
                                                   : "ReadNext() Failed to read compressed block";
        // A block never reaches past the stored bytes (into the next member
        // of an archive): what lies beyond is missing, as at a file's end.
        if (nextBlockRaw_ + 2 + storedSize > storedEnd_)
            Fail("%s", shortRead);
        RawRead(nextBlockRaw_ + 2, packed_, storedSize, got, shortRead);
        if (got < storedSize)
            Fail("%s", shortRead);
        const cb::DecodedBlock decoded = cb::DecodeBlock(word, {packed_, storedSize}, out, length_ - nextBlockPlain_);
        if (!decoded)
            Fail("ReadNext() Damaged compressed block: %s", cb::Describe(decoded.error));
        nextBlockRaw_ += 2 + storedSize;
        nextBlockPlain_ += std::uint32_t(decoded.plainSize);
        if (decoded.plainSize > 0)
            return std::uint32_t(decoded.plainSize);
    }
    return 0;
}

// Makes bytes available at the cursor; answers how many, 0 at the end.
unsigned File::FillBuffer()
{
    if (cursor_ < buffered_)
        return buffered_ - cursor_;
    Flush();
    DropBuffer();
    if (position_ >= length_)
        return 0;
    if (CompressedContent()) {
        bufferBase_ = nextBlockPlain_;
        buffered_ = DecodeNextBlock(buffer_);
        cursor_ = position_ - bufferBase_;
        if (cursor_ > buffered_) {
            cursor_ = buffered_ = 0;
            bufferBase_ = position_;
        }
    } else {
        std::uint32_t want = std::min<std::uint32_t>(kBufferSize, length_ - position_);
        RawRead(std::uint64_t(dataStart_) + position_, buffer_, want, buffered_, "ReadNext() Failed to read block");
    }
    return buffered_ - cursor_;
}

unsigned long File::ReadBytes(std::uint8_t* out, unsigned long total)
{
    unsigned long moved = 0;
    while (moved < total) {
        const unsigned long wanted = total - moved;
        // Compressed content goes straight to the caller only from the
        // start of a block.
        if (cursor_ < buffered_ || wanted < kBufferSize || (CompressedContent() && position_ != nextBlockPlain_)) {
            unsigned have = FillBuffer();
            if (have == 0)
                break;
            unsigned take = unsigned(std::min<unsigned long>(have, wanted));
            std::memcpy(out + moved, buffer_ + cursor_, take);
            cursor_ += take;
            position_ += take;
            moved += take;
            continue;
        }
        // A block or more wanted and nothing buffered: straight into the
        // caller's memory.
        Flush();
        DropBuffer();
        if (position_ >= length_)
            break;
        std::uint32_t got = 0;
        if (CompressedContent()) {
            got = DecodeNextBlock(out + moved);
        } else {
            std::uint32_t want = std::uint32_t(std::min<unsigned long>(wanted, length_ - position_));
            RawRead(std::uint64_t(dataStart_) + position_, out + moved, want, got, "ReadNext() Failed to read block");
        }
        if (got == 0)
            break;
        position_ += got;
        bufferBase_ = position_;
        moved += got;
    }
    return moved;
}

unsigned long File::WriteBytes(const std::uint8_t* data, unsigned long total)
{
    unsigned long moved = 0;
    while (moved < total) {
        const unsigned long remaining = total - moved;
        // Held against the room left, so that no sum can wrap past it.
        if (remaining > kMaxOffset - std::min(position_, kMaxOffset)) {
            flags_ = std::uint8_t(flags_ | WriteFailed);
            Fail("WriteBuffer() Write failed");
        }
        if (remaining >= kBufferSize) {
            Flush();
            DropBuffer();
            RawWrite(std::uint64_t(dataStart_) + position_, data + moved, std::uint32_t(remaining), "WriteBuffer() Write failed");
            position_ += std::uint32_t(remaining);
            bufferBase_ = position_;
            moved += remaining;
        } else {
            if (cursor_ == kBufferSize) {
                Flush();
                DropBuffer();
            }
            unsigned take = unsigned(std::min<unsigned long>(kBufferSize - cursor_, remaining));
            std::memcpy(buffer_ + cursor_, data + moved, take);
            if (dirtyTo_ <= dirtyFrom_) {
                dirtyFrom_ = cursor_;
                dirtyTo_ = cursor_ + take;
            } else {
                dirtyFrom_ = std::min(dirtyFrom_, cursor_);
                dirtyTo_ = std::max(dirtyTo_, cursor_ + take);
            }
            cursor_ += take;
            buffered_ = std::max(buffered_, cursor_);
            position_ += take;
            moved += take;
            if (cursor_ == kBufferSize) {
                Flush();
                DropBuffer();
            }
        }
        if (position_ > length_)
            length_ = position_;
    }
    return moved;
}

// ---------------------------------------------------------------- the interface

namespace {

// count x size, or nothing when the product does not fit.
bool product(unsigned long count, unsigned long size, unsigned long& total)
{
    return !__builtin_mul_overflow(count, size, &total);
}

} // namespace

unsigned long File::ReadChecked(void* buffer, unsigned long count, unsigned long size)
{
    if (!IsOpen())
        Fail("Read() File is not open");
    if (ReadBits() == 0)
        Fail("Read() File not open for reading");
    unsigned long total = 0;
    if (!product(count, size, total) || total == 0)
        return 0;
    return ReadBytes(static_cast<std::uint8_t*>(buffer), total) / size;
}

unsigned long File::WriteChecked(const void* data, unsigned long count, unsigned long size)
{
    if (!IsOpen())
        Fail("Write() File not open");
    if (WriteBits() == 0)
        Fail("Write() File not open for writing");
    unsigned long total = 0;
    if (!product(count, size, total) || total == 0)
        return 0;
    return WriteBytes(static_cast<const std::uint8_t*>(data), total) / size;
}

void File::SafeRead(void* buffer, unsigned long count, unsigned long size)
{
    if (Read(buffer, count, size) < count)
        Fail("SafeRead(buffer,%u,%u) failed to read all data", unsigned(count), unsigned(size));
}

void File::SafeWrite(const void* data, unsigned long count, unsigned long size)
{
    if (Write(data, count, size) < count)
        Fail("SafeWrite(buffer,%u,%u) failed to write all data", unsigned(count), unsigned(size));
}

// Moves the position to `target` without the checks of Seek.
void File::MoveTo(std::uint32_t target)
{
    Flush();
    if (!CompressedContent()) {
        if (target >= bufferBase_ && target <= bufferBase_ + buffered_) {
            cursor_ = target - bufferBase_;
            position_ = target;
        } else {
            position_ = target;
            DropBuffer();
        }
        return;
    }
    if (buffered_ > 0 && target >= bufferBase_ && target <= bufferBase_ + buffered_) {
        cursor_ = target - bufferBase_;
        position_ = target;
        return;
    }
    // Walk the block words to the block that holds the target, from the
    // start when it lies before the buffered block.
    if (target < bufferBase_ || target < nextBlockPlain_) {
        nextBlockRaw_ = dataStart_;
        nextBlockPlain_ = 0;
    }
    cursor_ = buffered_ = 0;
    position_ = target;
    bufferBase_ = target;
    while (nextBlockPlain_ < length_ && nextBlockRaw_ + 2 <= storedEnd_) {
        std::uint8_t wordBytes[2];
        std::uint32_t got = 0;
        RawRead(nextBlockRaw_, wordBytes, 2, got, "ReadNext() Failed to read block size");
        if (got < 2)
            break;
        const std::uint16_t word = std::uint16_t(wordBytes[0] | wordBytes[1] << 8);
        const std::uint32_t cover = std::uint32_t(cb::PlainCover(word));
        if (target < nextBlockPlain_ + cover) {
            const std::uint32_t blockPlain = nextBlockPlain_;
            buffered_ = DecodeNextBlock(buffer_);
            bufferBase_ = blockPlain;
            cursor_ = std::min(target - blockPlain, buffered_);
            position_ = bufferBase_ + cursor_;
            if (position_ != target) {
                // The block ended short of its cover: the target lies past
                // the content.
                cursor_ = buffered_ = 0;
                bufferBase_ = position_ = target;
            }
            return;
        }
        nextBlockRaw_ += 2 + cb::StoredSize(word);
        nextBlockPlain_ += cover;
    }
}

unsigned long File::Seek(long offset, FileSeek origin)
{
    if (WriteBits() == WriteCompressed)
        Fail("Seek() Can't seek writing compressed file");
    std::int64_t target;
    switch (origin) {
    case FileSeekStart:
        target = offset;
        break;
    case FileSeekCurrent:
        target = std::int64_t(position_) + offset;
        break;
    case FileSeekEnd:
        target = std::int64_t(length_) - offset;
        break;
    default:
        return kSeekFailed;
    }
    if (target < 0 || target > std::int64_t(kMaxOffset))
        return kSeekFailed;
    if (!IsOpen()) {
        position_ = std::uint32_t(target);
        return position_;
    }
    MoveTo(std::uint32_t(target));
    return position_;
}

bool File::GetStamp(Time& stamp)
{
    struct stat st;
    if (!IsOpen() || ::fstat(descriptor_, &st) != 0)
        return false;
    stamp = Time::FromSystem(st.st_mtim.tv_sec);
    return true;
}

bool File::SetStamp(Time& stamp)
{
    if (!IsOpen())
        return false;
    // Pending bytes written later would move the stamp again.
    Flush();
    struct timespec times[2];
    times[0].tv_sec = times[1].tv_sec = stamp.Seconds();
    times[0].tv_nsec = times[1].tv_nsec = 0;
    return ::futimens(descriptor_, times) == 0;
}

} // namespace Qor
