// Opening a file that must be a plain file. A FIFO, a device or a socket
// where a file is expected would block an open (a FIFO without a writer) or
// a read for ever, so the open never waits (O_NONBLOCK) and anything but a
// regular file is closed again and refused; the descriptor handed back
// blocks as usual.
#pragma once

#include <sys/stat.h>

namespace host {

// Opens `path` with the open(2) `flags` (and `mode` when it creates); -1
// when it cannot be opened or is no regular file. `status`, when given,
// receives the file's status on success; `cause` why it failed
// (host/Cause.h): the open's errno, EISDIR for a folder, ENXIO for any other
// kind of file or a status that cannot be read.
int openRegularFile(const char* path, int flags, mode_t mode = 0666, struct stat* status = nullptr,
                    int* cause = nullptr);

// The same, `path` taken relative to the open folder `folder`.
int openRegularFileAt(int folder, const char* path, int flags, mode_t mode = 0666, struct stat* status = nullptr,
                      int* cause = nullptr);

// True when `path` opens for reading as a regular file (a folder opens too on
// this system, but is no file).
bool isReadableRegularFile(const char* path);

} // namespace host
