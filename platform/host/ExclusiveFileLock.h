// An advisory lock that processes agree on: an exclusive flock() on a lock
// file, held for as long as the object lives. The lock file is created when
// missing and left in place; it carries no data. Or, where no file may be
// left behind, the flock() is taken on an existing folder itself, which
// nobody replaces, so every process locks the same folder. Only code that
// takes the same lock is kept out, so every writer of the guarded files
// must take it.
#pragma once

#include <string>

namespace host {

class ExclusiveFileLock {
public:
    // Blocks until the lock on `lockPath` is held; held() tells whether it
    // could be taken (it cannot when the lock file cannot be created).
    enum class On { File, ExistingFolder };
    explicit ExclusiveFileLock(const std::string& lockPath, On on = On::File);
    ~ExclusiveFileLock();
    ExclusiveFileLock(const ExclusiveFileLock&) = delete;
    ExclusiveFileLock& operator=(const ExclusiveFileLock&) = delete;

    bool held() const { return fd_ >= 0; }

private:
    int fd_ = -1;
};

} // namespace host
