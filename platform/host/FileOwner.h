// Who owns what stands at a path.
#pragma once

#include <string_view>

namespace host {

// True when what stands at `path` itself (a link there is not followed; a
// trailing "/" is ignored) belongs to the user this process acts as; false
// when nothing stands there or it cannot be looked at.
bool ownedByCaller(std::string_view path);

} // namespace host
