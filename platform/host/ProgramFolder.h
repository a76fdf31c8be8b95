// The folder of the running executable, with a trailing "/".
#pragma once

#include <string>

namespace host {

std::string programFolder();

// The running executable's full file name (/proc/self/exe), whole however
// long it is; empty when it cannot be read. Not affected by overrideProgramFolder().
std::string programFile();

// Tests may point the program folder elsewhere; an empty text restores it.
void overrideProgramFolder(const std::string& folder);

} // namespace host
