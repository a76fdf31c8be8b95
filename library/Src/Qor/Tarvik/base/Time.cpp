// Clocks over the monotonic clock of the host, which counts nanoseconds.
//
// The high-resolution counter ticks at 10 MHz, not in the host's
// nanoseconds: its low 32 bits (Us) time the profiler's scopes and sum into
// its 32-bit totals, which in nanoseconds would wrap every 4.29 seconds and
// show a 4.6 s scope as 305 ms. At 10 MHz they last 7 minutes.
#include "Qor/Tarvik/base/Time.h"

#include <chrono>
#include <ctime>
#include <thread>

namespace Qor {

const std::int64_t Time::freq = 10000000;
bool Time::frameLock = false;
double Time::frameLockTime = 0.0;
double Time::frameLockDelta = 0.0;
std::uint32_t Time::frameLockCount = 0;

namespace {

std::int64_t MonotonicNs()
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return std::int64_t(now.tv_sec) * 1000000000 + now.tv_nsec;
}

void LocalText(char* out, const char* format)
{
    if (!out)
        return;
    const std::time_t now = std::time(nullptr);
    std::tm parts;
    if (!localtime_r(&now, &parts) || std::strftime(out, 9, format, &parts) == 0)
        out[0] = '\0';
}

} // namespace

std::uint32_t Time::Ms()
{
    return static_cast<std::uint32_t>(MonotonicNs() / 1000000);
}

std::uint64_t Time::Ms64()
{
    return static_cast<std::uint64_t>(MonotonicNs() / 1000000);
}

void Time::Delay(unsigned long ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

std::int64_t Time::GetCounter()
{
    return MonotonicNs() / (1000000000 / freq);
}

std::uint32_t Time::Us()
{
    return static_cast<std::uint32_t>(GetCounter());
}

double Time::GetSeconds()
{
    return double(GetCounter()) / double(freq);
}

void Time::SetFrameLockTime(double seconds)
{
    frameLock = true;
    frameLockDelta = seconds;
}

void Time::IncFrame()
{
    frameLockTime = double(frameLockCount) * frameLockDelta;
    ++frameLockCount;
}

double Time::FrameLockSeconds()
{
    return frameLock ? frameLockTime : GetSeconds();
}

std::uint32_t Time::FrameLockMs()
{
    return frameLock ? static_cast<std::uint32_t>(frameLockTime * 1000.0) : Ms();
}

void Time::Str(char* out)
{
    LocalText(out, "%H:%M:%S");
}

void Date::Str(char* out)
{
    LocalText(out, "%m/%d/%y");
}

} // namespace Qor
