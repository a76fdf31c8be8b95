// An object of each thread that uses it, made at the thread's first Get and
// destroyed when that thread ends, for what a thread keeps warm from one
// piece of work to the next (buffers a file or a read leaves for the next).
//
// It is not a thread_local object with a destructor: the C++ runtime lists
// the destructor of such an object for the thread's end and, while the
// list names it, keeps the library that holds it loaded, so that dlclose
// would never unload the library again once any thread had used it. Here
// the thread-local part is a plain pointer, and the thread's end is seen
// through a thread key, which the static ThreadOwned deletes when it is
// destroyed (the library's unload, or the program's end). Then the
// destroying thread's object goes with it; a thread still running keeps
// its object (which is never freed), and no ending thread calls into the
// unloaded code.
//
// Invariants:
// - one static ThreadOwned per type T: the thread's pointer belongs to the
//   type;
// - Get answers null once the thread's object has gone (in the key
//   destructors that run after it at the thread's end, and after the
//   static was destroyed), and when none could be made; every caller then
//   does without;
// - the static is constant-initialised, so it serves from the first static
//   constructor of the library on.
#pragma once

#include <cstdint>
#include <mutex>
#include <new>
#include <pthread.h>

namespace Qor {

// The thread key under a ThreadOwned: made at the first Tie, deleted when
// it is destroyed.
class ThreadEndKey {
public:
    constexpr explicit ThreadEndKey(void (*atThreadEnd)(void*)) : atThreadEnd_(atThreadEnd) {}
    ~ThreadEndKey();
    ThreadEndKey(const ThreadEndKey&) = delete;
    ThreadEndKey& operator=(const ThreadEndKey&) = delete;

    // Hands `object` to the calling thread's end; false when no key could
    // be made or it was deleted.
    bool Tie(void* object);
    // Takes back the calling thread's object (null when it has none).
    void* Untie();

private:
    enum class State { None, Made, Gone };
    void (*atThreadEnd_)(void*);
    std::mutex lock_;
    State state_ = State::None; // under lock_
    pthread_key_t key_{};
};

template <class T>
class ThreadOwned {
public:
    constexpr ThreadOwned() = default;
    ~ThreadOwned()
    {
        T* object = static_cast<T*>(key_.Untie());
        mine = Gone();
        delete object;
    }
    ThreadOwned(const ThreadOwned&) = delete;
    ThreadOwned& operator=(const ThreadOwned&) = delete;

    T* Get()
    {
        T* object = mine;
        if (__builtin_expect(object == nullptr, 0))
            object = Make();
        return object == Gone() ? nullptr : object;
    }

private:
    static T* Gone() { return reinterpret_cast<T*>(std::uintptr_t(1)); }

    static void AtThreadEnd(void* object)
    {
        mine = Gone();
        delete static_cast<T*>(object);
    }

    [[gnu::noinline]] T* Make()
    {
        mine = Gone();
        T* made = new (std::nothrow) T();
        if (made && !key_.Tie(made)) {
            delete made;
            made = nullptr;
        }
        if (made)
            mine = made;
        return mine;
    }

    static inline thread_local T* mine = nullptr;
    ThreadEndKey key_{&AtThreadEnd};
};

} // namespace Qor
