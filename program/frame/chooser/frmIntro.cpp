// The interface chooser.
//
// The list is rebuilt from disk by every load and by every return from the
// main window; what the chooser shows is never older than that.
#include "frame/chooser/frmIntro.h"

#include "frame/binding/DapplexLibrary.h"
#include "frame/core/interfaceheader/InterfaceHeader.h"
#include "frame/localisation/LocalisedText.h"
#include "frame/core/seams/MainWindowHandOver.h"
#include "frame/help/ProgramHelp.h"
#include "frame/core/identity/ProgramIdentity.h"
#include "frame/state/ProgramState.h"
#include "frame/core/singleinstance/SingleInstance.h"
#include "frame/windowtools/mdlMultiMonSizeDetect.h"
#include "frame/pictures/PictureLoading.h"
#include "host/FolderListing.h"
#include "host/ProgramFolder.h"
#include "window/ImageBox.h"
#include "window/ListView.h"
#include "window/Settings.h"
#include "window/StandardControls.h"
#include "window/Surface.h"

#include <QIcon>
#include <QPixmap>
#include <QPainter>

namespace frame {

namespace {

// These keys are read and written under kProgramTitle and kSettingsSection. LastInterface holds
// the name of the last interface opened; AlwaysLoad holds "1" or "0".
constexpr const char* kLastInterfaceKey = "LastInterface";
constexpr const char* kAlwaysLoadKey = "AlwaysLoad";
// Selected when no LastInterface is stored. It is compared exactly, spaces included, with the
// interface folder names.
constexpr const char* kDefaultInterface = "Default  800";
constexpr int kWidth = 800;
constexpr int kHeight = 600;
constexpr std::uint32_t kInk = 0xE6E6E6;      // colour values (0x00BBGGRR)
constexpr std::uint32_t kVersionInk = 0x9CB4C8;

// Interfaces are the subfolders of this folder, which also holds introscreen.bmp and listback.bmp.
std::string interfacesFolder()
{
    return host::programFolder() + "Interfaces/";
}

// The list's one icon, "interface": a small screen with a title bar.
window::Picture interfaceIcon()
{
    // The screen covers columns 1-14 and rows 2-12. Rows 2-4 are solid as a title bar, and the
    // border is columns 1 and 14 plus row 12. Row 14, columns 4-11, forms a stand, and the rest
    // stays 0xFFFFFF. For example, pixel (7, 8) gets 0xDCE6F0.
    host::Image image(16, 16);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            std::uint32_t pixel = 0xFFFFFF;
            const bool frame = x >= 1 && x <= 14 && y >= 2 && y <= 12;
            if (frame)
                pixel = (y <= 4) ? 0x3C5A82 : (x == 1 || x == 14 || y == 12) ? 0x3C5A82 : 0xDCE6F0;
            if (y == 14 && x >= 4 && x <= 11)
                pixel = 0x3C5A82;
            image.row(y)[x] = pixel;
        }
    return window::Picture(std::move(image));
}

// copy() gives the result its own pixel data, so it stays valid after the local Surface is gone,
// whatever asQImage shares with it.
QImage qImageOf(const window::Picture& picture)
{
    if (picture.empty())
        return {};
    const window::Surface pixels(picture.image());
    return pixels.asQImage().copy();
}

// index is -1 for single labels; lblInfo passes its element index. Each label is transparent,
// sizes itself to its text and is drawn in kInk.
window::Label* makeLabel(window::Form& form, std::string name, int index, int left, int top, bool bold)
{
    auto* label = new window::Label(form, std::move(name), nullptr, index);
    label->setTransparent(true);
    label->setAutoSize(true);
    window::FontSpec font;
    font.bold = bold;
    label->setFontSpec(font);
    label->setForeColour(kInk);
    label->move(left, top);
    return label;
}

} // namespace

