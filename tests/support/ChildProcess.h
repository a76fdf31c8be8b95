// Running a piece of a test in a child process with a time limit, for what
// may block for ever (a FIFO opened where a file is expected) or must run in
// processes of its own.
#pragma once

#include <chrono>
#include <csignal>
#include <fstream>
#include <functional>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace testing_support {

// Starts `work` in a forked child that runs beside the caller; its id, or
// -1 when no child could be made. The caller waits for it with waitForChild.
inline pid_t startInChild(const std::function<int()>& work)
{
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(work());
    return child < 0 ? -1 : child;
}

// The exit status of the child of startInChild: `work`'s answer (0 for
// success), or -1 when the child had not finished within `seconds` (it is
// killed then), died of a signal or was never made.
inline int waitForChild(pid_t child, int seconds = 10)
{
    if (child < 0)
        return -1;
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

// The child's exit status of `work` run in a forked child, as waitForChild
// gives it.
inline int runInChild(const std::function<int()>& work, int seconds = 10)
{
    return waitForChild(startInChild(work), seconds);
}

// Where forked children wait to start together, having first told the
// parent, where it needs to know, that they are ready. Made before the
// children are forked. A child calls ready() (where the parent waits for
// it) and waitForStart(); the parent, once every child is forked, calls
// waitForReady and start. Each side first closes the ends that only the
// other uses, so that a child that ends early ends the parent's wait, and
// a parent that ends early its children's, instead of leaving them waiting.
class StartGate {
public:
    StartGate()
    {
        made_ = ::pipe(ready_) == 0 && ::pipe(go_) == 0;
    }
    ~StartGate()
    {
        for (int* end : {&ready_[0], &ready_[1], &go_[0], &go_[1]})
            close(*end);
    }
    StartGate(const StartGate&) = delete;
    StartGate& operator=(const StartGate&) = delete;

    bool made() const { return made_; }

    // In a child.
    bool ready()
    {
        childSide();
        const char signal = 'r';
        return ::write(ready_[1], &signal, 1) == 1;
    }
    bool waitForStart()
    {
        childSide();
        char signal;
        return ::read(go_[0], &signal, 1) == 1;
    }

    // In the parent: false when a child ended before it was ready.
    bool waitForReady(int children)
    {
        parentSide();
        char signal;
        for (int child = 0; child < children; ++child)
            if (::read(ready_[0], &signal, 1) != 1)
                return false;
        return true;
    }
    bool start(int children)
    {
        parentSide();
        for (int child = 0; child < children; ++child)
            if (::write(go_[1], "g", 1) != 1)
                return false;
        return true;
    }

private:
    static void close(int& end)
    {
        if (end >= 0)
            ::close(end);
        end = -1;
    }
    void childSide()
    {
        close(ready_[0]);
        close(go_[1]);
    }
    void parentSide()
    {
        close(ready_[1]);
        close(go_[0]);
    }

    int ready_[2] = {-1, -1};
    int go_[2] = {-1, -1};
    bool made_ = false;
};

// Lets the calling process's address space grow by at most `room` bytes
// beyond its size now, so that a larger allocation fails: for a child of
// runInChild.
inline void limitAddressSpaceGrowth(rlim_t room)
{
    rlimit limit{};
    ::getrlimit(RLIMIT_AS, &limit);
    std::string pages;
    std::ifstream("/proc/self/statm") >> pages; // pages of the address space now
    limit.rlim_cur = rlim_t(std::stoull(pages)) * rlim_t(::sysconf(_SC_PAGESIZE)) + room;
    ::setrlimit(RLIMIT_AS, &limit);
}

} // namespace testing_support
