// How a host call hands back why it failed. A call that can fail for a
// reason of the system takes `int* cause` last: on failure it receives the
// errno of the system call that failed, or EIO where none named one (a
// refusal of the host's own, a fault point that named none); on success 0.
// A caller reads the cause from there, never from errno after the call:
// whatever ran since (a clean-up, a call into another layer) may have
// changed errno, and a call that never promised to set it leaves an older
// failure's there.
#pragma once

#include <cerrno>

namespace host {

// Runs `call` (no argument, true on success) as a call that hands back its
// cause: nothing left in errno from before it is taken for its cause.
template <class Call>
bool withCause(int* cause, Call&& call)
{
    errno = 0;
    const bool ok = call();
    if (cause)
        *cause = ok ? 0 : (errno != 0 ? errno : EIO);
    return ok;
}

} // namespace host
