// The install dialog.
#include "skinprojects/frmInstall.h"

#include "skinprojects/LocalText.h"

#include "frame/ProgramIdentity.h"
#include "frame/ProgramState.h"

#include "host/ProgramFolder.h"
#include "window/Dialogs.h"

#include <QCoreApplication>
#include <QProgressBar>
#include <QVBoxLayout>

namespace skinprojects {

frmInstall::frmInstall()
    : window::Form("frmInstall"), tmrDelayStart(*this, "tmrDelayStart", 100), lblInstallTo(*this, "lblInstallTo", this),
      lblPleaseWait(*this, "lblPleaseWait", this), pctFile(new QProgressBar(this))
{
    setCaption("Installing Dapplex");
    setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    lblInstallTo.setCaption("%InstallTo%");
    lblInstallTo.setWordWrap(true);
    lblPleaseWait.setCaption("%PleaseWait%");
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(&lblInstallTo);
    layout->addWidget(&lblPleaseWait);
    layout->addWidget(pctFile);
    resize(380, 120);
    setStartUpPosition(window::StartUpPosition::CenterOwner);
    connect(&tmrDelayStart, &QTimer::timeout, this, [this] {
        tmrDelayStart.setEnabled(false);
        Install();
    });
}

void frmInstall::onLoad()
{
    frame::Localisation().LoadStringsForForm(*this);
    lblInstallTo.setCaption(
        withValue(localText("InstallTo", "frmInstall", "Installing the content into %s"), InstallTargetPath));
    pctFile->setMaximum(4);
    pctFile->setValue(0);
    lastReport = {};
    tmrDelayStart.setEnabled(true);
}

void frmInstall::Install()
{
    repaint();
    const std::string source = host::programFolder() + "_inst";
    InstallCallbacks callbacks;
    callbacks.pumpMessages = [] { QCoreApplication::processEvents(); };
    callbacks.fileDone = [this] { pctFile->setValue(std::min(pctFile->value() + 1, pctFile->maximum())); };
    lastReport = {};
    BackupAllSubFolders(source, source, InstallTargetPath, 2, callbacks, lastReport);
    if (!lastReport.ok())
        window::dialogs().messageBox(
            {withValue(localText("InstallFailed", "frmInstall", "%s files of the content could not be copied."),
                       std::to_string(lastReport.failures.size())),
             frame::kProgramTitle, window::MessageButtons::Ok, window::MessageIcon::Exclamation});
    Unload();
}

} // namespace skinprojects
