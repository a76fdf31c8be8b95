// Running a piece of a test in a child process with a time limit, for what
// may block for ever (a FIFO opened where a file is expected) or must run in
// processes of its own.
#pragma once

#include <chrono>
#include <csignal>
#include <functional>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace testing_support {

// The child's exit status of `work` run in a forked child: `work`'s answer
// (0 for success), or -1 when the child had not finished within `seconds`
// (it is killed then) or died of a signal.
inline int runInChild(const std::function<int()>& work, int seconds = 10)
{
    const pid_t child = ::fork();
    if (child < 0)
        return -1;
    if (child == 0)
        ::_exit(work());
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    int status = 0;
    while (::waitpid(child, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > until) {
            ::kill(child, SIGKILL);
            ::waitpid(child, &status, 0);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace testing_support
