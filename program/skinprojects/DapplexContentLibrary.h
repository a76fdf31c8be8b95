// The save's content library: the functions of libdapplex.so as the
// program binds them. Texts cross as UTF-8.
#pragma once

#include "skinprojects/core/SkinProjectSave.h"

namespace skinprojects {

class DapplexContentLibrary : public ContentLibrary {
public:
    bool MKB_SetBrantelBuildPath(const std::string& folder) override;
    bool SetConfigValue(const std::string& configPath, const std::string& tag, const std::string& text) override;
    bool SaveNewAssetKUID(const std::string& configPath) override;
};

} // namespace skinprojects
