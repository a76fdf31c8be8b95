// Qor::UntilUnload<T>, the holder of a process-wide object that exported
// calls reach (the asset list, the product registry, the substitution
// list): the object is made with the holder, a function-local static, and
// destroyed when the library is unloaded by dlclose, but left standing when
// the process exits with the library loaded.
//
// A static object with a destructor is destroyed by the process's exit
// handlers while the host's other threads still run: a thread inside an
// exported call at that moment, or one calling after it, would use an
// object that is gone. So at the process's exit the object lives to the
// end, as the state of the other families does (made with new and never
// destroyed). A library that is unloaded while the process goes on must
// not keep it, though: loaded and unloaded again and again, it would lose
// what the object holds at every unload.
//
// The two are told apart by the library's unload notification, which the
// library's unload routine notes (NoteLibraryUnload) before it does any
// other work. At dlclose the runtime runs that routine first and destroys
// the library's static objects after it; at the process's exit the exit
// handlers destroy the static objects made since the program started, the
// holders among them, before that routine runs. A holder therefore deletes
// its object only once the notification came.
#pragma once

#include <utility>

namespace Qor {

// Called by the library's unload routine, before anything else it does.
void NoteLibraryUnload();
// True once the library's unload routine has run: from then on the
// library is being unloaded or the process is ending.
bool LibraryUnloadNoted();

template <class T>
class UntilUnload {
public:
    template <class... Args>
    explicit UntilUnload(Args&&... args) : object_(new T(std::forward<Args>(args)...))
    {
    }
    ~UntilUnload()
    {
        if (LibraryUnloadNoted())
            delete object_;
    }
    UntilUnload(const UntilUnload&) = delete;
    UntilUnload& operator=(const UntilUnload&) = delete;

    T& operator*() const { return *object_; }
    T* operator->() const { return object_; }

private:
    T* const object_;
};

} // namespace Qor
