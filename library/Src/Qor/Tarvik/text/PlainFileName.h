// The test that a text from outside (an option, a configuration file) names
// one file inside a folder and nothing else: the host's test of a safe file
// name, and not "." either. Whatever passes can be joined to a folder
// without leaving it.
#pragma once

#include "host/Paths.h"

#include <cstring>

namespace Qor {

inline bool IsPlainFileName(const char* name)
{
    return name && host::isSafeFileName(name) && std::strcmp(name, ".") != 0;
}

} // namespace Qor
