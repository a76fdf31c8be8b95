// Reading outside files a chunk at a time, within their reader's bound.
#include "host/BoundedRead.h"

#include "host/Cause.h"
#include "host/Paths.h"
#include "host/RegularFile.h"

#include <cerrno>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace host {

namespace {

// Each read asks for up to 64 KiB into a buffer on the stack of forEachChunk.
constexpr std::size_t kChunk = 64 * 1024;

} // namespace

namespace {

// Reads `path` a chunk at a time into `consume`, after telling `opened` the
// file's size; a file larger than `mostBytes`, or one that grows past it,
// fails with EFBIG.
bool forEachChunk(std::string_view path, std::uint64_t mostBytes, const std::function<void(off_t)>& opened,
                  const std::function<bool(std::string_view)>& consume)
{
    std::optional<std::string> resolved = resolvePath(path);
    if (!resolved)
        return false;
    struct stat st;
    int fd = openRegularFile(resolved->c_str(), O_RDONLY | O_CLOEXEC, 0, &st);
    if (fd < 0)
        return false;
    // Closes the descriptor on every return below, early failures included.
    struct CloseOnExit {
        int fd;
        ~CloseOnExit() { ::close(fd); }
    } closeFile{fd};
    // Refuses an oversized file before reading any of it; the count in the loop still guards a
    // file that grows after this check.
    if (std::uint64_t(st.st_size) > mostBytes) {
        errno = EFBIG;
        return false;
    }
    // Called once, before any chunk, so a caller can size its buffer.
    opened(st.st_size);
    char buffer[kChunk];
    std::uint64_t taken = 0;
    for (;;) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        // A read cut short by a signal is simply retried.
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0)
            return true;
        taken += std::uint64_t(n);
        // Chunks already consumed stay consumed when a later one crosses the bound; the call then
        // fails with EFBIG.
        if (taken > mostBytes) {
            errno = EFBIG;
            return false;
        }
        // A consumer returning false ends the reading early, and that counts as success.
        if (!consume(std::string_view(buffer, std::size_t(n))))
            return true;
    }
}

bool readWholeFileInto(std::string_view path, std::string& out, std::size_t mostBytes)
{
    out.clear();
    const bool ok = forEachChunk(
        path, mostBytes,
        [&](off_t size) {
            if (size > 0)
                out.reserve(std::size_t(size));
        },
        [&](std::string_view chunk) {
            out.append(chunk);
            return true;
        });
    // Swapping with an empty string frees the reserved memory, which clear() alone would keep.
    if (!ok)
        std::string().swap(out);
    return ok;
}

} // namespace

bool readWholeFile(std::string_view path, std::string& out, std::size_t mostBytes, int* cause)
{
    return withCause(cause, [&] { return readWholeFileInto(path, out, mostBytes); });
}

bool readFileChunks(std::string_view path, const std::function<bool(std::string_view)>& consume, int* cause,
                    std::uint64_t mostBytes)
{
    return withCause(cause, [&] { return forEachChunk(path, mostBytes, [](off_t) {}, consume); });
}

bool readFileHead(std::string_view path, std::string& out, std::size_t mostBytes, int* cause)
{
    out.clear();
    const bool ok = readFileChunks(
        path,
        [&](std::string_view chunk) {
            // The subtraction cannot underflow: reading stops once out reaches mostBytes. With
            // mostBytes 100 and a 64 KiB chunk, out keeps 100 bytes and the file is read no
            // further.
            out.append(chunk.substr(0, mostBytes - out.size()));
            return out.size() < mostBytes;
        },
        cause);
    if (!ok)
        out.clear();
    return ok;
}

} // namespace host