// Element index of lblInfo goes at top 384 + 16 * index, which gives 384, 400 and 416. These are
// the rows of lblAuthor, lblRes and lblVer at left 432.
frmIntro::frmIntro(QWidget* parent)
    : Form("frmIntro", parent),
      lblInfo([this](int index) { return makeLabel(*this, "lblInfo", index, 320, 384 + 16 * index, false); })
{
    setWindowFlag(Qt::FramelessWindowHint);
    setCaption(kProgramTitle);
    setKeyPreview(true);
    setStartUpPosition(window::StartUpPosition::CenterScreen);
    setFocusPolicy(Qt::StrongFocus);
    setFixedSize(kWidth, kHeight);

    imgTitle_ = new window::ImageBox(*this, "imgTitle");
    imgTitle_->setGeometry(0, 0, 801, 41);
    imgClose_ = new window::ImageBox(*this, "imgClose");
    imgClose_->setGeometry(768, 7, 29, 30);
    imgClose_->setCursor(Qt::PointingHandCursor);

    LVInterfaces_ = new window::ListView(*this, "LVInterfaces");
    LVInterfaces_->setGeometry(104, 172, 132, 272);
    LVInterfaces_->addColumn("", "Interface Name", 132 - 240 / 15);

    picPreview_ = new window::ImageBox(*this, "picPreview");
    picPreview_->setStretch(true);
    picPreview_->setGeometry(320, 136, 312, 240);

    // Elements 0, 1 and 2 label the author, resolution and version rows, in the same order as
    // lblAuthor, lblRes and lblVer below.
    const char* infoTexts[] = {"%Author%", "%Resolution%", "%Created for version%"};
    for (int index = 0; index < 3; ++index)
        lblInfo.Load(index).setCaption(infoTexts[index]);
    lblAuthor_ = makeLabel(*this, "lblAuthor", -1, 432, 384, true);
    lblRes_ = makeLabel(*this, "lblRes", -1, 432, 400, true);
    lblVer_ = makeLabel(*this, "lblVer", -1, 432, 416, true);

    chkAlways_ = new window::CheckBox(*this, "chkAlways");
    chkAlways_->setGeometry(320, 448, 285, 13);
    chkAlways_->setCaption("%Auto Load%");
    chkAlways_->setForeColour(kInk);

    imgLoad_ = new window::ImageBox(*this, "imgLoad");
    imgLoad_->setGeometry(618, 441, 73, 25);
    imgLoad_->setCursor(Qt::PointingHandCursor);

    lblVersion_ = makeLabel(*this, "lblVersion", -1, 704, 576, false);
    lblVersion_->setForeColour(kVersionInk);
    // onLoad replaces %title% and %version% in this caption and then right-aligns the label.
    lblVersion_->setCaption("%title% %version%");

    // Started only by decideWhetherToShow. The interface then opens from the event loop, after
    // onLoad or ShowAgain has returned.
    tmrContinue_ = new window::Timer(*this, "tmrContinue", 1);

    connect(&imgClose_->mouse(), &window::MouseEvents::Click, this, [this] { Unload(); });
    connect(&imgLoad_->mouse(), &window::MouseEvents::Click, this, [this] { LoadCommand(); });
    // Only button 1 starts a drag, moving the frameless window by its title image.
    connect(&imgTitle_->mouse(), &window::MouseEvents::MouseDown, this, [this](int button, int, float, float) {
        if (button == 1)
            beginWindowDrag();
    });
    connect(LVInterfaces_, &QTreeWidget::itemSelectionChanged, this, [this] { ShowSelectedInterface(); });
    connect(LVInterfaces_, &QTreeWidget::itemDoubleClicked, this, [this] { LoadCommand(); });
    connect(chkAlways_, &QCheckBox::clicked, this, [this] {
        window::saveSetting(kProgramTitle, kSettingsSection, kAlwaysLoadKey, chkAlways_->value() == 1 ? "1" : "0");
    });
    // Fires once, because it disables itself first. If the interface cannot be opened, the hidden
    // chooser is shown so the user can choose.
    connect(tmrContinue_, &QTimer::timeout, this, [this] {
        tmrContinue_->setEnabled(false);
        if (!LoadCommand())
            Show();
    });
}

frmIntro::~frmIntro() = default;

