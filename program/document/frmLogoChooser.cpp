// The logo library dialog.
#include "document/frmLogoChooser.h"

#include "document/core/LogoBlit.h"
#include "document/core/ViewIndex.h"
#include "document/core/WholeNumber.h"
#include "document/frmDocument.h"

#include "frame/localisation/LocalisedText.h"
#include "frame/core/identity/ProgramIdentity.h"

#include "host/Paths.h"
#include "host/Text.h"

#include "window/Dialogs.h"
#include "window/InputCodes.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QStyle>
#include <QVBoxLayout>

namespace document {

namespace {

// The form name serves both as the window's name and as the localisation section for its texts.
constexpr const char* kLogoChooserForm = "frmLogoChooser";

std::string chooserItemText(const QTreeWidgetItem* item)
{
    // Returns the text of column 0, or an empty string for a null item, so callers can pass
    // `highlightedNode()` directly.
    return item ? item->text(0).toUtf8().toStdString() : std::string();
}

} // namespace

// The controls are named for localisation. `parts_` is the layer-dialog helper shared with the
// clone options, the mirror note, the OK and Cancel buttons and the cancel caption.
frmLogoChooser::frmLogoChooser(LayerDialogOwner& owner)
    : window::Form(kLogoChooserForm), cmdBrowse(*this, "cmdBrowse", this), TV(this), picPreview(*this, "picPreview", this),
      fraImageProperties(*this, "fraImageProperties", this), chkHoriz(*this, "chkHoriz", &fraImageProperties),
      chkVert(*this, "chkVert", &fraImageProperties), fraCloneOptions(*this, "fraCloneOptions", this),
      optnMirror([this](int index) { return new window::OptionButton(*this, "optnMirror", &fraCloneOptions, index); }),
      lblMirrorNote(*this, "lblMirrorNote", this), cmdok(*this, "cmdok", this), cmdCancel(*this, "cmdCancel", this),
      lblRefreshing(*this, "lblRefreshing", this), ProgBar(*this, "ProgBar", this), owner_(owner),
      parts_(*this, owner, {fraCloneOptions, optnMirror, lblMirrorNote, cmdok, cmdCancel}, "&Cancel")
{
    parts_.setUpWindow("Logo Library");
    setKeyPreview(true);
    cmdBrowse.setCaption("Browse for new Logo...");
    TV.setHeaderHidden(true);
    TV.setMinimumSize(220, 300);
    picPreview.setFixedSize(220, 200);
    picPreview.setBackColour(0xFFFFFF);
    fraImageProperties.setCaption("Image Properties");
    chkHoriz.setCaption("Mirror Horizontally");
    chkVert.setCaption("Mirror Vertically");
    parts_.setUpControls();
    // OK stays disabled until a highlighted row has decoded into a logo.
    cmdok.setEnabled(false);
    lblRefreshing.setCaption("Refreshing Logos...");
    lblRefreshing.setVisible(false);
    ProgBar.setVisible(false);

    auto* properties = new QVBoxLayout(&fraImageProperties);
    properties->addWidget(&chkHoriz);
    properties->addWidget(&chkVert);
    auto* cloning = new QVBoxLayout(&fraCloneOptions);
    // There are three clone options, indices 0 to 2; `ok` makes a clone for option 1 or 2.
    for (int i = 0; i < 3; ++i)
        cloning->addWidget(&optnMirror(i));
    auto* right = new QVBoxLayout;
    right->addWidget(&picPreview);
    right->addWidget(&fraImageProperties);
    right->addWidget(&fraCloneOptions);
    right->addWidget(&lblMirrorNote);
    right->addStretch(1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(&cmdok);
    buttons->addWidget(&cmdCancel);
    right->addLayout(buttons);
    auto* left = new QVBoxLayout;
    left->addWidget(&cmdBrowse);
    left->addWidget(&TV, 1);
    left->addWidget(&lblRefreshing);
    left->addWidget(&ProgBar);
    auto* all = new QHBoxLayout(this);
    all->addLayout(left, 1);
    all->addLayout(right);

    // The filter on the tree catches the Delete key; see `eventFilter`.
    TV.installEventFilter(this);
    // A click, the keys, type-ahead and a selection taken away (Ctrl+Space)
    // each move the highlight; every one of them runs the click handling.
    connect(&TV, &QTreeWidget::itemClicked, this, [this] { followHighlight(); });
    connect(&TV, &QTreeWidget::currentItemChanged, this, [this] { followHighlight(); });
    connect(&TV, &QTreeWidget::itemSelectionChanged, this, [this] { followHighlight(); });
    // A double-click acts as OK only when OK is enabled, that is, when a decoded logo is
    // highlighted.
    connect(&TV, &QTreeWidget::itemDoubleClicked, this, [this] {
        if (cmdok.isEnabled())
            ok();
    });
    // A mirror toggle redraws the preview only while the tree has a current row.
    connect(&chkHoriz, &QCheckBox::toggled, this, [this] {
        if (TV.currentItem())
            drawPreview();
    });
    connect(&chkVert, &QCheckBox::toggled, this, [this] {
        if (TV.currentItem())
            drawPreview();
    });
    connect(&cmdBrowse, &QPushButton::clicked, this, [this] { Browse(); });
    connect(&cmdok, &QPushButton::clicked, this, [this] { ok(); });
    connect(&cmdCancel, &QPushButton::clicked, this, [this] { cancel(); });
}

frmLogoChooser::~frmLogoChooser() = default;

std::string frmLogoChooser::logoFolder() const
{
    return host::joinPath(host::normalizeSeparators(owner_.AppPath()), "logos");
}

void frmLogoChooser::onLoad()
{
    parts_.loadTexts();
    // The list is built before `finishLoad` sets the tooltips.
    RefreshLogos();
    parts_.finishLoad(kLogoChooserForm, {{&cmdBrowse, "tipBrowse"}, {&cmdok, "tipCmdOk"}});
    TV.setToolTip(QString::fromUtf8(frame::localisedText("tipTreeView", kLogoChooserForm, "").c_str()));
}

void frmLogoChooser::onUnload(bool&)
{
    parts_.unload();
}

void frmLogoChooser::onActivate()
{
    // The library has the keys, so that Return presses the default button:
    // a focused button would take it itself, and Browse comes first.
    TV.setFocus();
}

// Clearing `edited_` makes `ok` add a new layer instead of editing one.
void frmLogoChooser::SetupAddBox()
{
    parts_.startAdd();
    edited_ = nullptr;
}

void frmLogoChooser::ReadValuesFromLayer(clsImageProperties& layer)
{
    // `Load` runs first so the tree exists before the layer's logo is looked up by its exact text.
    Load();
    if (QTreeWidgetItem* node = findNode(layer.LayerText, false))
        selectNode(node);
    // The mirroring value holds bit flags, one per axis; with both bits set, both boxes are
    // checked.
    const int bits = toWhole(layer.Mirroring);
    chkHoriz.setChecked((bits & kMirrorLeftRight) != 0);
    chkVert.setChecked((bits & kMirrorTopBottom) != 0);
    edited_ = &layer;
    parts_.startEdit();
}

void frmLogoChooser::SelectLogo(const std::string& logoName)
{
    if (QTreeWidgetItem* node = findNode(logoName, true))
        selectNode(node);
}

bool frmLogoChooser::clickNode(const std::string& text)
{
    QTreeWidgetItem* node = findNode(text, false);
    if (node)
        selectNode(node);
    return node != nullptr;
}

QTreeWidgetItem* frmLogoChooser::highlightedNode() const
{
    // A tree that takes the focus gets a current row of its own, drawn
    // without the highlight: the user has chosen nothing yet.
    QTreeWidgetItem* item = TV.currentItem();
    return item && item->isSelected() ? item : nullptr;
}

std::string frmLogoChooser::selectedText() const
{
    return chooserItemText(highlightedNode());
}

// Walks every row depth-first, group children included, and returns the first match. The
// `const_cast` is there only because the iterator takes a non-const tree.
QTreeWidgetItem* frmLogoChooser::findNode(const std::string& text, bool ignoreCase) const
{
    for (QTreeWidgetItemIterator it(const_cast<QTreeWidget*>(&TV)); *it; ++it) {
        const std::string nodeText = chooserItemText(*it);
        if (ignoreCase ? host::asciiEqualNoCase(nodeText, text) : nodeText == text)
            return *it;
    }
    return nullptr;
}

void frmLogoChooser::selectNode(QTreeWidgetItem* item)
{
    // The handling runs once, also when the row was highlighted already.
    following_ = false;
    TV.scrollToItem(item);
    TV.setCurrentItem(item);
    following_ = true;
    nodeClick();
}

void frmLogoChooser::followHighlight()
{
    // One highlight change can emit three signals. Comparing against `handled_` makes only the
    // first of them load the logo.
    if (following_ && highlightedNode() != handled_)
        nodeClick();
}

void frmLogoChooser::RefreshLogos()
{
    // The highlighted name is remembered so the same logo can be highlighted again by its text
    // after the tree is rebuilt.
    const std::string remembered = selectedText();
    const std::vector<std::string> files = listLogoFiles(logoFolder());
    following_ = false;
    // `clear` deletes the items, so `handled_` must not keep pointing at one of them.
    handled_ = nullptr;
    // Hiding the tree hands its focus on; it takes it back once shown.
    const bool hadFocus = TV.hasFocus();
    TV.setVisible(false);
    TV.clear();
    // The bar advances once per top-level row, not per file, and values are clamped to the
    // maximum. For example, 5 files in 2 groups give a maximum of 4 and the values 0 and 1.
    ProgBar.setMaximum(std::max(0, int(files.size()) - 1));
    ProgBar.setVisible(true);
    lblRefreshing.setVisible(true);
    const QIcon logoIcon = style()->standardIcon(QStyle::SP_FileIcon);
    const QIcon groupIcon = style()->standardIcon(QStyle::SP_DirIcon);
    QTreeWidgetItem* reselect = nullptr;
    auto addNode = [&](QTreeWidgetItem* item, const LogoNode& node) {
        item->setText(0, QString::fromUtf8(node.text.c_str()));
        item->setIcon(0, node.group ? groupIcon : logoIcon);
        if (node.text == remembered)
            reselect = item;
    };
    int i = 0;
    for (const LogoNode& root : buildLogoTree(files)) {
        auto* item = new QTreeWidgetItem(&TV);
        addNode(item, root);
        for (const LogoNode& child : root.children)
            addNode(new QTreeWidgetItem(item), child);
        ProgBar.setValue(std::min(i++, ProgBar.maximum()));
    }
    ProgBar.setVisible(false);
    lblRefreshing.setVisible(false);
    const bool empty = TV.topLevelItemCount() == 0;
    // An empty folder shows a placeholder row and disables the tree, and `nodeClick` refuses to
    // load from a disabled tree.
    if (empty)
        new QTreeWidgetItem(&TV, QStringList{QString::fromUtf8(frame::localisedText("noLogosFound", kLogoChooserForm, "No logos found").c_str())});
    TV.setEnabled(!empty);
    following_ = true;
    if (reselect)
        selectNode(reselect);
    else
        nodeClick(); // nothing highlighted: no preview, OK disabled
    TV.setVisible(true);
    if (hadFocus)
        TV.setFocus();
    if (parts_.mode() == LayerDialogMode::Add)
        cmdok.setCaption(frame::localisedText("Add", "global", "&Add"));
}

void frmLogoChooser::warn(const std::string& text)
{
    window::dialogs().messageBox({text, frame::kProgramTitle, window::MessageButtons::Ok, window::MessageIcon::Exclamation});
}

void frmLogoChooser::nodeClick()
{
    // OK is enabled first; every path that fails to decode a logo reaches the end, which disables
    // it again.
    cmdok.setEnabled(true);
    logo_.reset();
    logoName_.clear();
    handled_ = highlightedNode();
    const std::string text = chooserItemText(handled_);
    if (TV.isEnabled() && !text.empty()) {
        // A row whose text yields no path, or whose file does not resolve, such as a group row,
        // falls through to an empty preview. A decode failure warns with the cache's error and
        // then falls through as well.
        const std::string path = logoFilePath(logoFolder(), text);
        if (!path.empty() && host::resolvePath(path)) {
            const DecodedLogo& decoded = cache_.get(path);
            if (decoded.image) {
                logo_ = decoded.image;
                logoName_ = text;
                logoWidth_ = logo_->width;
                logoHeight_ = logo_->height;
                drawPreview();
                return;
            }
            warn(text + ": " + decoded.error);
        }
    }
    logoWidth_ = logoHeight_ = 0;
    drawPreview();
    cmdok.setEnabled(false);
}

void frmLogoChooser::drawPreview()
{
    if (!logo_) {
        picPreview.setPicture(window::Picture());
        picPreview.Cls();
        return;
    }
    // Mirroring is applied to a copy, so `logo_` stays unmirrored for later toggles.
    host::Image shown = *logo_;
    MirrorSurface(shown, chkHoriz.isChecked(), chkVert.isChecked());
    picPreview.setPicture(window::Picture(std::move(shown)));
    picPreview.Cls();
}

void frmLogoChooser::WriteValuesToLayer(clsImageProperties& layer)
{
    layer.LayerText = logoName_;
    layer.path = logoFilePath(logoFolder(), layer.LayerText);
    layer.Width = float(logoWidth_);
    layer.Height = float(logoHeight_);
    // The two flags are added, so checking both boxes stores both bits.
    layer.Mirroring = float((chkHoriz.isChecked() ? kMirrorLeftRight : 0) + (chkVert.isChecked() ? kMirrorTopBottom : 0));
    frmDocument* doc = owner_.ActiveForm();
    // The layer shows on the active document's selected pane, or on view 0 when no document is
    // active.
    layer.DisplayView = std::int16_t(doc ? doc->LastViewSelect : 0);
    // The clone style is written only when adding; an edit keeps the layer's existing style.
    if (parts_.mode() == LayerDialogMode::Add)
        layer.MirrorStyle = float(parts_.chosenCloneOption());
}

void frmLogoChooser::ok()
{
    // Only the highlighted row's logo, and only one that decoded, may become
    // a layer.
    if (highlightedNode() != handled_)
        nodeClick();
    if (!logo_ || !isSafeLogoName(logoName_))
        return;
    owner_.skin().Saved = false;
    frmDocument* doc = owner_.ActiveForm();
    clsImageProperties* layer = nullptr;
    if (parts_.mode() == LayerDialogMode::Add) {
        clsImageLayers& list = owner_.skin().ImageList;
        layer = list.Add("", logoName_, "");
        WriteValuesToLayer(*layer);
        const int option = parts_.chosenCloneOption();
        // A clone is created on the view opposite the selected pane, and the two layers are linked
        // both ways.
        if (option == 1 || option == 2) {
            clsImageProperties* clone = list.Add("", logoName_, "");
            WriteValuesToLayer(*clone);
            if (doc)
                clone->DisplayView = std::int16_t(GetOppositeView(doc->LastViewSelect));
            layer->LinkedLayer = clone;
            clone->LinkedLayer = layer;
        }
    } else if (edited_ && owner_.skin().ImageList.contains(edited_)) {
        layer = edited_;
        WriteValuesToLayer(*layer);
        if (clsImageProperties* clone = layer->LinkedLayer) {
            clone->LayerText = layer->LayerText;
            clone->path = layer->path;
            clone->Width = layer->Width;
            clone->Height = layer->Height;
            if (doc)
                doc->UpdateImageLayerPos(layer->DisplayView, layer->X, layer->Y, layer);
        }
    }
    if (doc) {
        // The surfaces are read again first, so the views show the new logo.
        doc->InitImageLayers();
        doc->RepaintAllViews();
        // The new or edited layer becomes the document's selected logo layer.
        if (layer)
            doc->LastImageLayer = layer;
    }
    Hide();
}

void frmLogoChooser::cancel()
{
    Hide();
}

void frmLogoChooser::Browse()
{
    const auto chosen = window::dialogs().openFile({"", "Bitmap Files (*.bmp)|*.bmp", ""});
    if (!chosen)
        return;
    std::string error;
    // `addLogoFile` puts the chosen bitmap into the logos folder and returns its name, or fills
    // `error` on failure. After the refresh, the new logo is highlighted by its exact name when it
    // appears in the tree.
    const auto name = addLogoFile(*chosen, logoFolder(), cache_, error);
    if (!name) {
        warn(error);
        return;
    }
    RefreshLogos();
    if (QTreeWidgetItem* node = findNode(*name, false))
        selectNode(node);
    else
        nodeClick();
}

void frmLogoChooser::deleteSelectedLogo()
{
    const std::string text = selectedText();
    // Deletion needs an enabled tree, a name that passes `isSafeLogoName`, an existing file and a
    // Yes answer. The list is rebuilt only when the file was really deleted.
    if (!TV.isEnabled() || !isSafeLogoName(text))
        return;
    if (!host::resolvePath(logoFilePath(logoFolder(), text)))
        return;
    const auto answer = window::dialogs().messageBox({frame::localisedText("PermDelete", "global", "Permanently delete ") + text + "?",
                                                      frame::kProgramTitle, window::MessageButtons::YesNo,
                                                      window::MessageIcon::Question});
    if (answer != window::MessageAnswer::Yes)
        return;
    if (deleteLogoFile(logoFolder(), text, cache_))
        RefreshLogos();
}

bool frmLogoChooser::eventFilter(QObject* watched, QEvent* event)
{
    // The Delete key belongs to the tree: it deletes only what the tree has
    // selected, whatever else the window holds.
    if (watched == &TV && event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete) {
        deleteSelectedLogo();
        return true;
    }
    return window::Form::eventFilter(watched, event);
}

void frmLogoChooser::onKeyUp(int& keyCode, int)
{
    // F5 rebuilds the list from the folder and highlights the same logo again if it is still
    // there.
    if (keyCode == window::kKeyF5) {
        keyCode = 0;
        RefreshLogos();
    }
}

} // namespace document
