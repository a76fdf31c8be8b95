// The KUID lookups of the skin-project code over the program-wide folder
// cache `FolderKuids`. The cache describes one product: the first lookup
// for a product fills it from the program's "skins/" folder and the
// product's three content folders, a lookup for another product fills it
// anew, and RefreshFolderKuids (F5 in the dialogs that list skins) empties
// it so that the next lookup reads the folders again. A KUID found in
// several folders keeps the folder found last in scan order.
#pragma once

#include <string>

namespace skinprojects {

// `AddFolderKuids`: registers the assets below `folder` in the cache.
void AddFolderKuids(const std::string& folder);

// `GetDirectoryFromKuid`: the folder (with "/") registered for exactly this
// KUID text in the cache of `TrainsPath`, or empty. `searchinTrainDir` is
// accepted and not used.
std::string GetDirectoryFromKuid(const std::string& Kuid, bool searchinTrainDir, const std::string& AppPath,
                                 const std::string& TrainsPath);

// Empties the cache; the next lookup fills it again.
void RefreshFolderKuids();

} // namespace skinprojects
