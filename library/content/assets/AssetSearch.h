// The folder asset search: every folder directly under root + subfolder
// that holds a readable "config.txt" (or, failing that, "config.chump")
// becomes one AssetInfo of the list, unless an item of the same KUID is
// listed already.
#pragma once

#include <string_view>

namespace dapplex {

class AssetList;

// Appends the new items found to `list`; finds nothing, silently, for a
// missing root or subfolder. An item whose configuration cannot be read,
// for whatever cause, is passed over; a thread's own end passes on. `root`
// names a folder and ends in "/" or "\"; any other root names an archive,
// which is not searched.
void SearchFolderAssets(AssetList& list, std::string_view root, std::string_view subfolder);

} // namespace dapplex
