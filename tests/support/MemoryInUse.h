// How much memory the process holds now, for tests that show that an
// operation repeated keeps nothing, or that a call keeps no more than it
// should: a difference of two readings, never a reading alone.
#pragma once

#include <cstddef>
#include <fstream>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__)
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace testing_support {

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer's own count of the blocks in use: its quarantine keeps
// freed blocks resident.
inline std::size_t memoryInUse() { return __sanitizer_get_current_allocated_bytes(); }
#else
// The pages the process holds: the C library's own counts of its heap are
// declared in no header the suites may include.
inline std::size_t memoryInUse()
{
    std::size_t size = 0, resident = 0;
    std::ifstream("/proc/self/statm") >> size >> resident;
    return resident * std::size_t(::sysconf(_SC_PAGESIZE));
}
#endif

// What the process holds beyond `before`; 0 when it holds less.
inline std::size_t memoryGrownSince(std::size_t before)
{
    const std::size_t now = memoryInUse();
    return now > before ? now - before : 0;
}

} // namespace testing_support
