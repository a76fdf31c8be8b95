// The names of one folder as a package and the disks of this system tell
// them apart: without regard to ASCII case. A package keeps its members'
// names in lower case, and a folder on disk is found by any spelling, so two
// names that fold to one are one place there, where the entry of the one
// would replace the other's. Packing a folder, opening a package and
// extracting one ask this of the names they meet, and none of them writes
// the second of two such entries over the first: each names both.
#pragma once

#include "host/Text.h"

#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

namespace dapplex {

class FolderNames {
public:
    // The holder given with the name met earlier that `name` stands for
    // (the same name, or one that differs from it only in case), or null
    // when there is none; `name` is then kept, with `holder`.
    const std::string* Claim(std::string_view name, std::string holder)
    {
        const auto [at, added] = held_.try_emplace(host::asciiLowered(name), std::move(holder));
        return added ? nullptr : &at->second;
    }

private:
    std::unordered_map<std::string, std::string> held_; // folded name -> holder
};

} // namespace dapplex
