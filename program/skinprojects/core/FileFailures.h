// What a copy of many files could not do: the paths that failed, in order,
// and the cause of the first failure, which a message names (a full disk, a
// read-only disk, a permission refused).
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace skinprojects {

struct FileFailures {
    std::vector<std::string> failures;
    int firstError = 0;  // cause of the first failure (host/Cause.h); 0 when none failed or it had none
    bool ok() const { return failures.empty(); }
    // `error` is the cause the failing host call handed back (0: none, as for
    // a name the copy refused itself).
    void fail(int error, std::string path)
    {
        if (failures.empty())
            firstError = error;
        failures.push_back(std::move(path));
    }
};

} // namespace skinprojects
