// The real program started where no display is named at all, as over SSH or
// in a container: it says so in one line and ends as a failed start-up.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

struct Ended {
    int status = -1;  // the exit status; -1 when it died of a signal
    std::string standardError;
};

// The program run with nothing in its environment and no argument.
Ended runWithEmptyEnvironment(const std::string& program)
{
    Ended ended;
    int pipeFds[2];
    if (::pipe(pipeFds) != 0)
        return ended;
    const pid_t child = ::fork();
    if (child == 0) {
        ::dup2(pipeFds[1], STDERR_FILENO);
        ::close(pipeFds[0]);
        ::close(pipeFds[1]);
        char* const arguments[] = {const_cast<char*>(program.c_str()), nullptr};
        char* const environment[] = {nullptr};
        ::execve(program.c_str(), arguments, environment);
        ::_exit(127);
    }
    ::close(pipeFds[1]);
    char buffer[4096];
    for (ssize_t n; (n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0;)
        ended.standardError.append(buffer, std::size_t(n));
    ::close(pipeFds[0]);
    int status = 0;
    if (child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status))
        ended.status = WEXITSTATUS(status);
    return ended;
}

TEST(NoDisplay, TheProgramSaysADisplayIsNeededAndEndsWithStatus1)
{
    const Ended ended = runWithEmptyEnvironment(std::string(DAPPLEX_BIN_DIR) + "/brantel-dapplex");
    EXPECT_EQ(ended.status, 1) << ended.standardError;
    const std::string& line = ended.standardError;
    ASSERT_FALSE(line.empty());
    EXPECT_EQ(line.find('\n'), line.size() - 1) << "one line: " << line;
    EXPECT_NE(line.find("display"), std::string::npos) << line;
    EXPECT_NE(line.find("scripts/run"), std::string::npos) << line;
}

} // namespace
