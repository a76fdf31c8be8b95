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
    // Takes the lock on the file `lockPath` only when nobody holds it, never
    // waiting. The file is opened without following a symbolic link and,
    // when it is made, is the user's own (0600). held() tells whether the
    // lock was taken, heldElsewhere() whether another holder kept it out.
    struct NoWait {};
    ExclusiveFileLock(const std::string& lockPath, NoWait);
    ~ExclusiveFileLock();
    ExclusiveFileLock(const ExclusiveFileLock&) = delete;
    ExclusiveFileLock& operator=(const ExclusiveFileLock&) = delete;

    bool held() const { return fd_ >= 0; }
    bool heldElsewhere() const { return heldElsewhere_; }
    // Why the lock is not held (host/Cause.h): the errno of the open or the
    // flock() that failed; 0 while it is held.
    int cause() const { return cause_; }

private:
    int fd_ = -1;
    bool heldElsewhere_ = false;
    int cause_ = 0;
};

} // namespace host
