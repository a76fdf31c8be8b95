// The save dialog.
#include "skinprojects/frmSave.h"

#include "skinprojects/LocalText.h"
#include "skinprojects/core/InstallCopy.h"
#include "skinprojects/core/OriginList.h"
#include "skinprojects/core/SkinName.h"
#include "skinprojects/core/SkinProjectSave.h"
#include "skinprojects/frmChooseEra.h"
#include "skinprojects/frmChooseExisting.h"
#include "skinprojects/frmInstall.h"

#include "frame/localisation/LocalisedText.h"
#include "frame/core/identity/ProgramIdentity.h"
#include "frame/state/ProgramState.h"
#include "frame/products/ProductList.h"
#include "frame/windowtools/mdlOnTop.h"

#include "host/Paths.h"
#include "host/Text.h"
#include "window/Dialogs.h"
#include "window/Settings.h"

#include <QGridLayout>

namespace skinprojects {

namespace {

// Every stored default of this dialog lives under the program title and the shared settings
// section. The saveSetting calls in SaveCheck write to the same pair, so a value saved there is
// what the next onLoad reads back, and `fallback` is passed on as the default.
std::string setting(const char* key, const char* fallback)
{
    return window::getSetting(frame::kProgramTitle, frame::kSettingsSection, key, fallback);
}

// The title is the program title unless a caller passes one; in this file only the replace
// question in SaveCheck passes its own localised title.
window::MessageAnswer ask(const std::string& text, window::MessageButtons buttons, window::MessageIcon icon,
                          const std::string& title = frame::kProgramTitle)
{
    return window::dialogs().messageBox({text, title, buttons, icon});
}

// `substr(0, 4)` on a shorter entry returns the whole entry, so "--" and "" are not separators;
// only an entry starting with four dashes is.
bool isOriginSeparator(std::string_view entry)
{
    return entry.substr(0, 4) == "----";
}

} // namespace

// The separators are normalised and the last slash dropped, then the text after the last '/' is
// taken. For example "a/b/Blue/" becomes "a/b/Blue" and then "Blue". A path with no '/' at all,
// such as "Blue", gives "" rather than itself, and onLoad then leaves Save disabled.
std::string ProposedSkinName(std::string CurrentSkinName)
{
    CurrentSkinName = host::withoutLastSlash(host::normalizeSeparators(CurrentSkinName));
    const std::size_t slash = CurrentSkinName.rfind('/');
    return slash == std::string::npos ? std::string() : CurrentSkinName.substr(slash + 1);
}

frmSave::frmSave(SaveRoadWindow& mainWindow)
    : window::Form("frmSave"), Frame1(*this, "Frame1", this), cmboSaveTo(*this, "cmboSaveTo", &Frame1),
      lstSaveTo(*this, "lstSaveTo", this), txtPath(*this, "txtPath", &Frame1), fraSkinProps(*this, "fraSkinProps", this),
      txtName(*this, "txtName", &fraSkinProps), cmdChoose(*this, "cmdChoose", &fraSkinProps),
      txtCompany(*this, "txtCompany", &fraSkinProps), cmboCountry(*this, "cmboCountry", &fraSkinProps),
      txtEra(*this, "txtEra", &fraSkinProps), cmdEra(*this, "cmdEra", &fraSkinProps), cmdSave(*this, "cmdSave", this),
      cmdCancel(*this, "cmdCancel", this),
      lblInfo([this](int index) {
          // Indices 0 to 3 (Name, Company, Origin, Era) belong in the skin properties frame, and 4
          // and 5 (Save to, Path) in Frame1. This must agree with the `labels` order and with the
          // grid positions used below.
          QWidget* parent = index >= 4 ? static_cast<QWidget*>(&Frame1) : static_cast<QWidget*>(&fraSkinProps);
          return new window::Label(*this, "lblInfo", parent, index);
      }),
      main_(mainWindow)
{
    setCaption("Save");
    setWindowFlag(Qt::WindowMinMaxButtonsHint, false);
    Frame1.setCaption("Save Options");
    fraSkinProps.setCaption("Skin Properties");
    const char* labels[] = {"Name:", "Company:", "Origin:", "Era:", "Save to:", "Path:"};
    // All six labels are loaded here because the layout code below indexes `lblInfo(0)` to
    // `lblInfo(5)` directly.
    for (int i = 0; i < 6; ++i)
        lblInfo.Load(i).setCaption(labels[i]);
    lstSaveTo.setVisible(false);
    txtPath.setReadOnly(true);
    txtName.setCaption("NewTrain");
    cmdChoose.setCaption("Choose Existing...");
    txtCompany.setCaption("Kelmor");
    cmboCountry.setFontSpec(window::FontSpec{"Lucida Console", 8.25f});
    txtEra.setReadOnly(true);
    cmdEra.setCaption("Choose Era...");
    cmdSave.setCaption("&Save");
    cmdSave.setDefault(true);
    // Save starts disabled. The textChanged handler and onLoad enable it only while the name is
    // non-empty.
    cmdSave.setEnabled(false);
    cmdCancel.setCaption("&Cancel");

    auto* options = new QGridLayout(&Frame1);
    options->addWidget(&lblInfo(4), 0, 0);
    options->addWidget(&cmboSaveTo, 0, 1);
    options->addWidget(&lblInfo(5), 1, 0);
    options->addWidget(&txtPath, 1, 1);
    auto* props = new QGridLayout(&fraSkinProps);
    props->addWidget(&lblInfo(0), 0, 0);
    props->addWidget(&txtName, 0, 1);
    props->addWidget(&cmdChoose, 0, 2);
    props->addWidget(&lblInfo(1), 1, 0);
    props->addWidget(&txtCompany, 1, 1, 1, 2);
    props->addWidget(&lblInfo(2), 2, 0);
    props->addWidget(&cmboCountry, 2, 1, 1, 2);
    props->addWidget(&lblInfo(3), 3, 0);
    props->addWidget(&txtEra, 3, 1);
    props->addWidget(&cmdEra, 3, 2);
    auto* layout = new QGridLayout(this);
    layout->addWidget(&Frame1, 0, 0, 1, 2);
    layout->addWidget(&fraSkinProps, 1, 0, 1, 2);
    layout->addWidget(&cmdSave, 2, 0);
    layout->addWidget(&cmdCancel, 2, 1);
    resize(460, 300);
    setDefaultButton(&cmdSave);
    setCancelButton(&cmdCancel);
    setStartUpPosition(window::StartUpPosition::CenterOwner);

    // cmboSaveTo and the hidden lstSaveTo are parallel lists filled together by FillProductList.
    // The entry at the same index in lstSaveTo is the product's path, which is shown in txtPath.
    connect(&cmboSaveTo, &QComboBox::currentIndexChanged, this, [this](int index) {
        txtPath.setCaption(lstSaveTo.entry(index));
    });
    // The user's keys, wheel, type-ahead and clicks pass over the separator
    // line (it cannot be chosen, see onLoad); a selection made by code that
    // lands on it moves one entry up, to the last continent.
    connect(&cmboCountry, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (isOriginSeparator(cmboCountry.entry(index)))
            cmboCountry.setListIndex(index - 1);
    });
    connect(&txtName, &QLineEdit::textChanged, this, [this] { cmdSave.setEnabled(!txtName.caption().empty()); });
    connect(&cmdChoose, &QPushButton::clicked, this, [this] { ChooseExisting(); });
    connect(&cmdEra, &QPushButton::clicked, this, [this] { ChooseEra(); });
    connect(&cmdSave, &QPushButton::clicked, this, [this] { SaveCheck(); });
    // Cancel empties the Tag before unloading, which is the dialog's "no result".
    connect(&cmdCancel, &QPushButton::clicked, this, [this] {
        setTag("");
        Unload();
    });
}

