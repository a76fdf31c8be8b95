// The existing-name chooser.
#include "skinprojects/frmChooseExisting.h"

#include "frame/localisation/LocalisedText.h"

#include "host/FolderListing.h"
#include "host/Paths.h"
#include "host/Text.h"

#include <algorithm>

namespace skinprojects {

frmChooseExisting::frmChooseExisting()
    : ListChooser("frmChooseExisting"), lblInfo(*this, "lblInfo", this, 0), lstFolders(*this, "lstFolders", this),
      cmdOk(*this, "cmdOk", this), cmdCancel(*this, "cmdCancel", this)
{
    lblInfo.setCaption("Existing:");
    setUpChooser("Choose Existing", lstFolders, cmdOk, cmdCancel, 260, &lblInfo);
}

std::string frmChooseExisting::noTrainsText() const
{
    // This same text is both the placeholder entry and what canChoose checks against to recognise
    // that placeholder.
    return frame::localisedText("NoTrainsAvailable", "frmChooseExisting", "No skins saved in this game yet");
}

void frmChooseExisting::RefreshFolders()
{
    lstFolders.clear();
    lstFolders.setEnabled(true);
    std::vector<std::string> names;
    // Without a resolvable product folder the list stays empty and shows the placeholder.
    if (const auto product = host::resolvePath(host::normalizeSeparators(BrantelPath))) {
        const std::string trains = host::resolveForCreate(host::joinPath(*product, "World/Custom/Trains/"));
        // The trains folder is created when missing before it is listed.
        host::createFolders(trains);
        for (const host::FolderEntry& entry : host::listFolder(trains, host::ListFolders))
            names.push_back(entry.name);
    }
    // The stable sort keeps names that are equal without regard to case in their listing order.
    std::stable_sort(names.begin(), names.end(),
                     [](const std::string& a, const std::string& b) { return host::asciiCompareNoCase(a, b) < 0; });
    for (const std::string& name : names)
        lstFolders.addEntry(name);
    // With no names, the disabled list shows only the placeholder and has no current row.
    if (names.empty()) {
        lstFolders.setEnabled(false);
        lstFolders.addEntry(noTrainsText());
        lstFolders.setCurrentRow(-1);
    } else {
        // The first entry is preselected, then replaced by the first entry that equals the Tag
        // without regard to case.
        lstFolders.setListIndex(0);
        for (int i = 0; i < lstFolders.entryCount(); ++i)
            if (host::asciiEqualNoCase(lstFolders.entry(i), tag())) {
                lstFolders.setListIndex(i);
                break;
            }
    }
    updateOk();
}

bool frmChooseExisting::canChoose() const
{
    const std::string chosen = lstFolders.entry(lstFolders.listIndex());
    // Neither an empty entry nor the placeholder can be chosen.
    return !chosen.empty() && chosen != noTrainsText();
}

std::string frmChooseExisting::choice() const
{
    // A disabled list shows only the placeholder, so it hands back the empty text.
    return lstFolders.isEnabled() ? lstFolders.entry(lstFolders.listIndex()) : std::string();
}

} // namespace skinprojects
