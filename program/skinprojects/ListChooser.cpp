// The list choosers' common form.
#include "skinprojects/ListChooser.h"

#include "frame/localisation/LocalisedText.h"
#include "frame/state/ProgramState.h"

#include <QVBoxLayout>

namespace skinprojects {

ListChooser::ListChooser(std::string formName) : window::Form(std::move(formName)) {}

void ListChooser::setUpChooser(const std::string& caption, window::ListBox& list, window::CommandButton& ok,
                               window::CommandButton& cancel, int width, QWidget* above)
{
    // The buttons are kept as pointers for updateOk, choose and onLoad, so they have to live as
    // long as the form uses them.
    ok_ = &ok;
    cancel_ = &cancel;
    setCaption(caption);
    setWindowFlag(Qt::WindowMinMaxButtonsHint, false);
    ok.setCaption("&Ok");
    ok.setDefault(true);
    // OK starts disabled and is enabled only once updateOk runs, on a list change or when a
    // subclass calls it.
    ok.setEnabled(false);
    cancel.setCaption("&Cancel");
    // The layout is parented to the form; `above`, when given, comes first, then the list, OK and
    // Cancel in one column.
    auto* layout = new QVBoxLayout(this);
    if (above)
        layout->addWidget(above);
    layout->addWidget(&list);
    layout->addWidget(&ok);
    layout->addWidget(&cancel);
    resize(width, 320);
    setDefaultButton(&ok);
    setCancelButton(&cancel);
    setStartUpPosition(window::StartUpPosition::CenterOwner);

    // The rules read the selection or the current row; OK follows both.
    connect(&list, &QListWidget::itemSelectionChanged, this, [this] { updateOk(); });
    connect(&list, &QListWidget::currentRowChanged, this, [this] { updateOk(); });
    connect(&list, &QListWidget::itemDoubleClicked, this, [this] {
        // A double click goes through the same enabled check as the button, so it cannot hand back
        // a choice that canChoose refuses.
        if (ok_->isEnabled())
            choose();
    });
    connect(&ok, &QPushButton::clicked, this, [this] { choose(); });
    connect(&cancel, &QPushButton::clicked, this, [this] {
        // The empty Tag is set before hiding, and callers read it as no choice.
        setTag("");
        Hide();
    });
}

void ListChooser::updateOk()
{
    ok_->setEnabled(canChoose());
}

void ListChooser::choose()
{
    setTag(choice());
    Hide();
}

void ListChooser::onLoad()
{
    frame::Localisation().LoadStringsForForm(*this);
    cancel_->setCaption(frame::localisedText("Cancel", "global", "&Cancel"));
}

void ListChooser::onQueryUnload(bool&, window::UnloadMode)
{
    // A close by any other means also clears the Tag; `cancel` is left as it is, so the close goes
    // ahead.
    setTag("");
}

} // namespace skinprojects
