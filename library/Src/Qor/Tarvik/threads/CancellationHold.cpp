/*
 * Disables cancellation for the calling thread on construction; the destructor restores the saved
 * prior state.
 */
#include "Qor/Tarvik/threads/CancellationHold.h"

#include <pthread.h>

namespace Qor {

CancellationHold::CancellationHold() noexcept : previous_(PTHREAD_CANCEL_ENABLE)
{
    ::pthread_setcancelstate(PTHREAD_CANCEL_DISABLE, &previous_);
}

CancellationHold::~CancellationHold()
{
    ::pthread_setcancelstate(previous_, nullptr);
}

} // namespace Qor
