// Qor::Debugger, the kernel's road to a debugger. There is no debugger
// output channel on this system, so text goes to a sink: standard error
// unless someone (a test, a host program) installs another. The sink is
// process-wide and may be swapped while other threads write; each text
// reaches exactly one sink whole.
#pragma once

#include "Qor/Tarvik/base/QorApi.h"

namespace Qor {

class QOR_API Debugger {
public:
    using Sink = void (*)(const char* text, void* context);

    // Sends one text to the sink; a null text is ignored.
    static void Output(const char* text);
    // Replaces the sink and its context; a null sink restores standard error.
    static void SetSink(Sink sink, void* context);
    // Whether `size` bytes at `pointer` can be read without a fault. Null
    // is never readable; a size of 0 at any other pointer is.
    static bool IsReadValid(void* pointer, unsigned size);
    // No debugger to stop in: does nothing.
    static void Break() {}
};

} // namespace Qor
