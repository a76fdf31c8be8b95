// The archive layer: opening or creating the archive, the lazy walk over its
// chunks into the member cache, lookups for opens and searches, and the
// append of a member written through a temporary file.
//
// All transfers on the archive's descriptor are positioned (pread/pwrite),
// so member files sharing it never disturb one another or a running append.
// An append makes two passes over the temporary: the first learns the CRC
// and the stored size (packing each block and throwing the result away), so
// that the chunk head can be written with its final length before a byte of
// the member; the second writes the chunk. A short read of the temporary, a
// failed write, or a second pass that disagrees with the first cuts the
// archive back to where it was and fails the close; so does a member whose
// own writes failed, which is never appended.
//
// Other processes may hold the same archive: an append holds an exclusive
// advisory lock (flock) on the archive file from the moment it looks at the
// end until its chunk is complete, and the cut of a torn tail holds it too.
// Every lock is taken through a descriptor opened for it alone (OwnLock):
// a process forked from the layer's opener shares the layer's descriptor and
// the locks of its open file, and would hold a lock taken through that for
// as long as it lives, its taker killed or not; it is kept out as any other.
// A layer that cannot take a lock it needs (no descriptor left, say) changes
// nothing: its writable open cuts no tail and starts no empty file.
// Under that lock nobody else is appending, so a chunk reaching past the end
// is an append whose writer died: the append cuts it off (when it is one,
// and refuses to append behind anything else) before its own chunk goes on,
// so that no chunk ever lies inside the length another chunk claims. Only
// the chunks behind the last whole one known are walked for that.
//
// A new archive appears at its path whole: its start is written to a
// temporary beside it, which is then linked to the archive's name, so that
// of several processes that create one archive at once one makes it and the
// others open what it made. Where an empty file stands at the path instead
// (what a creator leaves that died between making the file and writing its
// start, or one on a file system without links), a writable layer writes
// the start under the exclusive advisory lock, and a file shorter than the
// start is looked at again under the lock before it counts as no archive.
//
// A walk needs no lock: a chunk is taken only when it ends inside the file
// as the file stood both before and after its bytes were read, and an
// append's bytes reach the file in order. The size before keeps out a torn
// chunk whose claim is covered by later appends once it is cut; the size
// after keeps out a chunk written behind such a cut that is not yet whole.
// The walk reads the file a block at a time, so an archive of many small
// chunks opens at one read per block.
#include "Qor/Tarvik/files/FileSubArchive.h"

#include "Qor/Tarvik/base/OwnLock.h"
#include "Qor/Tarvik/diagnostics/Exception.h"
#include "Qor/Tarvik/diagnostics/Log.h"
#include "Qor/Tarvik/files/FileFind.h"
#include "Qor/Tarvik/packing/CompressedBlocks.h"
#include "Qor/Tarvik/packing/Crc.h"
#include "Qor/Tarvik/threads/SingleLock.h"
#include "Qor/Tarvik/threads/Thread.h"
#include "host/AtomicFile.h"
#include "host/Paths.h"
#include "host/RegularFile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Qor {

namespace cb = CompressedBlocks;

