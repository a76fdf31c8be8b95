// The thread key of the per-thread objects.
#include "Qor/Tarvik/memory/ThreadOwned.h"

namespace Qor {

ThreadEndKey::~ThreadEndKey()
{
    std::lock_guard<std::mutex> hold(lock_);
    // The key is deleted only if it was made; Gone afterwards makes any later Tie fail.
    if (state_ == State::Made)
        ::pthread_key_delete(key_);
    state_ = State::Gone;
}

bool ThreadEndKey::Tie(void* object)
{
    std::lock_guard<std::mutex> hold(lock_);
    // The key is made at the first Tie, under the lock; a failed create is final.
    if (state_ == State::None)
        state_ = ::pthread_key_create(&key_, atThreadEnd_) == 0 ? State::Made : State::Gone;
    return state_ == State::Made && ::pthread_setspecific(key_, object) == 0;
}

void* ThreadEndKey::Untie()
{
    std::lock_guard<std::mutex> hold(lock_);
    if (state_ != State::Made)
        return nullptr;
    // Clearing the value keeps the thread's end from handing the object to the destructor
    // function.
    void* object = ::pthread_getspecific(key_);
    ::pthread_setspecific(key_, nullptr);
    return object;
}

} // namespace Qor
