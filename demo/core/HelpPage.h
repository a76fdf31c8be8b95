// The program's help file, a page of HTML that the desktop's own browser
// opens: the five steps, the windows and the keys.
#pragma once

#include <string>

namespace demo {

std::string helpPage();

} // namespace demo
