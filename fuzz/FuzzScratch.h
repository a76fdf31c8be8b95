// The scratch name of a fuzz target: a file or folder of this process in
// /dev/shm when it can be written (so that no run wears a disk), else in /tmp.
#pragma once

#include <string>
#include <string_view>
#include <unistd.h>

namespace fuzz_support {

// "<folder>/dapplex-fuzz-<what>-<pid><suffix>".
inline std::string scratchPath(std::string_view what, std::string_view suffix = "")
{
    const char* folder = ::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
    return std::string(folder) + "/dapplex-fuzz-" + std::string(what) + "-" + std::to_string(::getpid()) + std::string(suffix);
}

} // namespace fuzz_support
