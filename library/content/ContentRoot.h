// The process-wide content root that the start functions set. The settings
// files under it ("settings/kuid.txt" and its neighbours) are read by the
// local KUID allocator, which takes the root from here.
#pragma once

#include <string>
#include <string_view>

namespace dapplex {

void setContentRoot(std::string_view root);
std::string contentRoot();

} // namespace dapplex
