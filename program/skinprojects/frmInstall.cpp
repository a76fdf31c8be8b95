// The install dialog.
#include "skinprojects/frmInstall.h"

#include "skinprojects/LocalText.h"

#include "frame/LocalisedText.h"
#include "frame/ProgramIcon.h"
#include "frame/ProgramIdentity.h"
#include "frame/ProgramState.h"

#include "host/ProgramFolder.h"
#include "window/Dialogs.h"

#include <QCoreApplication>
#include <QProgressBar>
#include <QHBoxLayout>
#include <QPixmap>
#include <QVBoxLayout>

namespace skinprojects {

namespace {

constexpr int kIconSide = 32;

// A folder path that a wrapping label breaks only after its separators: a
// word joiner after every other character keeps the line breaker from
// parting it at a hyphen or a dot, and its blanks do not break.
QString pathBrokenAtSeparators(const std::string& path)
{
    const QString wordJoiner(QChar(0x2060)), noBreakSpace(QChar(0x00A0)), breakHere(QChar(0x200B));
    const QString text = QString::fromUtf8(path);
    QString shown;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        shown += c == u' ' ? noBreakSpace : QString(c);
        // Surrogate pairs stay together.
        if (c.isHighSurrogate() || i + 1 == text.size())
            continue;
        shown += c == u'/' ? breakHere : wordJoiner;
    }
    return shown;
}

} // namespace

frmInstall::frmInstall()
    : window::Form("frmInstall"), tmrDelayStart(*this, "tmrDelayStart", 100), lblInstallTo(*this, "lblInstallTo", this),
      lblPleaseWait(*this, "lblPleaseWait", this), pctFile(new QProgressBar(this)), imgIcon(*this, "imgIcon", this)
{
    setCaption("Installing Dapplex");
    setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setWindowIcon(frame::programIcon());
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
    if (!InstallTargetPath.empty() && at != std::string::npos)
        lblInstallTo.QLabel::setText(QString::fromUtf8(installTo.substr(0, at)) + pathBrokenAtSeparators(InstallTargetPath) +
                                     QString::fromUtf8(installTo.substr(at + InstallTargetPath.size())));
    imgIcon.setPicture(window::Picture::fromQImage(frame::programIcon().pixmap(kIconSide, kIconSide).toImage()));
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
            {withValue(frame::localisedText("InstallFailed", "frmInstall", "%s files of the content could not be copied."),
                       std::to_string(lastReport.failures.size())),
             frame::kProgramTitle, window::MessageButtons::Ok, window::MessageIcon::Exclamation});
    Unload();
}

} // namespace skinprojects
