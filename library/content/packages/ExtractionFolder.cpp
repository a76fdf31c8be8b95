// Extraction's folders, walked by descriptor with *at() calls; see
// ExtractionFolder.h for the rules on links and case.
#include "content/packages/ExtractionFolder.h"

#include "host/AtomicFile.h"
#include "host/Paths.h"
#include "host/Text.h"

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace dapplex {

bool IsExtractionName(std::string_view name)
{
    const host::FileNameFault fault = host::fileNameFault(name);
    return (fault == host::FileNameFault::None || fault == host::FileNameFault::DoubleDot) && name != ".";
}

namespace {

int openFolderAt(int at, const char* path, int extraFlags)
{
    return ::openat(at, path, O_RDONLY | O_DIRECTORY | O_CLOEXEC | extraFlags);
}

ExtractionFolder::Outcome outcomeOfEntry(int at, const std::string& name, bool& exists)
{
    struct stat st;
    exists = ::fstatat(at, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
    if (!exists)
        return errno == ENOENT ? ExtractionFolder::Outcome::Done : ExtractionFolder::Outcome::Failed;
    if (S_ISLNK(st.st_mode))
        return ExtractionFolder::Outcome::Refused;
    return S_ISDIR(st.st_mode) ? ExtractionFolder::Outcome::Done : ExtractionFolder::Outcome::Failed;
}

} // namespace

ExtractionFolder::ExtractionFolder(int fd, bool made) : fd_(fd), listed_(made), whole_(made), swept_(made) {}

ExtractionFolder::ExtractionFolder(ExtractionFolder&& other) noexcept
    : fd_(other.fd_), device_(other.device_), inode_(other.inode_), identified_(other.identified_),
      listed_(other.listed_), whole_(other.whole_), swept_(other.swept_), unflushed_(other.unflushed_), names_(std::move(other.names_)),
      byFolded_(std::move(other.byFolded_)), claimed_(std::move(other.claimed_))
{
    other.fd_ = -1;
}

ExtractionFolder::~ExtractionFolder()
{
    if (fd_ >= 0) {
        flush();
        ::close(fd_);
    }
}

void ExtractionFolder::flush()
{
    if (unflushed_)
        host::flushFolder(fd_);
    unflushed_ = false;
}

ExtractionFolder ExtractionFolder::OpenTop(const std::string& path)
{
    bool made = false;
    std::string onDisk;
    if (!host::createFolders(host::normalizeSeparators(path), &made, &onDisk))
        return openAt(path, false);
    // The folder as the making of it found it on disk: no second walk.
    return ExtractionFolder(openFolderAt(AT_FDCWD, onDisk.c_str(), 0), made);
}

ExtractionFolder ExtractionFolder::OpenExisting(const std::string& path)
{
    return openAt(path, false);
}

ExtractionFolder ExtractionFolder::openAt(const std::string& path, bool made)
{
    const std::optional<std::string> onDisk = host::resolvePath(host::normalizeSeparators(path.empty() ? "." : path));
    return ExtractionFolder(onDisk ? openFolderAt(AT_FDCWD, onDisk->c_str(), 0) : -1, made);
}

void ExtractionFolder::remember(const std::string& spelling)
{
    names_.insert(spelling);
    auto [at, added] = byFolded_.emplace(host::asciiLowered(spelling), spelling);
    if (!added && spelling < at->second)
        at->second = spelling;
}

bool ExtractionFolder::knownAbsent(const std::string& spelling) const
{
    return whole_ && !names_.count(spelling);
}

std::string ExtractionFolder::spellingOf(std::string_view name)
{
    if (!listed_) {
        listed_ = true;
        const int listing = openFolderAt(fd_, ".", 0);
        if (DIR* dir = listing >= 0 ? ::fdopendir(listing) : nullptr) {
            errno = 0;
            while (const dirent* entry = ::readdir(dir)) {
                const std::string_view entryName(entry->d_name);
                if (entryName != "." && entryName != "..")
                    remember(std::string(entryName));
            }
            whole_ = errno == 0;
            ::closedir(dir);
        } else if (listing >= 0) {
            ::close(listing);
        }
    }
    std::string given(name);
    if (names_.count(given))
        return given;
    // A variant that an earlier entry of this extraction wrote is that
    // entry's: taken, it would be replaced by this one. The same name given
    // again (each asset into the caller's one folder) is that entry.
    const auto variant = byFolded_.find(host::asciiLowered(name));
    if (variant == byFolded_.end())
        return given;
    const auto claim = claimed_.find(variant->second);
    return claim == claimed_.end() || claim->second == given ? variant->second : given;
}

ExtractionFolder::Outcome ExtractionFolder::WithChild(std::string_view name,
                                                      const std::function<void(ExtractionFolder&)>& body)
{
    if (fd_ < 0 || !IsExtractionName(name))
        return Outcome::Failed;
    const std::string spelling = spellingOf(name);
    // A name the listing did not hold is made at once; only a name that
    // stands there (or turns up meanwhile) is looked at.
    bool exists = false;
    Outcome entry = Outcome::Done;
    if (!knownAbsent(spelling) && (entry = outcomeOfEntry(fd_, spelling, exists)) != Outcome::Done)
        return entry;
    bool made = false;
    if (!exists) {
        made = ::mkdirat(fd_, spelling.c_str(), 0777) == 0;
        if (!made && errno != EEXIST)
            return Outcome::Failed;
        if (!made && (entry = outcomeOfEntry(fd_, spelling, exists)) != Outcome::Done)
            return entry; // someone else put something there meanwhile
        remember(spelling);
    }
    const int childFd = openFolderAt(fd_, spelling.c_str(), O_NOFOLLOW);
    if (childFd < 0)
        return errno == ELOOP ? Outcome::Refused : Outcome::Failed;
    claimed_.emplace(spelling, std::string(name));
    ExtractionFolder child(childFd, made);

    // The way back is checked against who this folder is.
    struct stat self;
    if (!identified_ && ::fstat(fd_, &self) == 0) {
        device_ = self.st_dev;
        inode_ = self.st_ino;
        identified_ = true;
    }
    flush();
    ::close(fd_);
    fd_ = -1;
    body(child);
    if (child.fd_ >= 0) {
        const int back = openFolderAt(child.fd_, "..", 0);
        struct stat st;
        if (back >= 0 && identified_ && ::fstat(back, &st) == 0 && st.st_dev == device_ && st.st_ino == inode_)
            fd_ = back;
        else if (back >= 0)
            ::close(back);
    }
    return Outcome::Done;
}

ExtractionFolder::Outcome ExtractionFolder::WriteFile(std::string_view name, const std::function<bool(int fd)>& writer)
{
    if (fd_ < 0 || !IsExtractionName(name))
        return Outcome::Failed;
    const std::string spelling = spellingOf(name);
    if (!swept_) {
        host::removeStaleTemporariesInFolder(fd_);
        swept_ = true;
    }
    host::InFolderReplacement known;
    known.stale = host::StaleTemporaries::RemovedAlready;
    known.knownAbsent = knownAbsent(spelling);
    known.folderFlushedByCaller = true;
    if (host::replaceFileInFolderWith(fd_, spelling, writer, known)) {
        unflushed_ = true;
        remember(spelling);
        claimed_.emplace(spelling, std::string(name));
        return Outcome::Done;
    }
    // The replacement writes through no link, and calls no writer for one;
    // only a failure asks whether a link stood there, to tell a refusal.
    struct stat st;
    if (::fstatat(fd_, spelling.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode))
        return Outcome::Refused;
    return Outcome::Failed;
}

ExtractionFolder::Outcome ExtractionFolder::WriteFile(std::string_view name, std::string_view bytes)
{
    return WriteFile(name, [bytes](int fd) { return host::writeAllBytes(fd, bytes); });
}

} // namespace dapplex