void frmIntro::onLoad()
{
    // When another instance holds the lock, the load stops here: nothing is localised, listed or
    // shown.
    if (!acquireSingleInstance())
        return;
    Localisation().LoadStringsForForm(*this);
    SetupTooltips(cTooltips::kBalloonStyle);
    HelpFile = ProgramHelpFile();
    InstallProgramHelp();

    std::string version = lblVersion_->caption();
    const auto replace = [&version](std::string_view from, const std::string& to) {
        const std::size_t at = version.find(from);
        if (at != std::string::npos)
            version.replace(at, from.size(), to);
    };
    replace("%title%", kProgramTitle);
    replace("%version%", programVersionWithBuild());
    lblVersion_->setCaption(version);
    // Right-aligned: the text ends where the designed label ends.
    lblVersion_->move(kWidth - 8 - lblVersion_->width(), 576);

    // When this picture is empty, paintEvent fills a flat colour and blendCheckBoxIntoBackground
    // leaves the check box as it is.
    background_ = LoadPictureIfExists(interfacesFolder() + "introscreen.bmp");
    const window::Picture listBack = LoadPictureIfExists(interfacesFolder() + "listback.bmp");
    if (!listBack.empty()) {
        QPalette palette = LVInterfaces_->viewport()->palette();
        palette.setBrush(QPalette::Base, QBrush(QPixmap::fromImage(qImageOf(listBack))));
        LVInterfaces_->viewport()->setPalette(palette);
        LVInterfaces_->viewport()->setAutoFillBackground(true);
    }
    setWindowIcon(QIcon(QPixmap::fromImage(qImageOf(interfaceIcon()))));

    // The list must be built before decideWhetherToShow, which reads its count and selection.
    // ForceShow is cleared afterwards, so it affects this load only.
    BuildInterfaceList();
    decideWhetherToShow();
    ForceShow = false;
    update();

    blendCheckBoxIntoBackground();
    registerProduct();
}

void frmIntro::onUnload(bool&)
{
    tmrContinue_->setEnabled(false);
    tooltips_.HideTips();
}

void frmIntro::BuildInterfaceList()
{
    LVInterfaces_->clearItems();
    // Called before filtering, so the filter below compares against the current MonitorWidth and
    // MonitorHeight.
    EnumDisplayMonitors(this);
    const std::string last = window::getSetting(kProgramTitle, kSettingsSection, kLastInterfaceKey, kDefaultInterface);
    const window::Picture icon = interfaceIcon();
    int selected = -1;
    for (const host::FolderEntry& entry : host::listFolder(interfacesFolder(), host::ListFolders)) {
        const std::string folder = interfacesFolder() + entry.name + "/";
        // Folders without an interface file are left out of the list.
        if (!findInterfaceFile(folder))
            continue;
        int width = -1, height = -1;
        ReadInterfaceResolution(folder, width, height);
        // A resolution that cannot be read stays -1 and is left out, as is one larger than the
        // monitor. For example, 1024x768 on an 800x600 monitor is not listed.
        if (width == -1 || height == -1 || width > MonitorWidth() || height > MonitorHeight())
            continue;
        const int position = LVInterfaces_->addItem(folder, entry.name, icon);
        if (entry.name == last)
            selected = position;
    }
    // A "LastInterface" that names none of them: the first one, as the list
    // control selects by itself.
    if (selected < 0 && LVInterfaces_->itemCount() > 0)
        selected = 0;
    LVInterfaces_->selectPosition(selected);
    ShowSelectedInterface();
}

void frmIntro::ShowSelectedInterface()
{
    // Everything shown is the selected interface's own: a field its file
    // lacks, or every field of a file that cannot be read, shows empty, never
    // what the interface selected before had.
    picPreview_->setPicture({});
    const int position = LVInterfaces_->selectedPosition();
    std::optional<InterfaceHeader> header;
    if (position >= 0) {
        const std::string folder = LVInterfaces_->itemKey(position);
        picPreview_->setPicture(LoadPictureIfExists(folder + "screenshot.bmp"));
        header = ReadInterfaceHeader(folder);
    }
    // With no selection or no readable header, every field is shown empty.
    const InterfaceHeader shown = header.value_or(InterfaceHeader{});
    lblRes_->setCaption(shown.resolution.value_or(""));
    lblAuthor_->setCaption(shown.author.value_or(""));
    lblVer_->setCaption(shown.version.value_or(""));
}

void frmIntro::decideWhetherToShow()
{
    const bool hasSelection = LVInterfaces_->selectedPosition() >= 0;
    // A list of exactly one selected interface skips the chooser, whatever AlwaysLoad and
    // ForceShow say.
    if (LVInterfaces_->itemCount() == 1 && hasSelection) {
        Hide();
        tmrContinue_->setEnabled(true);
        return;
    }
    const std::string always = window::getSetting(kProgramTitle, kSettingsSection, kAlwaysLoadKey, "0");
    chkAlways_->setValue(always == "1" ? 1 : 0);
    // ForceShow overrides AlwaysLoad, so a forced showing always reaches the list. AlwaysLoad is
    // honoured only when something is selected.
    if (chkAlways_->value() == 1 && !ForceShow && hasSelection) {
        Hide();
        tmrContinue_->setEnabled(true);
        return;
    }
    Show();
}

