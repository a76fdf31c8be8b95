// Named memory shared between processes. The name is copied; a name is
// turned into a host object name by replacing every "/" and "\" with "_".
// The object lasts while any process has it attached, whichever made it; the
// last process to detach removes its name, so a name does not outlive the
// programs that hold it. A child forked from a process that holds the object
// inherits the mapping and may detach it, which leaves the object to the
// processes that attached it.
#pragma once

#include "Qor/Tarvik/base/QorApi.h"
#include "Qor/Tarvik/memory/Alloc.h"

#include <cstddef>
#include <sys/types.h>

namespace Qor {

class QOR_API SharedMemory : public Allocated {
public:
    SharedMemory(const char* name, unsigned size);
    ~SharedMemory();
    SharedMemory(const SharedMemory&) = delete;
    SharedMemory& operator=(const SharedMemory&) = delete;

    // Creates or opens the named object of `size` bytes and maps all of it,
    // readable and writable; false when that fails. An object that another
    // process has just made is waited for until it has its size.
    bool ProcessAttach();
    // Unmaps and closes, removing the name when no other process holds the
    // object; false when the unmapping or the close fails. True when
    // nothing is mapped.
    bool ProcessDetach();
    void* Data() const { return data; }
    unsigned Size() const { return size; }

private:
    void* data = nullptr;
    char* name = nullptr;
    unsigned size;
    int mapping = -1;
    pid_t attacher = 0; // the process that attached, whose lock the mapping holds
};

} // namespace Qor