namespace {

constexpr std::uint8_t ArchMagic[4] = {'A', 'R', 'C', 'H'};
constexpr std::uint8_t InfoId[4] = {'I', 'N', 'F', 'O'};
constexpr std::uint8_t MemberId[4] = {'F', 'I', 'L', ' '};
constexpr std::uint64_t MaxArchiveSize = 0xFFFFFFFEu; // member offsets are 32-bit in a file
constexpr std::uint16_t FolderAttributes = File::Entry::AttrFolder | File::Entry::AttrReadOnly;

// The bytes a walk reads at a time.
constexpr std::size_t WindowSize = 64 * 1024;

std::uint32_t le32(const std::uint8_t* p)
{
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}

void putLe32(std::uint8_t* p, std::uint32_t v)
{
    p[0] = std::uint8_t(v);
    p[1] = std::uint8_t(v >> 8);
    p[2] = std::uint8_t(v >> 16);
    p[3] = std::uint8_t(v >> 24);
}

// Reads up to `count` bytes at `offset`; the bytes read, short only at the
// end of the file; -1 on an error.
long long readAt(int fd, void* out, std::size_t count, std::uint64_t offset)
{
    std::size_t got = 0;
    while (got < count) {
        ssize_t n = ::pread(fd, static_cast<char*>(out) + got, count - got, off_t(offset + got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return -1;
        if (n == 0)
            break;
        got += std::size_t(n);
    }
    return (long long)got;
}

bool writeAt(int fd, const void* data, std::size_t count, std::uint64_t offset)
{
    std::size_t done = 0;
    while (done < count) {
        ssize_t n = ::pwrite(fd, static_cast<const char*>(data) + done, count - done, off_t(offset + done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += std::size_t(n);
    }
    return true;
}

std::uint64_t sizeOf(int fd)
{
    struct stat st;
    return ::fstat(fd, &st) == 0 ? std::uint64_t(st.st_size) : 0;
}

bool asksToChange(int flags) { return (flags & O_ACCMODE) != O_RDONLY || (flags & (O_CREAT | O_TRUNC)) != 0; }

const char* skipSeparator(const char* name) { return name && (*name == '/' || *name == '\\') ? name + 1 : name; }

// The archive channel, set to the warning level, when the log writes a
// warning there now; nullptr when it would not (a channel at a lower level,
// no output, or logging switched off).
LogClient* warnings()
{
    LogClient* log = Log::GetClient("Archive");
    if (!log || !log->Accepts(LogClient::LevelWarn))
        return nullptr;
    log->messageLevel = LogClient::LevelWarn;
    return log;
}

} // namespace

FileSubArchive::FileSubArchive(const char* path, bool readOnly) : readOnly_(readOnly), lock_("archive")
{
    const std::size_t length = path ? std::strlen(path) : 0;
    if (length > 0 && length < sizeof path_)
        std::memcpy(path_, path, length + 1);
    // Another process may make the archive between the look for it and the
    // create: the create then finds the name taken, and the archive is
    // opened as it stands. (Taking a name found taken for a failure to
    // create would throw, and a layer that opened the file before its
    // header was out would stay closed.) A file at the path that is no
    // archive leaves the layer closed.
    // A writable layer that can make no archive throws, whether the create
    // fails or an empty file at the path cannot be given its header (its
    // write fails, or the lock to write it under cannot be taken).
    Look look = path_[0] ? openExisting() : Look::Nothing;
    for (int attempt = 0; look != Look::Found && !readOnly_; ++attempt) {
        if (look == Look::CannotStart || attempt == CreateTries || !create())
            throw FileEx(__FILE__, __LINE__, "Substitute() Open new archive failed");
        look = openExisting();
    }
    // The members stay readable where nothing may be appended: the layer
    // is left open and becomes read-only (closing it would hide every sound
    // member). That is so behind damage, and where the lock cannot be taken
    // (the file cannot be opened again for it): a tail then cannot be told
    // from another process's append in progress, and is left alone.
    const char* unappendable = nullptr;
    if (descriptor_ >= 0 && !readOnly_) {
        OwnLock exclusive(descriptor_, LOCK_EX);
        if (!exclusive.Held())
            unappendable = "cannot be locked";
        else if (!cutTornTail())
            unappendable = "damaged where members would be appended";
    }
    if (unappendable) {
        if (LogClient* log = warnings())
            log->OutputString("Archive %s: %s; not opened for writing", path_, unappendable);
        readOnly_ = true;
    }
}

FileSubArchive::~FileSubArchive()
{
    if (descriptor_ >= 0)
        ::close(descriptor_);
    for (auto& [file, pending] : pending_)
        ::unlink(pending.temporary.c_str());
}

FileSubArchive::Look FileSubArchive::openExisting()
{
    std::optional<std::string> found = host::resolvePath(host::normalizeSeparators(path_));
    if (!found)
        return Look::Nothing;
    // Only a plain file: a FIFO there would block the open for ever.
    struct stat st;
    int cause = 0;
    const int fd = host::openRegularFile(found->c_str(), (readOnly_ ? O_RDONLY : O_RDWR) | O_CLOEXEC, 0, &st, &cause);
    if (fd < 0)
        return cause == ENOENT ? Look::Nothing : Look::Found;
    descriptor_ = fd;
    bool info = readInformation(std::uint64_t(st.st_size));
    bool fresh = false;
    if (!info && std::uint64_t(st.st_size) < StartSize) {
        // Shorter than the start of a new archive: an empty file that is
        // being made an archive by another holder of the archive file's
        // lock, or one that a creator killed before its header was out
        // left behind. Under the lock the file is looked at again, and a
        // writable layer takes an empty file as a new archive. (Read as it
        // stands, such a file is no archive, and nobody could ever append
        // to it.) Without the lock an empty file is not started, as another
        // holder may be starting it: the writable layer cannot make it an
        // archive. A read-only layer reads it as it stands.
        OwnLock hold(fd, readOnly_ ? LOCK_SH : LOCK_EX);
        const std::uint64_t size = sizeOf(fd);
        fresh = size == 0 && !readOnly_;
        info = fresh ? hold.Held() && startArchive(fd) : readInformation(size);
    }
    if (!info) {
        ::close(fd);
        descriptor_ = -1;
        version_ = 0;
        return fresh ? Look::CannotStart : Look::Found;
    }
    diskPath_ = *found;
    return Look::Found;
}

bool FileSubArchive::readInformation(std::uint64_t size)
{
    const std::uint8_t* magic = windowAt(0, 4);
    const bool archive = magic && std::memcmp(magic, ArchMagic, 4) == 0;
    // The information record is the first "INFO" chunk.
    bool info = false;
    for (std::uint64_t at = FirstChunk; archive && at + HeadSize <= size;) {
        const std::uint8_t* head = windowAt(at, HeadSize);
        if (!head)
            break;
        const std::uint32_t length = le32(head + 4);
        if (std::memcmp(head, InfoId, 4) == 0) {
            const std::size_t want = std::min<std::size_t>(InfoSize, length);
            const std::uint8_t* record = want >= 8 ? windowAt(at + HeadSize, want) : nullptr;
            info = record && le32(record) == InfoMagic
                   && (le32(record + 4) == std::uint32_t(VersionShortHeader)
                       || le32(record + 4) == std::uint32_t(VersionCurrent));
            if (info) {
                version_ = le32(record + 4);
                infoEnd_ = at + HeadSize + length;
            }
            break;
        }
        at += std::uint64_t(HeadSize) + length;
    }
    dropWindow();
    return info;
}

bool FileSubArchive::startArchive(int fd)
{
    std::uint8_t start[StartSize] = {};
    std::memcpy(start, ArchMagic, 4);
    std::memcpy(start + 4, InfoId, 4);
    putLe32(start + 8, InfoSize);
    putLe32(start + 12, InfoMagic);
    putLe32(start + 16, std::uint32_t(VersionCurrent));
    if (!writeAt(fd, start, sizeof start, 0)) {
        // Part of a header would make the file no archive for good.
        (void)!::ftruncate(fd, 0);
        return false;
    }
    version_ = std::uint32_t(VersionCurrent);
    infoEnd_ = StartSize;
    return true;
}

bool FileSubArchive::create()
{
    const std::string disk = path_[0] ? host::resolveForCreate(host::normalizeSeparators(path_)) : std::string();
    if (disk.empty() || disk.size() >= File::kNameSize)
        return false;
    // The start of the archive is written to a temporary beside it, which
    // is then linked to the archive's name: the archive appears whole or
    // not at all, so that no process ever finds it without its header, and
    // a name that another process took meanwhile is left to it.
    std::string temporary;
    const int fd = host::createTemporaryBeside(disk, temporary);
    if (fd < 0)
        return false;
    // A header that the flush cannot put on the disk (a full disk, a network
    // file system) is never published under the archive's name.
    const bool started = startArchive(fd) && ::fsync(fd) == 0;
    const int linked = started ? ::link(temporary.c_str(), disk.c_str()) : -1;
    const int linkError = errno;
    // Removed while still open, and so locked: no other writer takes it for
    // a leftover before.
    ::unlink(temporary.c_str());
    ::close(fd);
    version_ = 0;
    if (linked == 0 || (started && linkError == EEXIST))
        return true;
    if (!started)
        return false;
    // A file system without links (which answers EPERM, EOPNOTSUPP, ENOSYS,
    // EMLINK or EACCES, as it pleases): the archive's name is made for an
    // empty file, which the open takes as a new archive under the archive
    // file's lock.
    int made = -1;
    do
        made = ::open(disk.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    while (made < 0 && errno == EINTR);
    if (made < 0)
        return errno == EEXIST;
    ::close(made);
    return true;
}

bool FileSubArchive::cutTornTail()
{
    const std::uint64_t size = sizeOf(descriptor_);
    if (infoEnd_ > size)
        return false;
    // Only a torn tail is ever cut, so whole chunks stay whole: the walk
    // goes on from the last whole chunk known, unless the file has been cut
    // below it from outside since.
    std::uint64_t at = wholeEnd_ <= size ? wholeEnd_ : FirstChunk;
    dropWindow();
    while (at < size) {
        const std::uint8_t* head = windowAt(at, HeadSize);
        const std::uint64_t end = head ? at + HeadSize + le32(head + 4) : size + 1;
        if (end > size)
            break;
        at = end;
    }
    const bool torn = at < size && isTornAppend(at, size);
    dropWindow();
    if (at < size) {
        // The walk passes the information record whole (it ends inside the
        // file), so only bytes after it can go; and only an append leaves a
        // member chunk reaching past the end. Anything else is damage that
        // cutting would only make worse.
        if (at < infoEnd_ || !torn)
            return false;
        report(at, "an append that did not finish is cut off");
        if (::ftruncate(descriptor_, off_t(at)) != 0) {
            report(at, "the unfinished append could not be cut off");
            return false;
        }
    }
    wholeEnd_ = at;
    return true;
}

bool FileSubArchive::isTornAppend(std::uint64_t at, std::uint64_t size)
{
    if (size - at < HeadSize)
        return true; // part of a chunk head
    const std::uint8_t* head = windowAt(at, HeadSize);
    if (!head || std::memcmp(head, MemberId, 4) != 0)
        return false;
    if (size - at - HeadSize < EntrySize)
        return true; // killed before its entry was out
    const std::uint8_t* bytes = windowAt(at + HeadSize, EntrySize);
    if (!bytes)
        return false;
    File::Entry entry;
    std::memcpy(&entry, bytes, EntrySize);
    return claimsItsEntry(le32(head + 4), entry);
}

bool FileSubArchive::claimsItsEntry(std::uint32_t length, const File::Entry& entry)
{
    return length == std::uint64_t(EntrySize) + entry.storedSize;
}

void FileSubArchive::report(std::uint64_t offset, const char* why)
{
    if (offset < reportedUpTo_)
        return;
    reportedUpTo_ = offset + 1;
    ++skipped_;
    if (LogClient* log = warnings())
        log->OutputString("Archive %s: chunk at %llu skipped: %s", path_, (unsigned long long)offset, why);
}

const std::uint8_t* FileSubArchive::windowAt(std::uint64_t offset, std::size_t count)
{
    if (windowHolds(offset, count))
        return window_.data() + (offset - windowBase_);
    window_.resize(WindowSize);
    const long long got = readAt(descriptor_, window_.data(), window_.size(), offset);
    windowBase_ = offset;
    windowHeld_ = got < 0 ? 0 : std::size_t(got);
    sizeAfterRead_ = sizeOf(descriptor_);
    return count <= windowHeld_ ? window_.data() : nullptr;
}

bool FileSubArchive::windowHolds(std::uint64_t offset, std::size_t count) const
{
    return offset >= windowBase_ && offset + count <= windowBase_ + windowHeld_;
}

void FileSubArchive::dropWindow() { windowHeld_ = 0; }

FileSubArchive::Chunk FileSubArchive::readChunk(std::uint64_t size)
{
    const std::uint8_t* head = windowAt(scanned_, HeadSize);
    if (!head)
        return Chunk::End;
    const std::uint32_t length = le32(head + 4);
    const std::uint64_t end = scanned_ + HeadSize + length;
    if (end > std::min(size, sizeAfterRead_) || end > MaxArchiveSize) {
        // A torn append, or a length no chunk can have: nothing after it
        // can be found.
        report(scanned_, "the chunk reaches past the end of the archive");
        return Chunk::End;
    }
    const std::uint64_t at = scanned_;
    const bool isMember = std::memcmp(head, MemberId, 4) == 0;
    scanned_ = end;
    if (!isMember)
        return Chunk::Skipped;
    if (length < EntrySize) {
        report(at, "the chunk is shorter than a member entry");
        return Chunk::Skipped;
    }
    Member member{at + HeadSize + EntrySize, length - EntrySize, File::Entry()};
    const std::uint8_t* entry = windowAt(at + HeadSize, EntrySize);
    if (!entry) {
        scanned_ = at;
        return Chunk::End;
    }
    std::memcpy(&member.entry, entry, EntrySize);
    if (!claimsItsEntry(length, member.entry)) {
        // Either the length or the entry is wrong: the member would read
        // into the chunks behind it, or stop short of its own end.
        report(at, "the chunk length is not the one its entry gives");
        return Chunk::Skipped;
    }
    if (!std::memchr(member.entry.name, 0, sizeof member.entry.name)) {
        report(at, "the member name does not end inside its entry");
        return Chunk::Skipped;
    }
    if (!member.entry.IsCompressed() && member.entry.size > member.storedSize) {
        report(at, "the plain size is above the stored size");
        return Chunk::Skipped;
    }
    cache_.push_back(member);
    return Chunk::Member;
}

bool FileSubArchive::readMore()
{
    // Bytes read by an earlier walk past its last whole chunk may have
    // changed since (a torn tail cut and written anew).
    dropWindow();
    const std::uint64_t size = sizeOf(descriptor_);
    const std::size_t before = cache_.size();
    for (;;) {
        if (readChunk(size) == Chunk::End) {
            dropWindow();
            return cache_.size() > before;
        }
        // On to the end of the block in hand: the next walk reads afresh.
        if (cache_.size() > before && !windowHolds(scanned_, HeadSize + EntrySize))
            return true;
    }
}

const FileSubArchive::Member* FileSubArchive::findMatch(std::size_t& from, const char* pattern, File::Entry& entry)
{
    if (descriptor_ < 0 || !pattern)
        return nullptr;
    for (;;) {
        if (from >= cache_.size() && !readMore())
            return nullptr;
        const Member& member = cache_[from++];
        const char* matched = nullptr;
        if (File::Path::IsMatch(member.entry.name, pattern, &matched)) {
            entry = member.entry;
            return &member;
        }
        // The pattern reached a separator inside the name: the folder there.
        if (matched && matched > member.entry.name) {
            entry = member.entry;
            entry.name[matched - member.entry.name] = 0;
            entry.attributes = std::uint16_t(entry.attributes | FolderAttributes);
            return &member;
        }
    }
}

const FileSubArchive::Member* FileSubArchive::findFirst(const char* name, File::Entry& entry, Answer answer)
{
    name = skipSeparator(name);
    if (!name || std::strlen(name) >= File::kNameSize)
        return nullptr;
    std::size_t from = 0;
    const Member* member = findMatch(from, name, entry);
    // A folder answers with a member below it under the folder's shorter name.
    while (member && answer == Answer::WholeMember && std::strcmp(entry.name, member->entry.name) != 0)
        member = findMatch(from, name, entry);
    return member;
}

int FileSubArchive::TakeCursor()
{
    SingleLock hold(&lock_, true);
    for (std::size_t i = 0; i < cursors_.size(); ++i)
        if (cursors_[i] < 0) {
            cursors_[i] = 0;
            return int(i);
        }
    cursors_.push_back(0);
    return int(cursors_.size() - 1);
}

void FileSubArchive::ReleaseCursor(int cursor)
{
    SingleLock hold(&lock_, true);
    if (cursor >= 0 && std::size_t(cursor) < cursors_.size())
        cursors_[std::size_t(cursor)] = -1;
}

bool FileSubArchive::NextMatch(int cursor, const char* pattern, File::Entry& entry)
{
    SingleLock hold(&lock_, true);
    if (cursor < 0 || std::size_t(cursor) >= cursors_.size() || cursors_[std::size_t(cursor)] < 0 || !pattern)
        return false;
    std::size_t from = std::size_t(cursors_[std::size_t(cursor)]);
    const Member* found = findMatch(from, pattern, entry);
    cursors_[std::size_t(cursor)] = long(from);
    return found != nullptr;
}

bool FileSubArchive::OpenRead(File& file, const char* name, int flags, int)
{
    if (descriptor_ < 0 || asksToChange(flags))
        return false;
    SingleLock hold(&lock_, true);
    File::Entry entry;
    // A folder is found, but it holds no bytes of its own: opening it would
    // hand out the first member below it as if it were the folder, where a
    // folder layer refuses to open a folder. The open takes the first member
    // that the name matches whole.
    const Member* member = findFirst(name, entry, Answer::WholeMember);
    if (!member)
        return false;
    OpenShared(file, descriptor_, entry.name, member->dataOffset, member->storedSize, entry.size);
    return true;
}

bool FileSubArchive::OpenWrite(File& file, const char* name, int, int)
{
    name = skipSeparator(name);
    if (descriptor_ < 0 || readOnly_ || !name || !*name || std::strlen(name) >= File::kNameSize)
        return false;
    // The member's bytes go to a temporary beside the archive first; one
    // left by a writer that was killed goes at the next write.
    std::string temporary;
    const int fd = host::createTemporaryBeside(diskPath_, temporary);
    if (fd < 0)
        return false;
    if (temporary.size() >= File::kNameSize) {
        ::unlink(temporary.c_str());
        ::close(fd);
        return false;
    }
    if (!OpenDescriptor(file, fd, temporary.c_str())) {
        ::unlink(temporary.c_str());
        return false;
    }
    SetFileName(file, name);
    SingleLock hold(&lock_, true);
    Pending& pending = pending_[&file];
    pending.temporary = temporary;
    std::memcpy(pending.name, name, std::strlen(name) + 1);
    return true;
}

File::Result FileSubArchive::CloseFile(File& file)
{
    SingleLock hold(&lock_, true);
    auto at = pending_.find(&file);
    if (at == pending_.end()) {
        hold.Unlock();
        return CloseOnDisk(file); // a member read from the shared descriptor
    }
    const Pending pending = at->second;
    pending_.erase(at);
    hold.Unlock();

    File::Result result = File::RES_OK;
    int temporary = -1;
    std::uint32_t length = 0;
    unsigned writeBits = 0;
    try {
        DetachWritten(file, temporary, length, writeBits);
    } catch (...) {
        result = File::RES_UNKNOWN; // the member's bytes never all reached the temporary
    }
    if (result.Succeeded() && (writeBits == File::WritePlain || writeBits == File::WriteCompressed)) {
        hold.Lock();
        if (!append(pending, temporary, length, writeBits))
            result = File::RES_UNKNOWN;
        hold.Unlock();
    }
    // Removed while still open, and so locked: no other writer takes it
    // for a leftover before.
    ::unlink(pending.temporary.c_str());
    if (temporary >= 0)
        ::close(temporary);
    ReleaseFile();
    return result;
}

bool FileSubArchive::append(const Pending& pending, int temporary, std::uint32_t, unsigned writeBits)
{
    const bool compressed = writeBits == File::WriteCompressed;
    // The member's byte count is what the temporary holds.
    const std::uint64_t plainSize = sizeOf(temporary);
    if (plainSize > MaxArchiveSize)
        return false;
    const std::size_t headerSize = !compressed ? 0
                                   : version_ == std::uint32_t(VersionShortHeader) ? cb::ArchiveHeaderSize
                                                                                   : cb::HeaderSize;
    std::vector<std::uint8_t> plain(cb::BlockSize), packed(cb::BlockSize);

    // Each block of the temporary, read whole: a short read is a failure.
    auto eachBlock = [&](auto&& use) {
        for (std::uint64_t done = 0; done < plainSize;) {
            const std::size_t want = std::size_t(std::min<std::uint64_t>(cb::BlockSize, plainSize - done));
            if (readAt(temporary, plain.data(), want, done) != (long long)want)
                return false;
            done += want;
            if (!use(want, done))
                return false;
        }
        return true;
    };

    // First pass: the CRC and the stored size.
    unsigned long crc = 0;
    std::uint64_t storedSize = headerSize;
    const bool measured = eachBlock([&](std::size_t n, std::uint64_t) {
        crc = Crc::Calc(plain.data(), n, crc);
        storedSize += compressed ? 2 + cb::StoredSize(cb::EncodeBlock(packed.data(), {plain.data(), n})) : n;
        return true;
    });
    if (!measured)
        return false;
    // From the end the chunk goes at until it is complete, no other
    // process appends or cuts. An append of another process that died half
    // way goes first: behind it the new chunk would lie inside its claim.
    OwnLock exclusive(descriptor_, LOCK_EX);
    if (!exclusive.Held())
        return false;
    if (!cutTornTail()) {
        if (LogClient* log = warnings())
            log->OutputString("Archive %s: damaged where members would be appended; %s not appended", path_, pending.name);
        return false;
    }
    const std::uint64_t start = wholeEnd_;
    if (start + HeadSize + EntrySize + storedSize > MaxArchiveSize)
        return false;

    File::Entry entry;
    std::memcpy(entry.name, pending.name, std::strlen(pending.name) + 1);
    entry.storedSize = std::uint32_t(storedSize);
    entry.crc = std::uint32_t(crc);
    entry.attributes = compressed ? File::Entry::AttrCompressed : 0;
    entry.size = std::uint32_t(plainSize);
    std::uint8_t head[HeadSize];
    std::memcpy(head, MemberId, 4);
    putLe32(head + 4, std::uint32_t(EntrySize + storedSize));

    // Second pass: the chunk, head first with its final length.
    std::uint64_t at = start;
    auto put = [&](const void* data, std::size_t n) {
        if (!writeAt(descriptor_, data, n, at))
            return false;
        at += n;
        return true;
    };
    bool written = put(head, HeadSize) && put(&entry, EntrySize);
    if (written && compressed) {
        std::uint8_t header[cb::HeaderSize];
        cb::WriteHeader(header, std::uint32_t(plainSize));
        written = put(header, headerSize);
    }
    written = written && eachBlock([&](std::size_t n, std::uint64_t done) {
        if (!compressed) {
            if (!put(plain.data(), n))
                return false;
            if (File::callback)
                File::callback(std::uint32_t(done), 0);
            return true;
        }
        const std::uint16_t word = cb::EncodeBlock(packed.data(), {plain.data(), n});
        const std::uint8_t wordBytes[2] = {std::uint8_t(word), std::uint8_t(word >> 8)};
        if (!put(wordBytes, 2) || !put(packed.data(), cb::StoredSize(word)))
            return false;
        if (File::callback)
            File::callback(std::uint32_t(done), std::uint32_t(at - start - HeadSize - EntrySize));
        return true;
    });
    // The second pass must have written exactly what the head announced.
    if (!written || at != start + HeadSize + EntrySize + storedSize) {
        if (::ftruncate(descriptor_, off_t(start)) != 0)
            report(start, "a failed append could not be cut off");
        return false;
    }
    wholeEnd_ = at;
    return true;
}

bool FileSubArchive::Exists(PString&, const char* name)
{
    SingleLock hold(&lock_, true);
    File::Entry entry;
    return findFirst(name, entry) != nullptr;
}

bool FileSubArchive::GetStamp(File::Time& stamp, const char* name)
{
    SingleLock hold(&lock_, true);
    File::Entry entry;
    if (!findFirst(name, entry))
        return false;
    stamp = entry.modified;
    return true;
}

void FileSubArchive::AddToFind(File::Find& find) { find.PushArchive(this); }

void FileSubArchive::Lock() { lock_.Lock(SyncObject::Infinite); }

void FileSubArchive::Unlock() { lock_.Unlock(); }

bool FileSubArchive::IsTarget(const char* text) const { return text && std::strcmp(text, path_) == 0; }

} // namespace Qor