frmSave::~frmSave() = default;

void frmSave::onLoad()
{
    // The form's strings are loaded first, and the two button captions are then overwritten with
    // the global wording, so those two do not take the form's own text.
    frame::Localisation().LoadStringsForForm(*this);
    cmdCancel.setCaption(frame::localisedText("Cancel", "global", "&Cancel"));
    cmdSave.setCaption(frame::localisedText("Save", "global", "&Save"));
    txtName.setCaption(ProposedSkinName(main_.skin().CurrentSkinName));
    cmdSave.setEnabled(!txtName.caption().empty());
    txtCompany.setCaption(setting("Company", "Kelmor"));
    txtEra.setCaption(setting("Era", "2000"));
    if (main_.alwaysOnTop())
        frame::SetOnTop(*this, true, false);
    frame::FillProductList(cmboSaveTo, lstSaveTo);
    // txtPath is set once here for the initial selection; the currentIndexChanged handler keeps it
    // in step afterwards.
    txtPath.setCaption(lstSaveTo.entry(cmboSaveTo.listIndex()));

    // The tooltips are made on each load and released in onQueryUnload.
    tooltips_ = std::make_unique<frame::cTooltips>();
    tooltips_->Create(*this, frame::cTooltips::kBalloonStyle);
    tooltips_->AddTool(cmdChoose, 256, frame::localisedText("tipChooseExisting", "frmSave", ""));
    tooltips_->AddTool(txtName, 256, frame::localisedText("tipSkinName", "frmSave", ""));
    tooltips_->AddTool(txtCompany, 256, frame::localisedText("tipSkinCompany", "frmSave", ""));
    tooltips_->AddTool(cmboCountry, 256, frame::localisedText("tipSkinOrigin", "frmSave", ""));
    tooltips_->setMaxTipWidth(120);
    tooltips_->setTitle(std::string(frame::kProgramTitle) + " " + frame::localisedText("QuickTip", "global", "Quick tip"));
    tooltips_->setIcon(1);
    tooltips_->SetDelayTime(frame::cTooltips::kDelayAutoPop, 30000);

    // Each separator is disabled right after it is added, through its index `entryCount() - 1`, so
    // the user cannot choose it.
    cmboCountry.clear();
    for (std::string_view origin : OriginList()) {
        cmboCountry.addEntry(std::string(origin));
        if (isOriginSeparator(origin))
            cmboCountry.setEntryEnabled(cmboCountry.entryCount() - 1, false);
    }
    // The selection is cleared first, so a stored origin that matches no entry leaves the combo
    // with nothing chosen rather than the first entry.
    cmboCountry.setListIndex(-1);
    const std::string origin = setting("Origin", "Australasia");
    // The first entry exactly equal to the stored origin (by default "Australasia") is selected.
    for (int i = 0; i < cmboCountry.entryCount(); ++i)
        if (cmboCountry.entry(i) == origin) {
            cmboCountry.setListIndex(i);
            break;
        }
}

