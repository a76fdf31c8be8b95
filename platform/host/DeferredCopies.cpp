// Copies put off until their targets' later writers are done.
#include "host/DeferredCopies.h"

#include "host/Cause.h"

#include "host/AtomicFile.h"
#include "host/Paths.h"
#include "host/RegularFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>

namespace host {

DeferredCopies::DeferredCopies(std::function<bool(std::string_view fileName)> wanted) : wanted_(std::move(wanted)) {}

bool DeferredCopies::copy(const std::string& source, const std::string& target, int* cause)
{
    return withCause(cause, [&] { return copyNowOrLater(source, target); });
}

bool DeferredCopies::finish(std::string* failedSource, int* cause)
{
    return withCause(cause, [&] { return finishAll(failedSource); });
}

bool DeferredCopies::copyNowOrLater(const std::string& source, const std::string& target)
{
    if (!wanted_ || !wanted_(fileNameOf(target)))
        return copyFileReplacing(source, target);
    // A source that cannot be read, or that is larger than a copy takes,
    // fails now, where the copy would have, before any place is kept.
    const std::optional<std::string> from = resolvePath(source);
    struct stat sourceStatus;
    const int in = from ? openRegularFile(from->c_str(), O_RDONLY | O_CLOEXEC, 0, &sourceStatus) : -1;
    if (in < 0)
        return false;
    ::close(in);
    if (std::uint64_t(sourceStatus.st_size) > kMostCopiedFileBytes) {
        errno = EFBIG;
        return false;
    }
    // The place is kept only in a plain file; the copy itself deals with
    // anything else (a link it writes through, a folder it fails on).
    const std::string place = resolveForCreate(normalizeSeparators(target));
    struct stat st;
    const int fd = openRegularFile(place.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0666, &st);
    if (fd < 0)
        return copyFileReplacing(source, target);
    ::close(fd);
    const auto same = std::find_if(pending_.begin(), pending_.end(), [&st](const Pending& p) {
        return p.device == st.st_dev && p.inode == st.st_ino;
    });
    if (same != pending_.end())
        *same = Pending{source, place, st.st_dev, st.st_ino};
    else
        pending_.push_back(Pending{source, place, st.st_dev, st.st_ino});
    return true;
}

bool DeferredCopies::finishAll(std::string* failedSource)
{
    std::vector<Pending> pending;
    pending.swap(pending_);
    for (const Pending& p : pending) {
        struct stat st;
        if (::lstat(p.target.c_str(), &st) != 0 || st.st_dev != p.device || st.st_ino != p.inode)
            continue;
        if (!copyFileReplacing(p.source, p.target)) {
            if (failedSource)
                *failedSource = p.source;
            return false;
        }
    }
    return true;
}

} // namespace host
