// Places in the code where a test makes an operation fail: a write, a read,
// a rename, a folder listing, a step of a save. One shape serves all of
// them.
//
// A fault point stands at one place. The code there asks the point whether
// it fails, giving the point's measure (the bytes written so far, the number
// of the step; nothing where there is nothing to measure). Disarmed, as it is
// outside tests, the answer is "no" at the cost of one atomic load. A test
// arms the point with a trigger that receives the measure and answers
// whether this check fails; the trigger may set errno to name the failure it
// stands for, throw what the code there may throw (std::bad_alloc where a
// read runs out of memory), or end the process to leave on disk what a
// crash there leaves.
#pragma once

#include <atomic>
#include <cstddef>
#include <functional>
#include <mutex>

namespace host {

class FaultPoint {
public:
    using Trigger = std::function<bool(std::size_t measure)>;

    // Every later check calls `failsAt`; an empty trigger disarms.
    void arm(Trigger failsAt);
    void disarm();

    // Whether the operation fails here. The trigger runs outside the point's
    // lock, so it may arm or disarm points itself.
    bool fails(std::size_t measure = 0);

private:
    std::atomic<bool> armed_{false};
    std::mutex lock_;
    Trigger trigger_;
};

} // namespace host
