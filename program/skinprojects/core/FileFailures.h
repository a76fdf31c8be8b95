// What a copy of many files could not do: the paths that failed, in order,
// and the errno of the first failing call, which names the cause a message
// gives (a full disk, a read-only disk, a permission refused).
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace skinprojects {

struct FileFailures {
    std::vector<std::string> failures;
    int firstError = 0;  // errno of the first failure; 0 when no call failed or none set it
    bool ok() const { return failures.empty(); }
    // `error` is the errno of the failing call, taken at once (0: none).
    void fail(int error, std::string path)
    {
        if (failures.empty())
            firstError = error;
        failures.push_back(std::move(path));
    }
};

} // namespace skinprojects
