// The scratch folder of a benchmark program: a folder of its own in memory
// (/dev/shm) where it may write, else under /tmp, made on first use and named
// by the program's purpose and process id, so that runs side by side never
// share one. The program removes it at its end.
#pragma once

#include <filesystem>
#include <string>
#include <unistd.h>

inline const std::filesystem::path& ScratchFolder(const char* purpose)
{
    static const std::filesystem::path path = [purpose] {
        const char* base = ::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
        std::filesystem::path made =
            std::filesystem::path(base) / ("dapplex-bench-" + std::string(purpose) + "-" + std::to_string(::getpid()));
        std::filesystem::create_directories(made);
        return made;
    }();
    return path;
}
