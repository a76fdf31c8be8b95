// The scratch name of a fuzz target: a file or folder of this process in
// /dev/shm when it can be written (so that no run wears a disk), else in /tmp;
// the input written there for a reader of files; and a scratch folder made
// once, for a target that builds a tree in it. Every scratch name goes when
// the process ends through exit, as a run does at its time limit, so that a
// run leaves nothing behind; its names carry the process id, by which
// scripts/fuzz finds anything left all the same.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>
#include <stdlib.h>
#include <sys/types.h>
#include <unistd.h>

namespace fuzz_support {

// Removes `path`, a file or a folder with everything in it, when this
// process ends through exit; a child forked from it leaves it alone.
inline void removeAtExit(const std::string& path)
{
    static std::vector<std::string> made;
    static const pid_t owner = ::getpid();
    if (made.empty())
        std::atexit([] {
            if (::getpid() != owner)
                return;
            for (const std::string& each : made) {
                std::error_code ignored;
                std::filesystem::remove_all(each, ignored);
            }
        });
    made.push_back(path);
}

// "<folder>/dapplex-fuzz-<what>-<pid><suffix>", removed at exit.
inline std::string scratchPath(std::string_view what, std::string_view suffix = "")
{
    const char* folder = ::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
    std::string path = std::string(folder) + "/dapplex-fuzz-" + std::string(what) + "-" + std::to_string(::getpid()) + std::string(suffix);
    removeAtExit(path);
    return path;
}

// Writes the input as the whole of the file at `path`; false when it cannot
// be written (the target then skips the input).
inline bool writeInput(const std::string& path, const std::uint8_t* data, std::size_t size)
{
    FILE* out = std::fopen(path.c_str(), "wb");
    if (!out)
        return false;
    std::fwrite(data, 1, size, out);
    std::fclose(out);
    return true;
}

// A new folder of this process, "/tmp/dapplex-fuzz-<what>-<pid>-" and six
// characters that make it unique, removed with everything in it when the
// process ends; the process aborts when it cannot be made.
inline std::string scratchFolder(std::string_view what)
{
    std::string folder = "/tmp/dapplex-fuzz-" + std::string(what) + "-" + std::to_string(::getpid()) + "-XXXXXX";
    if (!::mkdtemp(folder.data()))
        std::abort();
    removeAtExit(folder);
    return folder;
}

} // namespace fuzz_support
