// The real program started where it finds no display: none named at all,
// as over SSH or in a container, or one named that cannot be opened. It
// says so in one line and ends as a failed start-up; only the uninstall,
// which opens no window, runs there.
#include "TempFolder.h"
#include "host/Registry.h"
#include "window/Settings.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

struct Ended {
    int status = -1;  // the exit status; -1 when it died of a signal
    std::string standardError;
};

// The program run with nothing in its environment but `environment`, and
// the one argument `argument` when it is given.
Ended runWithEnvironmentOnly(const std::string& program, std::vector<std::string> environment,
                             const std::string& argument = {})
{
    Ended ended;
    int pipeFds[2];
    if (::pipe(pipeFds) != 0)
        return ended;
    std::vector<char*> variables;
    for (std::string& variable : environment)
        variables.push_back(variable.data());
    variables.push_back(nullptr);
    const pid_t child = ::fork();
    if (child == 0) {
        ::dup2(pipeFds[1], STDERR_FILENO);
        ::close(pipeFds[0]);
        ::close(pipeFds[1]);
        char* const arguments[] = {const_cast<char*>(program.c_str()),
                                   argument.empty() ? nullptr : const_cast<char*>(argument.c_str()), nullptr};
        ::execve(program.c_str(), arguments, variables.data());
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
    const std::string program = std::string(DAPPLEX_BIN_DIR) + "/brantel-dapplex";

    // None named: that one line and nothing else.
    const Ended none = runWithEnvironmentOnly(program, {});
    EXPECT_EQ(none.status, 1) << none.standardError;
    ASSERT_FALSE(none.standardError.empty());
    EXPECT_EQ(none.standardError.find('\n'), none.standardError.size() - 1) << "one line: " << none.standardError;
    EXPECT_NE(none.standardError.find("a display is needed"), std::string::npos) << none.standardError;
    EXPECT_NE(none.standardError.find("scripts/run"), std::string::npos) << none.standardError;

    // Named, but with no server behind it (the window layer says why
    // first): the last line names it.
    for (const std::string named : {"DISPLAY=:9871", "QT_QPA_PLATFORM=no-such-platform"}) {
        const Ended ended = runWithEnvironmentOnly(program, {named});
        EXPECT_EQ(ended.status, 1) << named << ": " << ended.standardError;
        const std::string& text = ended.standardError;
        const std::size_t lastLine = text.rfind('\n', text.empty() ? 0 : text.size() - 2);
        const std::string last = text.substr(lastLine == std::string::npos ? 0 : lastLine + 1);
        EXPECT_NE(last.find(named), std::string::npos) << named << ": " << text;
        EXPECT_NE(last.find("scripts/run"), std::string::npos) << named << ": " << text;
    }
}

TEST(NoDisplay, UninstallRunsWithoutADisplayAndEndsWithStatus0)
{
    const std::string program = std::string(DAPPLEX_BIN_DIR) + "/brantel-dapplex";
    const std::string products = "SOFTWARE\\Kelmor\\Products\\Brantel\\";
    testing_support::TempFolder registry;
    ::setenv("DAPPLEX_REGISTRY_DIR", registry.path().c_str(), 1);
    // The program's settings, its own registration and another program's.
    ASSERT_TRUE(window::saveSetting("Brantel Dapplex", "Settings", "LastProduct", "/games/one"));
    for (const auto& [index, folder] : {std::pair{"0", std::string(DAPPLEX_BIN_DIR)}, std::pair{"1", std::string("/elsewhere")}}) {
        ASSERT_TRUE(host::Registry::setString(host::Hive::LocalMachine, products + index, "ProductClass", "Dapplex"));
        ASSERT_TRUE(host::Registry::setString(host::Hive::LocalMachine, products + index, "ProductInstallPath", folder));
    }

    const Ended ended = runWithEnvironmentOnly(program, {"DAPPLEX_REGISTRY_DIR=" + registry.path()}, "-UnInstall");
    EXPECT_EQ(ended.status, 0) << ended.standardError;
    EXPECT_EQ(ended.standardError, "");
    EXPECT_EQ(window::getSetting("Brantel Dapplex", "Settings", "LastProduct", "none"), "none");
    EXPECT_EQ(host::Registry::subkeys(host::Hive::LocalMachine, products), std::vector<std::string>{"1"});
    ::unsetenv("DAPPLEX_REGISTRY_DIR");
}

} // namespace
