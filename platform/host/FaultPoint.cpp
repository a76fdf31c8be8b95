// The fault points tests arm.
#include "host/FaultPoint.h"

#include <utility>

namespace host {

void FaultPoint::arm(Trigger failsAt)
{
    std::lock_guard<std::mutex> hold(lock_);
    trigger_ = std::move(failsAt);
    // The flag records whether a trigger is set, so fails() can answer no without taking the lock.
    armed_.store(bool(trigger_), std::memory_order_release);
}

void FaultPoint::disarm()
{
    arm(nullptr);
}

bool FaultPoint::fails(std::size_t measure)
{
    if (!armed_.load(std::memory_order_acquire))
        return false;
    Trigger trigger;
    {
        std::lock_guard<std::mutex> hold(lock_);
        // The copy lets the trigger run unlocked, even if it re-arms this point.
        trigger = trigger_;
    }
    return trigger && trigger(measure);
}

} // namespace host