void frmSave::onQueryUnload(bool&, window::UnloadMode)
{
    // Any unload empties the Tag. The name set by accept therefore lasts only while the form is
    // hidden, not once it is unloaded.
    setTag("");
    tooltips_.reset();
}

void frmSave::onActivate()
{
    txtName.setFocus();
    txtName.selectAll();
}

// Load runs onLoad, which already proposes the name. It is set again here, and CurMode is reset.
void frmSave::SetupDefault()
{
    Load();
    txtName.setCaption(ProposedSkinName(main_.skin().CurrentSkinName));
    CurMode = 0;
}

void frmSave::ChooseExisting()
{
    // The chooser is given the current name in its Tag and the chosen product's path. It hands a
    // name back in its Tag, which is read before Unload; an empty Tag keeps the current name.
    frmChooseExisting chooser;
    chooser.Load();
    chooser.setTag(txtName.caption());
    chooser.BrantelPath = frame::GetProductPath(cmboSaveTo.listIndex(), lstSaveTo);
    chooser.RefreshFolders();
    chooser.Show(window::ShowMode::Modal, this);
    if (!chooser.tag().empty())
        txtName.setCaption(chooser.tag());
    chooser.Unload();
}

void frmSave::ChooseEra()
{
    // The era chooser follows the same Tag exchange as ChooseExisting: the current era goes in,
    // and a non-empty Tag replaces it.
    frmChooseEra chooser;
    chooser.Load();
    chooser.setTag(txtEra.caption());
    chooser.RefreshEras();
    chooser.Show(window::ShowMode::Modal, this);
    if (!chooser.tag().empty())
        txtEra.setCaption(chooser.tag());
    chooser.Unload();
}

