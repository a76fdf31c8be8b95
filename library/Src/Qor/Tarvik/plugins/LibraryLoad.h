// What runs when the library is loaded and unloaded.
//
// The library's static objects are made by their own initialisers before
// any exported call; none of them depends on another being built first: the
// allocator's tables and locks are constant-initialised, the pooled-string
// cache, the codec group ids and the like are made on first use, so the
// order in which the loader runs the initialisers (also under a late dlopen
// from the program's first call) cannot hand out an object not yet built.
//
// Beside them the kernel keeps two lists of its own:
// - the section init list: function pointers placed in the section
//   "qor_init" with QOR_INIT_FUNCTION, called in address order at load
//   (null entries skipped); the library places none of its own;
// - the kernel exit list: up to ExitListCapacity functions registered with
//   AddExitFunction, called from the last to the first at unload; the
//   library registers none of its own.
// The attach and detach notifications go to LibraryEntry, which does no work;
// LibraryEntry.cpp sends them under the fatal-error handler's Main.
#pragma once

#include "Qor/Tarvik/base/QorApi.h"

namespace Qor {

using InitFunction = void (*)();

// The loader's notifications: 0 process detach, 1 process attach, 2 thread
// attach, 3 thread detach. True for each of them, false for any other code.
QOR_API bool LibraryEntry(unsigned reason);

inline constexpr unsigned ExitListCapacity = 1024;
// False, adding nothing, for a null function or a full list.
QOR_API bool AddExitFunction(InitFunction function);
// Runs the kernel exit list, last registered first, emptying it as it goes.
QOR_API void RunExitList();
QOR_API unsigned ExitListCount();

// Calls each non-null entry of the run [first, last) in order.
QOR_API void RunInitList(const InitFunction* first, const InitFunction* last);

} // namespace Qor

// Places `function` on the section init list of the module it is compiled
// into.
#define QOR_INIT_FUNCTION(tag, function)                                                              \
    extern "C" __attribute__((used, section("qor_init"), visibility("hidden")))                      \
    const ::Qor::InitFunction qor_init_##tag = function
