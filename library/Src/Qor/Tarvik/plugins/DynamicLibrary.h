// Qor::DynamicLibrary, one loaded shared library and the lookup of its
// exported functions.
//
// A library is opened only by a full path inside a folder that the caller
// names: the system's own search (LD_LIBRARY_PATH, the working folder, the
// loader's cache) never decides what code runs. The name must be a plain
// file name, without separators or "..", and is matched in the folder
// without regard to case. At most one library is loaded at a time; opening
// another, and destruction, free the one held.
#pragma once

#include "Qor/Tarvik/base/QorApi.h"
#include "Qor/Tarvik/memory/Alloc.h"

namespace Qor {

class QOR_API DynamicLibrary {
public:
    DynamicLibrary() = default;
    virtual ~DynamicLibrary();
    DynamicLibrary(const DynamicLibrary&) = delete;
    DynamicLibrary& operator=(const DynamicLibrary&) = delete;

    // Frees the library held, then loads `name` from `folder` (a relative
    // folder is taken from the working folder). False, with nothing loaded,
    // when the name is refused or the file cannot be loaded.
    virtual bool Open(const char* folder, const char* name);
    virtual void Close();
    // `*out` = the address of the exported symbol `name`, or null; true when
    // it was found.
    virtual bool Import(void** out, const char* name);

    bool IsOpen() const { return module != nullptr; }

    QOR_ALLOCATED_CLASS

private:
    void* module = nullptr;
};

} // namespace Qor
