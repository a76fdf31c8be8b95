// The one current package of the process on which the package family (and
// the verification family) works, and the path it was created or opened
// with. Unguarded: callers use these families from one thread at a time.
#pragma once

#include "content/tags/TDBContainer.h"

#include <string>

namespace dapplex {

struct CurrentPackageState {
    TDBContainer package;
    std::string path;
};

CurrentPackageState& CurrentPackage();

} // namespace dapplex
