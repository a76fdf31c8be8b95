/*
 * Fills buffers from the system's getrandom() source, looping over short reads and interrupted
 * calls, and derives 64-bit seeds from it, mixing clock, process id and a draw count when the
 * source fails.
 */
#include "host/SystemRandom.h"

#include <atomic>
#include <cerrno>
#include <sys/random.h>
#include <time.h>
#include <unistd.h>

namespace host {

bool systemRandom(void* bytes, std::size_t size, bool wait)
{
    auto* at = static_cast<unsigned char*>(bytes);
    while (size > 0) {
        const ssize_t got = ::getrandom(at, size, wait ? 0 : GRND_NONBLOCK);
        if (got < 0 && errno == EINTR)
            continue;
        // Any other failure, or a read of zero bytes, ends the fill with false.
        if (got <= 0)
            return false;
        at += got;
        size -= std::size_t(got);
    }
    return true;
}

std::uint64_t randomSeed(bool wait)
{
    std::uint64_t seed = 0;
    if (systemRandom(&seed, sizeof seed, wait))
        return seed;
    static std::atomic<std::uint64_t> draws{0};
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    // The draw count grows by one on every fallback draw, so two draws in one clock tick still mix
    // in different counts.
    return ((std::uint64_t(now.tv_sec) << 32) ^ std::uint64_t(now.tv_nsec) ^ (std::uint64_t(::getpid()) << 16)) ^
           ((draws.fetch_add(1) + 1) * 0x9E3779B97F4A7C15ull);
}

} // namespace host
