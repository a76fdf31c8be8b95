// The era chooser.
#include "skinprojects/frmChooseEra.h"

#include "frame/localisation/LocalisedText.h"

#include "host/Text.h"

namespace skinprojects {

frmChooseEra::frmChooseEra()
    : ListChooser("frmChooseEra"), lstEras(*this, "lstEras", this), cmdOk(*this, "cmdOk", this),
      cmdCancel(*this, "cmdCancel", this)
{
    // Several eras can be selected at once.
    lstEras.setSelectionMode(QAbstractItemView::ExtendedSelection);
    setUpChooser("Choose Era", lstEras, cmdOk, cmdCancel, 220);
}

void frmChooseEra::onLoad()
{
    ListChooser::onLoad();
    lstEras.clear();
    // Entries: the "all" text, 1800 to 1900 in steps of 20, 1910 to 2000 in steps of 10, and the
    // "future" text, each inserted into its sorted place.
    addSorted(frame::localisedText("EraAll", "frmChooseEra", "All eras"));
    for (int year = 1800; year <= 1900; year += 20)
        addSorted(std::to_string(year));
    for (int year = 1910; year <= 2000; year += 10)
        addSorted(std::to_string(year));
    addSorted(frame::localisedText("EraFuture", "frmChooseEra", "Future"));
}

void frmChooseEra::addSorted(const std::string& text)
{
    int at = 0;
    // The new text goes after every entry that compares less or equal without regard to case, so
    // equal entries keep their arrival order.
    while (at < lstEras.entryCount() && host::asciiCompareNoCase(lstEras.entry(at), text) <= 0)
        ++at;
    lstEras.insertItem(at, QString::fromUtf8(text.c_str()));
}

void frmChooseEra::RefreshEras()
{
    // The Tag is split at every ",". Pieces are matched exactly and case-sensitively, with no
    // blanks trimmed, so "1900, 2000" selects 1900 but not 2000.
    std::string rest = tag();
    std::vector<std::string> pieces;
    for (std::size_t comma; (comma = rest.find(',')) != std::string::npos; rest.erase(0, comma + 1))
        pieces.push_back(rest.substr(0, comma));
    pieces.push_back(rest);
    for (const std::string& piece : pieces)
        for (int i = 0; i < lstEras.entryCount(); ++i)
            if (lstEras.entry(i) == piece) {
                // Only adds to the selection; entries already selected stay selected.
                lstEras.item(i)->setSelected(true);
                break;
            }
    updateOk();
}

bool frmChooseEra::canChoose() const
{
    return !lstEras.selectedItems().isEmpty();
}

std::string frmChooseEra::choice() const
{
    std::string eras;
    // The result is in list order, not in the order of selection.
    for (int i = 0; i < lstEras.entryCount(); ++i)
        if (lstEras.item(i)->isSelected())
            eras += (eras.empty() ? "" : ",") + lstEras.entry(i);
    return eras;
}

} // namespace skinprojects
