// An advisory lock (flock) of the calling process on the file a descriptor
// is open on, taken through a descriptor of that file opened for the lock
// alone and closed with it. Such a lock belongs to the open file, not to a
// descriptor or a process: a child forked after an open shares the open file
// and every lock taken through it, keeps parent and child from keeping each
// other out, and holds a lock its parent took for as long as it lives, the
// parent killed or not. An open file of the lock's own is shared with no
// process forked before the lock was taken. The library itself never forks,
// but a process forked by its host while the lock is held (by another
// thread) gets a copy of its descriptor, and the lock lasts until that copy
// closes too: at the child's exec (the descriptor is close-on-exec) or exit.
// Where no process forks while the lock is held, the lock goes with the
// process that took it, at the latest.
#pragma once

namespace Qor {

class OwnLock {
public:
    // Takes the lock `how` (LOCK_SH or LOCK_EX, with LOCK_NB not to wait)
    // on the file `fd` is open on, waiting through signals.
    OwnLock(int fd, int how);
    // Lets go of the lock and closes its descriptor.
    ~OwnLock();
    OwnLock(const OwnLock&) = delete;
    OwnLock& operator=(const OwnLock&) = delete;

    // False when the file could not be opened again or the lock not taken.
    bool Held() const { return held_; }

private:
    int fd_ = -1;
    bool held_ = false;
};

} // namespace Qor
