// Named memory shared between processes. The name is copied; a name is
// turned into a host object name by replacing every "/" and "\" with "_".
// The process that created the object removes its name when it detaches, so
// names do not outlive the programs that made them.
#pragma once

#include "Qor/Tarvik/base/QorApi.h"
#include "Qor/Tarvik/memory/Alloc.h"

#include <cstddef>

namespace Qor {

class QOR_API SharedMemory : public Allocated {
public:
    SharedMemory(const char* name, unsigned size);
    ~SharedMemory();
    SharedMemory(const SharedMemory&) = delete;
    SharedMemory& operator=(const SharedMemory&) = delete;

    // Creates or opens the named object of `size` bytes and maps all of it,
    // readable and writable; false when that fails.
    bool ProcessAttach();
    // Unmaps and closes; false when either fails. True when nothing is
    // mapped.
    bool ProcessDetach();
    void* Data() const { return data; }
    unsigned Size() const { return size; }

private:
    void* data = nullptr;
    char* name = nullptr;
    unsigned size;
    int mapping = -1;
    bool created = false;
};

} // namespace Qor
