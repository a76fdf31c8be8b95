// The thread's id as the system knows it (gettid): the number that the
// process's task list and a debugger show for it.
#include "Qor/Tarvik/base/ThreadId.h"

#include <sys/syscall.h>
#include <unistd.h>

namespace Qor {

unsigned long CurrentThreadId()
{
    return static_cast<unsigned long>(::syscall(SYS_gettid));
}

} // namespace Qor
