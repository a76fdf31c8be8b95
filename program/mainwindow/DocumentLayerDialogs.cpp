// The document's layer dialogs over the main window.
#include "mainwindow/DocumentLayerDialogs.h"

#include "mainwindow/frmMainNew.h"

#include "document/LayerDialogOwner.h"
#include "document/frmDocument.h"
#include "document/frmLogoChooser.h"
#include "document/frmTextDesigner.h"

#include "host/Paths.h"

namespace mainwindow {

namespace {

// The main window as the dialogs see it; it is the window of the call
// being served.
class MainWindowOwner : public document::LayerDialogOwner {
public:
    // Set by made() before each dialog is fetched, and null until then. Every override
    // dereferences it, so a dialog may call them only after it has been made.
    frmMainNew* main = nullptr;

    document::OpenSkin& skin() override { return main->skin(); }
    document::frmDocument* ActiveForm() override { return main->ActiveForm; }
    std::string AppPath() const override { return main->AppPath; }
    // False when the main window has no on-top command.
    bool alwaysOnTop() const override { return main->cmdOnTop && main->cmdOnTop->checked(); }
    // The main window's colour dialog is seeded with `colour`. When ShowColor reports false, no
    // colour is returned; otherwise the colour picked in the dialog is returned.
    std::optional<std::uint32_t> chooseColour(std::uint32_t colour) override
    {
        main->CD.Color = colour;
        if (!main->CD.ShowColor())
            return std::nullopt;
        return main->CD.Color;
    }
};

class DocumentLayerDialogs;
// Points at the newest instance. An instance clears it on destruction only while it is still
// current, so destroying an older instance cannot clear a newer one.
DocumentLayerDialogs* current = nullptr;

class DocumentLayerDialogs : public LayerDialogs {
public:
    DocumentLayerDialogs() { current = this; }
    ~DocumentLayerDialogs() override
    {
        if (current == this)
            current = nullptr;
    }

    void addText(frmMainNew& main) override
    {
        document::frmTextDesigner& dialog = designer(main);
        dialog.SetupAddBox();
        dialog.Show(window::ShowMode::Modal, &main);
    }
    void addLogo(frmMainNew& main) override
    {
        document::frmLogoChooser& dialog = chooser(main);
        dialog.SetupAddBox();
        dialog.Show(window::ShowMode::Modal, &main);
    }
    void editText(frmMainNew& main, document::clsFontProperties& layer) override
    {
        document::frmTextDesigner& dialog = designer(main);
        dialog.ReadValuesFromLayer(layer);
        dialog.Show(window::ShowMode::Modal, &main);
    }
    void editLogo(frmMainNew& main, document::clsImageProperties& layer, const std::string& logoName) override
    {
        document::frmLogoChooser& dialog = chooser(main);
        dialog.ReadValuesFromLayer(layer);
        // The logo is selected after the list is refreshed, so the selection is made in the
        // freshly loaded list.
        dialog.RefreshLogos();
        dialog.SelectLogo(logoName);
        dialog.Show(window::ShowMode::Modal, &main);
    }

    document::frmLogoChooser* logoChooser() const { return chooser_.get(); }
    document::frmTextDesigner* textDesigner() const { return designer_.get(); }

private:
    document::frmTextDesigner& designer(frmMainNew& main) { return made(designer_, main); }
    document::frmLogoChooser& chooser(frmMainNew& main) { return made(chooser_, main); }

    // The dialog serving `main`, made at its first use.
    template <class Dialog>
    Dialog& made(std::unique_ptr<Dialog>& dialog, frmMainNew& main)
    {
        // The owner is shared by both dialogs and repointed on every call. A dialog made for one
        // main window then serves whichever main window made the latest call.
        owner_.main = &main;
        // Each dialog is made once with the shared owner and kept loaded afterwards. Later calls
        // reuse the same object, whatever state it was left in.
        if (!dialog)
            dialog = std::make_unique<Dialog>(owner_);
        return *dialog;
    }

    MainWindowOwner owner_;
    std::unique_ptr<document::frmTextDesigner> designer_;
    std::unique_ptr<document::frmLogoChooser> chooser_;
};

} // namespace

std::unique_ptr<LayerDialogs> makeDocumentLayerDialogs()
{
    return std::make_unique<DocumentLayerDialogs>();
}

document::frmLogoChooser* installedLogoChooser()
{
    // Null unless this instance is the installed seam. It is therefore null once main() installs
    // null, and also null while the dialog has not been made yet.
    return current && installedLayerDialogs().get() == current ? current->logoChooser() : nullptr;
}

document::frmTextDesigner* installedTextDesigner()
{
    return current && installedLayerDialogs().get() == current ? current->textDesigner() : nullptr;
}

} // namespace mainwindow
