// A waitable event, manual- or auto-reset. A wait on a set auto-reset event
// resets it; a manual-reset event stays set until `Reset`. `Pulse` releases
// the threads that wait at that moment (one of them for an auto-reset event)
// and leaves the event reset. Names are accepted and ignored.
#pragma once

#include "Qor/Tarvik/base/QorApi.h"
#include "Qor/Tarvik/threads/SyncObject.h"

namespace Qor {

class QOR_API WEvent : public SyncObject {
public:
    explicit WEvent(bool manualReset = false, bool initiallySet = false, const char* name = nullptr);
    bool Set();
    bool Reset();
    bool Pulse();
    // Does nothing; true.
    bool Unlock() override;
    bool Unlock(unsigned long count) override;
};

} // namespace Qor