bool frmIntro::LoadCommand()
{
    const int position = LVInterfaces_->selectedPosition();
    if (position < 0)
        return false;
    const std::string name = LVInterfaces_->itemText(position);
    MainWindowLauncher* launcher = mainWindowLauncher();
    // On failure nothing is saved and the chooser stays as it was. LastInterface is written only
    // once the main window has opened.
    if (!launcher || !launcher->openMainWindow(name))
        return false;
    window::saveSetting(kProgramTitle, kSettingsSection, kLastInterfaceKey, name);
    Hide();
    return true;
}

void frmIntro::onKeyPress(int& keyAscii)
{
    // A key already consumed, with keyAscii 0, is ignored. Any other key is swallowed and opens
    // the selected interface.
    if (keyAscii == 0)
        return;
    keyAscii = 0;
    LoadCommand();
}

void frmIntro::SetupTooltips(int flags)
{
    tooltips_.Create(*this, flags);
    const std::string tip = localisedText("chkAutoStartToolTip", formName());
    // The check box gets a tooltip only when localised text for it exists.
    if (!tip.empty())
        tooltips_.AddTool(*chkAlways_, 256, tip);
    tooltips_.setMaxTipWidth(120);
    const auto quickTip = Localisation().Item("QuickTip", "global");
    if (quickTip)
        tooltips_.setTitle(std::string(kProgramTitle) + " " + quickTip->Value);
    tooltips_.setIcon(1);
    tooltips_.SetDelayTime(cTooltips::kDelayAutoPop, 30000);
}

void frmIntro::blendCheckBoxIntoBackground()
{
    constexpr int x = 5010 / 15, y = 6690 / 15;
    // The sample point is a fixed position; a background too small to contain it leaves the check
    // box unchanged.
    if (background_.empty() || x >= background_.width() || y >= background_.height())
        return;
    const std::uint32_t pixel = background_.image().row(y)[x];
    // Swaps the lowest and third bytes and keeps the middle one. For example, 0x00112233 becomes
    // 0x00332211.
    const std::uint32_t colour = ((pixel & 0xFF) << 16) | (pixel & 0xFF00) | ((pixel >> 16) & 0xFF);
    chkAlways_->setBackColour(colour);
    chkAlways_->setAutoFillBackground(true);
}

void frmIntro::registerProduct()
{
    DapplexLibrary& library = DapplexLibrary::instance();
    // The remaining calls run only when adding the product reached the library.
    if (!library.VNL_AddThisProduct("Brantel", "Dapplex"))
        return;
    library.VNL_SetBuildNumber(kProgramRevision);
    library.VNL_SetProductName(kProgramTitle);
    library.VNL_SetVersionNumber(programVersion());
    // The library is shut down after the build, name and version are set.
    library.VNL_Shutdown();
}

void frmIntro::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    if (background_.empty()) {
        painter.fillRect(rect(), QColor(28, 34, 42));
        return;
    }
    painter.drawImage(0, 0, qImageOf(background_));
}

frmIntro& InterfaceChooser()
{
    // Made once, at the first call, and never deleted; every caller gets the same chooser.
    static frmIntro* chooser = new frmIntro;
    return *chooser;
}

void frmIntro::ShowAgain()
{
    tmrContinue_->setEnabled(false);
    // Rebuilt on every return, so interface folders added or removed in the meantime show up.
    BuildInterfaceList();
    if (ForceShow) {
        // A forced showing refreshes the check box from the settings but skips the
        // single-interface and AlwaysLoad paths of decideWhetherToShow.
        chkAlways_->setValue(window::getSetting(kProgramTitle, kSettingsSection, kAlwaysLoadKey, "0") == "1" ? 1 : 0);
        Show();
    } else {
        decideWhetherToShow();
    }
    ForceShow = false;
}

void showInterfaceChooser(bool forceShow)
{
    frmIntro& chooser = InterfaceChooser();
    chooser.ForceShow = forceShow;
    // The first call loads the chooser, which runs onLoad; later calls go through ShowAgain.
    if (chooser.isLoaded())
        chooser.ShowAgain();
    else
        chooser.Load();
}

} // namespace frame
