// The kernel's clocks: a millisecond clock, a high-resolution counter, and
// a frame lock that lets an engine program run on a fixed simulated time
// step. The frame lock is one-way: once on, simulated time moves only
// through IncFrame.
#pragma once

#include "Qor/Tarvik/base/QorApi.h"

#include <cstdint>

namespace Qor {

class QOR_API Time {
public:
    // Milliseconds of a monotonic clock since the system started; wraps
    // after 49.7 days.
    static std::uint32_t Ms();
    // The same clock in 64 bits, which never wraps.
    static std::uint64_t Ms64();
    static void Delay(unsigned long ms);
    // The high-resolution counter, in ticks of GetCounterFrequency (10 MHz)
    // per second.
    static std::int64_t GetCounter();
    static std::int64_t GetCounterFrequency() { return freq; }
    // The low 32 bits of the counter; wraps after 7 minutes.
    static std::uint32_t Us();
    static double GetSeconds();

    static void SetFrameLockTime(double seconds);
    static void IncFrame();
    static double FrameLockSeconds();
    static std::uint32_t FrameLockMs();

    // The local time as "hh:mm:ss" (9 bytes with the NUL).
    static void Str(char* out);

    static const std::int64_t freq;
    static bool frameLock;
    static double frameLockTime;
    static double frameLockDelta;
    static std::uint32_t frameLockCount;
};

class QOR_API Date {
public:
    // The local date as "mm/dd/yy" (9 bytes with the NUL).
    static void Str(char* out);
};

} // namespace Qor
