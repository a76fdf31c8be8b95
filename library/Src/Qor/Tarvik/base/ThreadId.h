// The system's id of the calling thread. Qor::Thread hands it out as
// GetCurrentId, and the log prints it in every line's prefix.
#pragma once

namespace Qor {

unsigned long CurrentThreadId();

} // namespace Qor
