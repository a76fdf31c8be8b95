// The upgrade window: questions and progress around OldSkinUpgrade.
#include "frame/upgrade/frmNeedUpdate.h"

#include "frame/localisation/FailureCause.h"
#include "frame/localisation/LocalisedText.h"
#include "frame/upgrade/OldSkinUpgrade.h"
#include "frame/core/identity/ProgramIdentity.h"
#include "frame/state/ProgramState.h"
#include "frame/core/paths/mdlPublicTypes.h"
#include "host/FolderListing.h"
#include "host/Paths.h"
#include "host/ProgramFolder.h"
#include "window/Dialogs.h"
#include "window/StandardControls.h"


#include <filesystem>

namespace frame {

namespace {

// Hands each step of a skin to the form's per-skin bar and status frame. It lives on UpgradeAll's
// stack and is declared before the OldSkinUpgrade that holds its pointer, so the upgrade is
// destroyed first and never calls a dead object.
class StatusProgress : public UpgradeProgress {
public:
    explicit StatusProgress(frmNeedUpdate& form) : form_(form) {}
    void skinStep(const std::string& oldFolder, int done, int count) override
    {
        // The maximum is kept at least 1, so a skin with a count of 0 still gets a bar with a
        // maximum of 1 and a value of 0, which shows as empty.
        form_.pctBar().setMaximum(std::max(count, 1));
        form_.pctBar().setValue(done);
        form_.lblStatus().setCaption(localisedText("Copying", "global", "Copying") + " " + host::withTrailingSlash(oldFolder) + "*.*");
        // Painted at once: the whole upgrade runs inside the click handler, and the event loop
        // gets no turn to paint until UpgradeAll returns.
        form_.lblStatus().repaint();
    }

private:
    frmNeedUpdate& form_;
};

} // namespace

frmNeedUpdate::frmNeedUpdate(QWidget* parent) : Form("frmNeedUpdate", parent)
{
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setFixedSize(440, 220);
    setStartUpPosition(window::StartUpPosition::CenterScreen);
    setCaption("Old Dapplex content detected");
    lblInfo_ = new window::Label(*this, "lblInfo");
    lblInfo_->setGeometry(16, 12, 408, 40);
    lblInfo_->setWordWrap(true);
    lblInfo_->setCaption("Old dapplex content was detected.  Do you want to upgrade it to be compatible with Brantel 1.3?");
    lblBackup_ = new window::Label(*this, "lblBackup");
    lblBackup_->setGeometry(16, 56, 408, 20);
    window::FontSpec bold;
    bold.bold = true;
    lblBackup_->setFontSpec(bold);
    lblBackup_->setCaption("Original Assets will be backed up to \\Obsolete");
    lblStatus_ = new window::Frame(*this, "lblStatus");
    lblStatus_->setGeometry(16, 84, 408, 80);
    lblStatus_->setCaption("Ready");
    pctBar_ = new window::ProgressBar(*this, "pctBar", lblStatus_);
    pctBar_->setGeometry(12, 24, 384, 16);
    pctTot_ = new window::ProgressBar(*this, "pctTot", lblStatus_);
    pctTot_->setGeometry(12, 48, 384, 16);
    cmdUpgrade_ = new window::CommandButton(*this, "cmdUpgrade");
    cmdUpgrade_->setCaption("&Upgrade");
    cmdUpgrade_->setGeometry(200, 176, 108, 30);
    cmdDontUpgrade_ = new window::CommandButton(*this, "cmdDontUpgrade");
    cmdDontUpgrade_->setCaption("&Don't Upgrade");
    cmdDontUpgrade_->setGeometry(316, 176, 108, 30);
    setDefaultButton(cmdUpgrade_);
    setCancelButton(cmdDontUpgrade_);
    connect(cmdUpgrade_, &QPushButton::clicked, this, [this] { UpgradeAll(); });
    connect(cmdDontUpgrade_, &QPushButton::clicked, this, [this] { Unload(); });
}

void frmNeedUpdate::onLoad()
{
    Localisation().LoadStringsForForm(*this);
}

// Pairs failedSkins() and failureCauses() by index, since both are kept in the same order. Each
// name starts a new line after CR LF, and ": cause" is added only when FailureCauseText gives a
// non-empty text.
void frmNeedUpdate::reportSkinsLeftBehind(const OldSkinUpgrade& upgrade, const std::string& oldBase)
{
    const std::vector<std::string>& skins = upgrade.failedSkins();
    if (skins.empty())
        return;
    std::string names;
    for (std::size_t i = 0; i < skins.size(); ++i) {
        names += "\r\n" + skins[i];
        if (const std::string cause = FailureCauseText(upgrade.failureCauses()[i]); !cause.empty())
            names += ": " + cause;
    }
    window::MessageRequest message;
    message.text = localisedText("NotUpgraded", formName(), "These skins could not be upgraded and were left as they were in") +
                   " " + oldBase + ":" + names;
    message.title = caption();
    message.icon = window::MessageIcon::Exclamation;
    window::dialogs().messageBox(message);
}

void frmNeedUpdate::UpgradeAll()
{
    StatusProgress progress(*this);
    // With no game folder in the registry, the window unloads without touching anything, and no
    // message is shown.
    const std::string game = upgradeGameFolder();
    if (game.empty()) {
        Unload();
        return;
    }
    // The upgrade points the library's content root at this game for new KUIDs. Its destructor
    // sets the root back on every return of this method, the Cancel path included.
    OldSkinUpgrade upgrade(game, host::programFolder(), &progress);
    const std::string oldBase = upgrade.oldBase();
    const std::string newBase = upgrade.newBase();
    const std::vector<host::FolderEntry> folders = host::listFolder(oldBase, host::ListFolders | host::ListNoLinks);
    // The total bar counts every first-level folder, with links left out, whether or not it turns
    // out to be an old skin. The maximum is at least 1, so an empty Trains folder gives a maximum
    // of 1 and no steps.
    pctTot_->setMaximum(std::max<int>(int(folders.size()), 1));
    int done = 0;
    for (const host::FolderEntry& folder : folders) {
        const std::string oldFolder = oldBase + folder.name + "/";
        // Only a folder whose "skin.dat" resolves is tried. Any other folder is passed over
        // without being reported, but it still advances the total bar.
        if (host::resolvePath(oldFolder + "skin.dat")) {
            bool go = true;
            std::error_code error;
            // The error_code overload keeps is_directory from throwing on an unreadable target. An
            // error counts as "not a folder", so the skin is upgraded without a question.
            if (const auto target = host::resolvePath(newBase + folder.name); target && std::filesystem::is_directory(*target, error)) {
                window::MessageRequest question;
                question.text = folder.name + " " + localisedText("AlreadyExistsIn", formName(), "already exists in") + " " + newBase +
                                "\r\n\r\n" + localisedText("DoYouWantToOverwrite", formName(), "Do you want to overwrite it?");
                question.title = caption();
                question.icon = window::MessageIcon::Question;
                question.buttons = window::MessageButtons::YesNoCancel;
                const window::MessageAnswer answer = window::dialogs().messageBox(question);
                // Cancel stops before this skin and skips Unload, so the window stays open. Skins
                // upgraded before this one stay upgraded, and only the failures so far are
                // reported.
                if (answer == window::MessageAnswer::Cancel) {
                    reportSkinsLeftBehind(upgrade, oldBase);
                    return;
                }
                // "No" skips this skin without calling UpgradeFolder, so it is not among
                // failedSkins() and the final message does not name it.
                go = answer == window::MessageAnswer::Yes;
            }
            if (go)
                upgrade.UpgradeFolder(oldFolder, newBase + folder.name + "/");
        }
        pctTot_->setValue(++done);
    }
    reportSkinsLeftBehind(upgrade, oldBase);
    Unload();
}

} // namespace frame
