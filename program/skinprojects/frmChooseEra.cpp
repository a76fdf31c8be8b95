// The era chooser.
#include "skinprojects/frmChooseEra.h"


#include "frame/LocalisedText.h"
#include "frame/ProgramState.h"

#include "host/Text.h"

#include <QVBoxLayout>

namespace skinprojects {

frmChooseEra::frmChooseEra()
    : window::Form("frmChooseEra"), lstEras(*this, "lstEras", this), cmdOk(*this, "cmdOk", this),
      cmdCancel(*this, "cmdCancel", this)
{
    setCaption("Choose Era");
    setWindowFlag(Qt::WindowMinMaxButtonsHint, false);
    lstEras.setSelectionMode(QAbstractItemView::ExtendedSelection);
    cmdOk.setCaption("&Ok");
    cmdOk.setDefault(true);
    cmdOk.setEnabled(false);
    cmdCancel.setCaption("&Cancel");
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(&lstEras);
    layout->addWidget(&cmdOk);
    layout->addWidget(&cmdCancel);
    resize(220, 320);
    setDefaultButton(&cmdOk);
    setCancelButton(&cmdCancel);
    setStartUpPosition(window::StartUpPosition::CenterOwner);

    connect(&lstEras, &QListWidget::itemSelectionChanged, this, [this] { updateOk(); });
    connect(&lstEras, &QListWidget::itemDoubleClicked, this, [this] {
        if (cmdOk.isEnabled())
            ok();
    });
    connect(&cmdOk, &QPushButton::clicked, this, [this] { ok(); });
    connect(&cmdCancel, &QPushButton::clicked, this, [this] {
        setTag("");
        Hide();
    });
}

void frmChooseEra::onLoad()
{
    frame::Localisation().LoadStringsForForm(*this);
    cmdCancel.setCaption(frame::localisedText("Cancel", "global", "&Cancel"));
    lstEras.clear();
    addSorted(frame::localisedText("EraAll", "frmChooseEra", "All eras"));
    for (int year = 1800; year <= 1900; year += 20)
        addSorted(std::to_string(year));
    for (int year = 1910; year <= 2000; year += 10)
        addSorted(std::to_string(year));
    addSorted(frame::localisedText("EraFuture", "frmChooseEra", "Future"));
}

void frmChooseEra::onQueryUnload(bool&, window::UnloadMode)
{
    setTag("");
}

void frmChooseEra::addSorted(const std::string& text)
{
    int at = 0;
    while (at < lstEras.entryCount() && host::asciiCompareNoCase(lstEras.entry(at), text) <= 0)
        ++at;
    lstEras.insertItem(at, QString::fromUtf8(text.c_str()));
}

void frmChooseEra::RefreshEras()
{
    std::string rest = tag();
    std::vector<std::string> pieces;
    for (std::size_t comma; (comma = rest.find(',')) != std::string::npos; rest.erase(0, comma + 1))
        pieces.push_back(rest.substr(0, comma));
    pieces.push_back(rest);
    for (const std::string& piece : pieces)
        for (int i = 0; i < lstEras.entryCount(); ++i)
            if (lstEras.entry(i) == piece) {
                lstEras.item(i)->setSelected(true);
                break;
            }
    updateOk();
}

void frmChooseEra::updateOk()
{
    cmdOk.setEnabled(!lstEras.selectedItems().isEmpty());
}

void frmChooseEra::ok()
{
    std::string eras;
    for (int i = 0; i < lstEras.entryCount(); ++i)
        if (lstEras.item(i)->isSelected())
            eras += (eras.empty() ? "" : ",") + lstEras.entry(i);
    setTag(eras);
    Hide();
}

} // namespace skinprojects
