// The install dialog.
#include "skinprojects/frmInstall.h"

#include "skinprojects/LocalText.h"

#include "frame/localisation/FailureCause.h"
#include "frame/localisation/LocalisedText.h"
#include "frame/windowtools/ProgramIcon.h"
#include "frame/core/identity/ProgramIdentity.h"
#include "frame/state/ProgramState.h"

#include "host/ProgramFolder.h"
#include "window/Dialogs.h"
#include "window/PathText.h"

#include <QCoreApplication>
#include <QProgressBar>
#include <QHBoxLayout>
#include <QPixmap>
#include <QVBoxLayout>

namespace skinprojects {

namespace {

// Side in pixels, used both for the image box and for the pixmap taken from the program icon.
constexpr int kIconSide = 32;

} // namespace

frmInstall::frmInstall()
    : window::Form("frmInstall"), tmrDelayStart(*this, "tmrDelayStart", 100), lblInstallTo(*this, "lblInstallTo", this),
      lblPleaseWait(*this, "lblPleaseWait", this), pctFile(new QProgressBar(this)), imgIcon(*this, "imgIcon", this)
{
    setCaption("Installing Dapplex");
    // A tool window with only a title bar; without a close button hint, the user cannot close it
    // while the copy runs.
    setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setWindowIcon(frame::programIcon());
    // Placeholder captions, replaced in onLoad once the localised texts are loaded.
    lblInstallTo.setCaption("%InstallTo%");
    lblInstallTo.setWordWrap(true);
    lblPleaseWait.setCaption("%PleaseWait%");
    auto* texts = new QVBoxLayout;
    texts->addWidget(&lblInstallTo);
    texts->addWidget(&lblPleaseWait);
    texts->addWidget(pctFile);
    imgIcon.setFixedSize(kIconSide, kIconSide);
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(&imgIcon, 0, Qt::AlignTop);
    layout->addLayout(texts, 1);
    resize(420, 120);
    setStartUpPosition(window::StartUpPosition::CenterOwner);
    connect(&tmrDelayStart, &QTimer::timeout, this, [this] {
        // The timer stops itself before installing, so each load runs Install only once.
        tmrDelayStart.setEnabled(false);
        Install();
    });
}

void frmInstall::onLoad()
{
    frame::Localisation().LoadStringsForForm(*this);
    const std::string installTo =
        withValue(frame::localisedText("InstallTo", "frmInstall", "Installing the content into %s"), InstallTargetPath);
    lblInstallTo.setCaption(installTo);
    // What the label shows: the same text, the folder wrapped only at its
    // separators.
    const std::size_t at = installTo.find(InstallTargetPath);
    // When the path is found in the text, the label text is rebuilt around it so it wraps only
    // after separators; otherwise the plain caption stays.
    if (!InstallTargetPath.empty() && at != std::string::npos)
        lblInstallTo.QLabel::setText(
            QString::fromUtf8(installTo.substr(0, at)) +
            window::pathForWrapping(QString::fromUtf8(InstallTargetPath), window::PathBreaks::AfterSeparators) +
            QString::fromUtf8(installTo.substr(at + InstallTargetPath.size())));
    imgIcon.setPicture(window::Picture::fromQImage(frame::programIcon().pixmap(kIconSide, kIconSide).toImage()));
    // fileDone clamps at this maximum, so more than four reported steps keep the bar full.
    pctFile->setMaximum(4);
    pctFile->setValue(0);
    // Cleared so that a previous load's outcome is not read as this one's.
    lastReport = {};
    // The copy starts from the timer, after the dialog has been shown.
    tmrDelayStart.setEnabled(true);
}

void frmInstall::Install()
{
    // Repainting first draws the texts before the copy blocks the window.
    repaint();
    const std::string source = host::programFolder() + "_inst";
    InstallCallbacks callbacks;
    callbacks.pumpMessages = [] { QCoreApplication::processEvents(); };
    callbacks.fileDone = [this] { pctFile->setValue(std::min(pctFile->value() + 1, pctFile->maximum())); };
    lastReport = {};
    InstallContentSet(source, InstallTargetPath, callbacks, lastReport);
    // The message counts the failed files and adds the cause of the first error through withCause.
    if (!lastReport.ok())
        window::dialogs().messageBox(
            {frame::withCause(withValue(frame::localisedText("InstallFailed", "frmInstall", "%s files of the content could not be copied."),
                                 std::to_string(lastReport.failures.size())),
                       lastReport.firstError),
             frame::kProgramTitle, window::MessageButtons::Ok, window::MessageIcon::Exclamation});
    // Unloads after every install, whether it failed or not.
    Unload();
}

} // namespace skinprojects
