/*
 * Compares the owner that lstat() reports for a path, with trailing slashes dropped, against the
 * process's effective user id.
 */
#include "host/FileOwner.h"

#include "host/Paths.h"

#include <sys/stat.h>
#include <unistd.h>

namespace host {

bool ownedByCaller(std::string_view path)
{
    struct stat st;
    return ::lstat(withoutTrailingSlashes(path).c_str(), &st) == 0 && st.st_uid == ::geteuid();
}

} // namespace host