void frmSave::SaveCheck()
{
    // The cleaned name is written back so the user sees what will be saved. Every check below uses
    // `name`, not the raw text.
    const std::string name = CleanSkinName(txtName.caption());
    txtName.setCaption(name);

    const std::string product = frame::GetProductPath(cmboSaveTo.listIndex(), lstSaveTo);
    // An empty product path is never resolved. Both it and a path that cannot be resolved lead to
    // the NoProduct message.
    const auto productFolder = product.empty() ? std::nullopt : host::resolvePath(product);
    if (!productFolder) {
        ask(frame::localisedText("NoProduct", "frmSave", "Choose a game to save the skin into."), window::MessageButtons::Ok,
            window::MessageIcon::Exclamation);
        return;
    }
    // P as the messages name it: the folder without its trailing "/", on a
    // line of its own, which the message box keeps whole.
    const std::string P = host::withoutTrailingSlashes(*productFolder);
    // When the product is not prepared, "No" ends with the not-saved message. "Yes" sets
    // InstallTargetPath before the modal install and tests again afterwards, because the install
    // can end without preparing the folder.
    if (!ProductIsPrepared(P)) {
        const std::string notSaving =
            withValue(frame::localisedText("NotSaving", "global", "The skin was not saved: the game in\r\n%s\r\nis not prepared."), P);
        if (ask(withValue(frame::localisedText("NotInstalled", "global", "The game in\r\n%s\r\nis not prepared for skins. Prepare it now?"), P),
                window::MessageButtons::YesNo, window::MessageIcon::Question) != window::MessageAnswer::Yes) {
            ask(notSaving, window::MessageButtons::Ok, window::MessageIcon::Exclamation);
            return;
        }
        InstallTargetPath = P;
        frmInstall install;
        install.Show(window::ShowMode::Modal, this);
        if (!ProductIsPrepared(P)) {
            ask(notSaving, window::MessageButtons::Ok, window::MessageIcon::Exclamation);
            return;
        }
    }

    // The Trains folder and the three defaults are written before the name checks. They therefore
    // take effect even when the name is then refused.
    const std::string trains = host::resolveForCreate(host::joinPath(P, "World/Custom/Trains/"));
    host::createFolders(trains);
    window::saveSetting(frame::kProgramTitle, frame::kSettingsSection, "Company", txtCompany.caption());
    window::saveSetting(frame::kProgramTitle, frame::kSettingsSection, "Origin", cmboCountry.text());
    window::saveSetting(frame::kProgramTitle, frame::kSettingsSection, "Era", txtEra.caption());

    if (name.empty()) {
        // No folder has an empty name: the save road takes this as a cancel.
        setTag("");
        Hide();
        return;
    }
    if (!IsSafeSkinName(name)) {
        ask(frame::localisedText("UnsafeName", "frmSave",
                      "A skin name cannot be \".\" or \"..\", begin or end with a blank, end with a dot or hold control characters."),
            window::MessageButtons::Ok, window::MessageIcon::Exclamation);
        return;
    }
    // An empty result means no folder of that name exists, so the save goes ahead at once.
    const std::string existing = ExistingProjectFolder(trains, name);
    if (existing.empty()) {
        accept(name, product);
        return;
    }
    // `existing` is joined directly to file names, so it ends with a separator. The folder counts
    // as a skin project only when both colormap.dat and skin.dat are present.
    if (!host::resolvePath(existing + "colormap.dat") || !host::resolvePath(existing + "skin.dat")) {
        ask(frame::localisedText("UnableToSave", "frmSave", "A folder of that name exists and is not a skin; choose another name."),
            window::MessageButtons::Ok, window::MessageIcon::Critical);
        return;
    }
    // Only "Yes" replaces the project. "No" and "Cancel" leave the dialog open with its Tag
    // unchanged.
    if (ask(host::joinedWithBlank(name, frame::localisedText("AlreadyExists", "global", "already exists. Do you want to replace it?")),
            window::MessageButtons::YesNoCancel, window::MessageIcon::Question,
            frame::localisedText("OverwriteExisting", "global", "Replace existing")) == window::MessageAnswer::Yes)
        accept(name, product);
}

// TrainsPath gets the product path as GetProductPath returned it, not the resolved `P`. Hide
// rather than Unload keeps the Tag readable by the caller.
void frmSave::accept(const std::string& name, const std::string& product)
{
    setTag(name);
    main_.skin().TrainsPath = product;
    frame::SaveLastProduct(lstSaveTo.entry(cmboSaveTo.listIndex()));
    Hide();
}

} // namespace skinprojects
