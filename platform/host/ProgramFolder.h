// The folder of the running executable, with a trailing "/".
#pragma once

#include <string>

namespace host {

std::string programFolder();

// Tests may point the program folder elsewhere; an empty text restores it.
void overrideProgramFolder(const std::string& folder);

} // namespace host
