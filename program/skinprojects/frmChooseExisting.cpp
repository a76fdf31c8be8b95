// The existing-name chooser.
#include "skinprojects/frmChooseExisting.h"


#include "frame/LocalisedText.h"
#include "frame/ProgramState.h"

#include "host/FolderListing.h"
#include "host/Paths.h"
#include "host/Text.h"

#include <QVBoxLayout>

#include <algorithm>

namespace skinprojects {

frmChooseExisting::frmChooseExisting()
    : window::Form("frmChooseExisting"), lblInfo(*this, "lblInfo", this, 0), lstFolders(*this, "lstFolders", this),
      cmdOk(*this, "cmdOk", this), cmdCancel(*this, "cmdCancel", this)
{
    setCaption("Choose Existing");
    setWindowFlag(Qt::WindowMinMaxButtonsHint, false);
    lblInfo.setCaption("Existing:");
    cmdOk.setCaption("&Ok");
    cmdOk.setDefault(true);
    cmdOk.setEnabled(false);
    cmdCancel.setCaption("&Cancel");
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(&lblInfo);
    layout->addWidget(&lstFolders);
    layout->addWidget(&cmdOk);
    layout->addWidget(&cmdCancel);
    resize(260, 320);
    setDefaultButton(&cmdOk);
    setCancelButton(&cmdCancel);
    setStartUpPosition(window::StartUpPosition::CenterOwner);

    connect(&lstFolders, &QListWidget::currentRowChanged, this, [this] { updateOk(); });
    connect(&lstFolders, &QListWidget::itemDoubleClicked, this, [this] {
        if (cmdOk.isEnabled())
            ok();
    });
    connect(&cmdOk, &QPushButton::clicked, this, [this] { ok(); });
    connect(&cmdCancel, &QPushButton::clicked, this, [this] {
        setTag("");
        Hide();
    });
}

void frmChooseExisting::onLoad()
{
    frame::Localisation().LoadStringsForForm(*this);
    cmdCancel.setCaption(frame::localisedText("Cancel", "global", "&Cancel"));
}

void frmChooseExisting::onQueryUnload(bool&, window::UnloadMode)
{
    setTag("");
}

std::string frmChooseExisting::noTrainsText() const
{
    return frame::localisedText("NoTrainsAvailable", "frmChooseExisting", "No skins saved in this game yet");
}

void frmChooseExisting::RefreshFolders()
{
    lstFolders.clear();
    lstFolders.setEnabled(true);
    std::vector<std::string> names;
    if (const auto product = host::resolvePath(host::normalizeSeparators(BrantelPath))) {
        const std::string trains = host::resolveForCreate(host::joinPath(*product, "World/Custom/Trains/"));
        host::createFolders(trains);
        for (const host::FolderEntry& entry : host::listFolder(trains, host::ListFolders))
            names.push_back(entry.name);
    }
    std::stable_sort(names.begin(), names.end(),
                     [](const std::string& a, const std::string& b) { return host::asciiCompareNoCase(a, b) < 0; });
    for (const std::string& name : names)
        lstFolders.addEntry(name);
    if (names.empty()) {
        lstFolders.setEnabled(false);
        lstFolders.addEntry(noTrainsText());
        lstFolders.setCurrentRow(-1);
    } else {
        lstFolders.setListIndex(0);
        for (int i = 0; i < lstFolders.entryCount(); ++i)
            if (host::asciiEqualNoCase(lstFolders.entry(i), tag())) {
                lstFolders.setListIndex(i);
                break;
            }
    }
    updateOk();
}

void frmChooseExisting::updateOk()
{
    const std::string chosen = lstFolders.entry(lstFolders.listIndex());
    cmdOk.setEnabled(!chosen.empty() && chosen != noTrainsText());
}

void frmChooseExisting::ok()
{
    setTag("");
    if (lstFolders.isEnabled())
        setTag(lstFolders.entry(lstFolders.listIndex()));
    Hide();
}

} // namespace skinprojects
