// The seam through which the main window reaches the skin-project roads:
// saving the skin, creating one from a template, opening a saved one and the
// question whether to save changes first. The roads live above the main
// window; the program installs them at start-up. Without them the commands
// do nothing, and the save question cancels nothing.
#pragma once

#include "frame/core/seams/InstalledSeam.h"

#include <memory>

namespace mainwindow {

class frmMainNew;

// Whether the road went its way or the user cancelled it.
enum class RoadResult { Done, Cancelled };

class SkinProjectRoads {
public:
    virtual ~SkinProjectRoads() = default;
    virtual void SaveSkin(frmMainNew& main) = 0;
    virtual void CreateNew(frmMainNew& main) = 0;
    virtual void OpenExistingSkin(frmMainNew& main) = 0;
    // Cancelled when the user cancelled, or the save asked for did not
    // happen: the open document then stays.
    virtual RoadResult AskSaveChanges(frmMainNew& main) = 0;
};

// The installed roads, null while there are none, and their installation
// (null removes them).
inline constexpr auto& installedSkinProjectRoads = frame::installedSeam<SkinProjectRoads>;
inline constexpr auto& setSkinProjectRoads = frame::installSeam<SkinProjectRoads>;

} // namespace mainwindow
