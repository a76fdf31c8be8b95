// A descriptor for the advisory locks (flock) of whichever process uses it.
// Such a lock belongs to the open file, not to a descriptor or a process: a
// child forked after the open shares its parent's open file, and with it
// every lock taken or tested through the descriptor it inherited, so that
// parent and child never keep each other out. An OwnDescriptor stands beside
// a descriptor that its owner opened (and closes), remembers the process
// that opened it, and in any other process answers with a descriptor of the
// same file opened there anew, whose locks are that process's own.
#pragma once

#include <sys/types.h>

namespace Qor {

class OwnDescriptor {
public:
    // `fd` was opened by the calling process; -1 for none.
    explicit OwnDescriptor(int fd = -1) { Reset(fd); }
    // Closes the descriptor it opened anew, if any; never the given one.
    ~OwnDescriptor() { DropReopened(); }
    OwnDescriptor(const OwnDescriptor&) = delete;
    OwnDescriptor& operator=(const OwnDescriptor&) = delete;

    // Stands beside `fd` from now on, opened by the calling process.
    void Reset(int fd);
    // The descriptor to lock through in the calling process: the given one
    // in the process that opened it; in any other, one of the same file
    // opened by this process (read only, closed on exec) and kept for the
    // next call. -1 when there is no descriptor or the file cannot be
    // opened again.
    int Get();

private:
    void DropReopened();

    int fd_ = -1;
    pid_t opener_ = 0;
    int reopened_ = -1;
    pid_t reopener_ = 0;
};

} // namespace Qor
