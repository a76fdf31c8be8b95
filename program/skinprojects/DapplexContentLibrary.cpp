// The content library of a save, through the program's binding.
#include "skinprojects/DapplexContentLibrary.h"

#include "frame/binding/DapplexLibrary.h"

namespace skinprojects {

// Each override passes its arguments unchanged to the program-wide frame::DapplexLibrary instance
// and returns that call's result. This class holds no state of its own, so success or failure is
// whatever the binding reports.
bool DapplexContentLibrary::MKB_SetBrantelBuildPath(const std::string& folder)
{
    return frame::DapplexLibrary::instance().MKB_SetBrantelBuildPath(folder);
}

bool DapplexContentLibrary::SetConfigValue(const std::string& configPath, const std::string& tag, const std::string& text)
{
    return frame::DapplexLibrary::instance().SetConfigValue(configPath, tag, text);
}

bool DapplexContentLibrary::SaveNewAssetKUID(const std::string& configPath)
{
    return frame::DapplexLibrary::instance().SaveNewAssetKUID(configPath);
}

} // namespace skinprojects
