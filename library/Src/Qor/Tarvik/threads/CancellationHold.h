// Holds the calling thread's cancellation off while it lives: a cancel aimed
// at the thread meanwhile stays pending and takes effect at the thread's
// first cancellation point after the hold has ended. Holds nest; each one
// gives back the state it found.
#pragma once

#include "Qor/Tarvik/base/QorApi.h"

namespace Qor {

class QOR_API CancellationHold {
public:
    CancellationHold() noexcept;
    ~CancellationHold();
    CancellationHold(const CancellationHold&) = delete;
    CancellationHold& operator=(const CancellationHold&) = delete;

private:
    int previous_;
};

} // namespace Qor
