// frmNeedUpdate: the upgrade window of old skins. The splash shows it
// modally when the game folder still holds skins in the old layout
// (OldSkinUpgrade.h). "&Upgrade" upgrades every old skin, asking before it
// replaces a new-layout skin of the same name (Cancel stops and keeps the
// window open); "&Don't Upgrade" changes nothing. One message at the end
// names the skins that were not upgraded, with the cause where it is known.
#pragma once

#include "window/Form.h"

#include <string>
#include <vector>

namespace window {
class CommandButton;
class Frame;
class Label;
class ProgressBar;
}

namespace frame {

class OldSkinUpgrade;

class frmNeedUpdate : public window::Form {
    Q_OBJECT
public:
    explicit frmNeedUpdate(QWidget* parent = nullptr);

    // The "&Upgrade" click: every old skin of the game folder, in name
    // order; then the window unloads, unless Cancel was answered.
    void UpgradeAll();

    window::Frame& lblStatus() const { return *lblStatus_; }
    window::ProgressBar& pctBar() const { return *pctBar_; }
    window::ProgressBar& pctTot() const { return *pctTot_; }

protected:
    void onLoad() override;

private:
    // One message naming the skins that were not upgraded, each with its
    // cause where the upgrade knows it; none when all were.
    void reportSkinsLeftBehind(const OldSkinUpgrade& upgrade, const std::string& oldBase);

    window::Label* lblInfo_;
    window::Label* lblBackup_;
    window::CommandButton* cmdUpgrade_;
    window::CommandButton* cmdDontUpgrade_;
    window::Frame* lblStatus_;
    window::ProgressBar* pctBar_;
    window::ProgressBar* pctTot_;
};

} // namespace frame
