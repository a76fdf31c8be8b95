// A fault point disarmed when the scope ends, so that a test that stops at a
// failed assertion leaves no later test with the point armed.
#pragma once

#include "host/FaultPoint.h"

namespace testing_support {

class DisarmedAtExit {
public:
    explicit DisarmedAtExit(host::FaultPoint& point) : point_(point) {}
    ~DisarmedAtExit() { point_.disarm(); }
    DisarmedAtExit(const DisarmedAtExit&) = delete;
    DisarmedAtExit& operator=(const DisarmedAtExit&) = delete;

private:
    host::FaultPoint& point_;
};

} // namespace testing_support
