// Renames through rename(2), exchanges through renameat2(2) with
// RENAME_EXCHANGE, called by its system-call number so that a C library
// without the wrapper still builds. Kernels before 3.15 lack the call
// (ENOSYS) and some file systems the flag (EINVAL, ENOTSUP): those read as
// Unsupported.
#include "host/PathRename.h"

#include "host/Cause.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace host {

namespace {

constexpr unsigned kRenameExchange = 1u << 1; // RENAME_EXCHANGE

} // namespace

bool renamePath(const std::string& from, const std::string& to, int* cause)
{
    return withCause(cause, [&] { return ::rename(from.c_str(), to.c_str()) == 0; });
}

FaultPoint& pathExchangeFault()
{
    static FaultPoint point;
    return point;
}

PathExchange exchangePaths(const std::string& a, const std::string& b, int* cause)
{
    PathExchange outcome = PathExchange::Exchanged;
    withCause(cause, [&] {
        if (!pathExchangeFault().fails()) {
#ifdef SYS_renameat2
            if (::syscall(SYS_renameat2, AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), kRenameExchange) == 0)
                return true;
#else
            errno = ENOSYS;
#endif
        }
        outcome = errno == EINVAL || errno == ENOSYS || errno == ENOTSUP ? PathExchange::Unsupported
                                                                         : PathExchange::Failed;
        return false;
    });
    return outcome;
}

} // namespace host
