// The open and create dialog.
#include "skinprojects/frmOpen.h"

#include "skinprojects/FolderKuidLookups.h"

#include "frame/binding/DapplexLibrary.h"
#include "frame/localisation/LocalisedText.h"
#include "frame/core/identity/ProgramIdentity.h"
#include "frame/state/ProgramState.h"
#include "frame/products/ProductList.h"
#include "frame/windowtools/mdlOnTop.h"
#include "frame/pictures/PictureLoading.h"

#include "host/Paths.h"
#include "host/ProgramFolder.h"
#include "host/Text.h"
#include "window/Dialogs.h"
#include "window/InputCodes.h"
#include "window/MousePointer.h"
#include "window/Twips.h"

#include <QApplication>
#include <QGridLayout>
#include <QStyle>

namespace skinprojects {

namespace {

// Each tree item carries its index into nodes_ and its node's key; selectKey searches on the key.
constexpr int kNodeRole = Qt::UserRole;
constexpr int kOpenKeyRole = Qt::UserRole + 1;

// Standard style icons by node kind; any other value gets an empty icon.
QIcon iconOf(NodePicture picture)
{
    QStyle* style = QApplication::style();
    switch (picture) {
    case NodePicture::Base: return style->standardIcon(QStyle::SP_DirIcon);
    case NodePicture::Skin: return style->standardIcon(QStyle::SP_FileIcon);
    case NodePicture::Template: return style->standardIcon(QStyle::SP_FileDialogDetailedView);
    }
    return {};
}

} // namespace

frmOpen::frmOpen(SaveRoadWindow& mainWindow)
    : window::Form("frmOpen"), Frame1(*this, "Frame1", this), cmboOpenFrom(*this, "cmboOpenFrom", &Frame1),
      lstOpenFrom(*this, "lstOpenFrom", this), txtPath(*this, "txtPath", &Frame1), TV(this), picBlack(this),
      imgMain(*this, "imgMain", &picBlack), imgPreviewTop(*this, "imgPreviewTop", &picBlack),
      imgPreviewFront(*this, "imgPreviewFront", &picBlack), imgPreviewSide(*this, "imgPreviewSide", &picBlack),
      chkShowTemplate(*this, "chkShowTemplate", this), cmdDelete(*this, "cmdDelete", this),
      cmdNew(*this, "cmdNew", this), cmdCancel(*this, "cmdCancel", this),
      lblInfo([this](int index) { return new window::Label(*this, "lblInfo", &Frame1, index); }), main_(mainWindow)
{
    setCaption("Open");
    setWindowFlag(Qt::WindowMinMaxButtonsHint, false);
    setKeyPreview(true);
    Frame1.setCaption("Product Options");
    // Labels of the lblInfo array are created on first use by the factory given in the
    // constructor, under these indexes.
    lblInfo.Load(4).setCaption("Product:");
    lblInfo.Load(0).setCaption("Path:");
    // The hidden list holds the product paths in step with the combo box: the path box shows the
    // entry at the combo's index.
    lstOpenFrom.setVisible(false);
    txtPath.setReadOnly(true);
    TV.setHeaderHidden(true);
    TV.setObjectName("TV");
    picBlack.setObjectName("picBlack");
    picBlack.setAutoFillBackground(true);
    QPalette black = picBlack.palette();
    black.setColor(QPalette::Window, Qt::black);
    picBlack.setPalette(black);
    // The black box is a fixed 5535 by 6615 twips. The main picture fills it; the mask previews
    // form a top strip, a front panel from 1800 twips down, and a side strip from 4200 twips down.
    picBlack.setFixedSize(window::pixelsFromTwips(5535), window::pixelsFromTwips(6615));
    imgMain.setGeometry(0, 0, window::pixelsFromTwips(5535), window::pixelsFromTwips(6615));
    imgPreviewTop.setGeometry(0, 0, window::pixelsFromTwips(5535), window::pixelsFromTwips(1815));
    imgPreviewFront.setGeometry(0, window::pixelsFromTwips(1800), window::pixelsFromTwips(1815), window::pixelsFromTwips(2415));
    imgPreviewSide.setGeometry(0, window::pixelsFromTwips(4200), window::pixelsFromTwips(5535), window::pixelsFromTwips(2415));
    for (window::ImageBox* image : {&imgMain, &imgPreviewTop, &imgPreviewFront, &imgPreviewSide})
        image->setStretch(true);
    chkShowTemplate.setCaption("Show &Template");
    chkShowTemplate.setVisible(false);
    cmdDelete.setCaption("&Delete");
    cmdDelete.setVisible(false);
    // Delete and New stay disabled until a node that can be opened is selected.
    cmdDelete.setEnabled(false);
    cmdNew.setCaption("Create &New");
    cmdNew.setDefault(true);
    cmdNew.setEnabled(false);
    cmdCancel.setCaption("&Cancel");

    auto* options = new QGridLayout(&Frame1);
    options->addWidget(&lblInfo(4), 0, 0);
    options->addWidget(&cmboOpenFrom, 0, 1);
    options->addWidget(&lblInfo(0), 1, 0);
    options->addWidget(&txtPath, 1, 1);
    auto* layout = new QGridLayout(this);
    layout->addWidget(&Frame1, 0, 0, 1, 3);
    layout->addWidget(&TV, 1, 0, 1, 2);
    layout->addWidget(&picBlack, 1, 2);
    layout->addWidget(&chkShowTemplate, 2, 2);
    layout->addWidget(&cmdDelete, 3, 0);
    layout->addWidget(&cmdNew, 3, 1);
    layout->addWidget(&cmdCancel, 3, 2);
    resize(720, 560);
    setDefaultButton(&cmdNew);
    setCancelButton(&cmdCancel);
    setStartUpPosition(window::StartUpPosition::CenterOwner);

    connect(&cmboOpenFrom, &QComboBox::currentIndexChanged, this, [this](int index) {
        // Index changes while the form is not loaded are ignored.
        if (!isLoaded())
            return;
        RefreshFolders();
        // After relisting, the path box shows the newly chosen product's path.
        txtPath.setCaption(lstOpenFrom.entry(index));
    });
    // The row the dialog works on is the highlighted one, however the
    // highlight moved (a click, the keys, a selection taken away).
    connect(&TV, &QTreeWidget::currentItemChanged, this, [this] { nodeSelected(); });
    connect(&TV, &QTreeWidget::itemSelectionChanged, this, [this] { nodeSelected(); });
    connect(&TV, &QTreeWidget::itemClicked, this, [this] { nodeSelected(); });
    // A double click acts only when the New or Open button is enabled, that is, on a node that can
    // be chosen.
    connect(&TV, &QTreeWidget::itemDoubleClicked, this, [this] {
        if (cmdNew.isEnabled())
            confirm();
    });
    // Ticked shows the three mask previews in place of the main picture.
    connect(&chkShowTemplate, &QCheckBox::toggled, this, [this](bool ticked) {
        imgMain.setVisible(!ticked);
        imgPreviewTop.setVisible(ticked);
        imgPreviewFront.setVisible(ticked);
        imgPreviewSide.setVisible(ticked);
    });
    connect(&cmdNew, &QPushButton::clicked, this, [this] { confirm(); });
    connect(&cmdDelete, &QPushButton::clicked, this, [this] { deleteSelected(); });
    // Cancel only hides the dialog; the user's close is what clears the result, in onQueryUnload.
    connect(&cmdCancel, &QPushButton::clicked, this, [this] { Hide(); });
}

frmOpen::~frmOpen() = default;

void frmOpen::onLoad()
{
    frame::FillProductList(cmboOpenFrom, lstOpenFrom);
    // The path box starts with the path of the product the combo box shows after filling.
    txtPath.setCaption(lstOpenFrom.entry(cmboOpenFrom.listIndex()));
    frame::Localisation().LoadStringsForForm(*this);
    cmdCancel.setCaption(frame::localisedText("Cancel", "global", "&Cancel"));
    // The dialog stays on top whenever the main window does.
    if (main_.alwaysOnTop())
        frame::SetOnTop(*this, true, false);
}

void frmOpen::onQueryUnload(bool&, window::UnloadMode mode)
{
    // Closed by the user: no result. The road's own unload keeps it.
    if (mode != window::UnloadMode::FormCode) {
        setTag("");
        chosen_.clear();
    }
}

void frmOpen::onKeyUp(int& keyCode, int)
{
    // The KUID lookups are refreshed first, since the saved-project listing resolves KUIDs through
    // them.
    if (keyCode == window::kKeyF5 || keyCode == window::kKeyBrowserRefresh) {
        RefreshFolderKuids();
        RefreshFolders();
    }
}

void frmOpen::setMode(OpenMode mode)
{
    // Loading first ensures the controls exist before their captions change. RefreshFolders reads
    // mode_, so a listing made before this call still reflects the earlier mode.
    Load();
    mode_ = mode;
    if (mode == OpenMode::Open) {
        setCaption(frame::localisedText("OpenExistingSkin", "frmOpen", "Open a Saved Skin"));
        cmdNew.setCaption(frame::localisedText("Open", "global", "&Open"));
        cmdDelete.setVisible(true);
    } else {
        setCaption(frame::localisedText("CreateNew", "frmOpen", "Create a New Skin"));
        cmdNew.setCaption(frame::localisedText("CreateNewSkin", "frmOpen", "Create &New"));
        cmdDelete.setVisible(false);
    }
}

std::string frmOpen::productFolder() const
{
    const std::string folder = frame::GetProductPath(cmboOpenFrom.listIndex(), lstOpenFrom);
    // A bare "/" counts as no product folder.
    return folder == "/" ? std::string() : folder;
}

void frmOpen::RefreshFolders()
{
    TV.clear();
    // nodes_ is cleared together with the tree, so no item is left holding an index into old
    // nodes.
    nodes_.clear();
    clearPreviews();
    cmdNew.setEnabled(false);
    cmdDelete.setEnabled(false);
    // Without an existing product folder there is nothing to list.
    const std::string product = productFolder();
    // A listing is made only when the product folder exists; otherwise the tree stays empty.
    if (!product.empty() && host::resolvePath(product)) {
        if (mode_ == OpenMode::Open)
            listSavedProjects();
        else
            listCreateChoices();
    }
    fillTree();
    const bool open = mode_ == OpenMode::Open;
    chkShowTemplate.setVisible(open);
    // Create mode always shows the masks; Open mode shows them only when the box is ticked.
    const bool masks = !open || chkShowTemplate.value() == 1;
    imgMain.setVisible(!masks);
    imgPreviewTop.setVisible(masks);
    imgPreviewFront.setVisible(masks);
    imgPreviewSide.setVisible(masks);
    TV.update();
    window::setMousePointer(*this, window::kDefaultPointer);
}

void frmOpen::listSavedProjects()
{
    const std::string product = productFolder();
    const std::string trains = host::withTrailingSlash(product) + "World/Custom/Trains/";
    const std::string appPath = host::programFolder();
    // Each project's KUID is resolved to a folder inside the program folder or the product.
    SavedProjectListing listing = ListSavedProjects(trains, [&](const std::string& kuid) {
        return GetDirectoryFromKuid(kuid, false, appPath, product);
    });
    // The KUID texts of the listed projects stay here: the open road reads
    // those of the chosen one from its folders.
    nodes_ = std::move(listing.nodes);
}

void frmOpen::listCreateChoices()
{
    frame::DapplexLibrary& library = frame::DapplexLibrary::instance();
    const std::string product = host::withTrailingSlash(productFolder());
    std::vector<FoundAsset> assets;
    // Templates and skins are searched in three places: the product's custom and dispatcher
    // folders, and the program folder.
    library.SetAssetFilter("dapplex-template, dapplex-skin");
    library.SearchFolderAssets(product + "World/Custom/", "Dapplex");
    library.SearchFolderAssets(product + "World/Dispatcher/", "Downloads");
    library.SearchFolderAssets(host::programFolder(), "skins");
    // A count that cannot be read gives no assets.
    const int count = library.CountAssets().value_or(0);
    // A missing value becomes the empty text; every value is trimmed.
    auto text = [](std::optional<std::string> value) { return std::string(host::trimBlanks(value.value_or(""))); };
    for (int i = 0; i < count; ++i) {
        FoundAsset asset;
        asset.kind = text(library.GetAssetKind(i));
        asset.username = text(library.GetAssetUsername(i));
        asset.kuid = text(library.GetAssetKUIDString(i));
        // An asset without a folder path keeps an empty root and folder.
        if (const auto paths = library.GetAssetFolderPath(i)) {
            asset.root = std::string(host::trimBlanks(paths->first));
            asset.folder = std::string(host::trimBlanks(paths->second));
        }
        assets.push_back(std::move(asset));
    }
    // The library's search state is reset once all assets are read.
    library.AssetReset();
    nodes_ = ListCreateChoices(assets, [](const std::string& folder) { return ReadTemplateConfig(folder); });
}

void frmOpen::fillTree()
{
    std::vector<QTreeWidgetItem*> items;
    for (std::size_t i = 0; i < nodes_.size(); ++i) {
        const OpenNode& node = nodes_[i];
        // A parent must come before its children in nodes_, since the child's item is created
        // under items[parent].
        QTreeWidgetItem* item = node.parent >= 0 ? new QTreeWidgetItem(items[std::size_t(node.parent)])
                                                 : new QTreeWidgetItem(&TV);
        item->setText(0, QString::fromStdString(node.text));
        item->setIcon(0, iconOf(node.picture));
        item->setData(0, kNodeRole, int(i));
        item->setData(0, kOpenKeyRole, QString::fromStdString(node.key()));
        items.push_back(item);
    }
    TV.expandAll();
    // No row is current after filling, so nothing counts as chosen until the user picks one.
    TV.setCurrentItem(nullptr);
}

int frmOpen::itemCount() const
{
    return int(nodes_.size());
}

const OpenNode* frmOpen::selectedNode() const
{
    // A tree that takes the focus gets a current row of its own, drawn
    // without the highlight: the user has chosen nothing yet.
    const QTreeWidgetItem* item = TV.currentItem();
    // A current row that is not highlighted counts as no choice.
    if (!item || !item->isSelected())
        return nullptr;
    const int index = item->data(0, kNodeRole).toInt();
    // An index outside nodes_ gives no node.
    return index >= 0 && index < int(nodes_.size()) ? &nodes_[std::size_t(index)] : nullptr;
}

bool frmOpen::selectKey(const std::string& key)
{
    // Every item is visited depth-first; the first one whose key matches becomes current and is
    // handled like a user's choice.
    for (QTreeWidgetItemIterator it(&TV); *it; ++it)
        if ((*it)->data(0, kOpenKeyRole).toString().toStdString() == key) {
            TV.setCurrentItem(*it);
            nodeSelected();
            return true;
        }
    return false;
}

void frmOpen::clearPreviews()
{
    for (window::ImageBox* image : {&imgMain, &imgPreviewTop, &imgPreviewFront, &imgPreviewSide})
        image->setPicture({});
}

void frmOpen::nodeSelected()
{
    const OpenNode* node = selectedNode();
    // With no node, or a base node, there is nothing to open: both buttons go off and the previews
    // are cleared.
    if (!node || node->picture == NodePicture::Base) {
        cmdNew.setEnabled(false);
        cmdDelete.setEnabled(false);
        clearPreviews();
        return;
    }
    cmdNew.setEnabled(true);
    // Only a skin can be deleted; a template can be opened but not deleted.
    cmdDelete.setEnabled(node->picture == NodePicture::Skin);
    // A missing field becomes "" and then "/", which stands for no folder.
    auto field = [&](std::size_t i) { return host::withTrailingSlash(i < node->fields.size() ? node->fields[i] : std::string()); };
    const std::string X1 = field(0), X2 = field(1), X3 = field(2);
    imgMain.setPicture(X3 == "/" ? window::Picture() : frame::LoadPictureIfExists(X3 + "main.bmp"));
    // The masks come from the second field's folder when it holds top_mask.bmp, and from the first
    // field's folder otherwise. All three masks are read from the same folder.
    const bool baseMasks = X2 != "/" && host::resolvePath(X2 + "top_mask.bmp").has_value();
    const std::string M = baseMasks ? X2 : X1;
    imgPreviewTop.setPicture(frame::LoadPictureIfExists(M + "top_mask.bmp"));
    imgPreviewFront.setPicture(frame::LoadPictureIfExists(M + "front_mask.bmp"));
    imgPreviewSide.setPicture(frame::LoadPictureIfExists(M + "left_mask.bmp"));
}

void frmOpen::confirm()
{
    // The skin is marked saved on every call, before the selection is checked.
    main_.skin().Saved = true;
    const OpenNode* node = selectedNode();
    // With nothing selected the dialog stays open, and its button is disabled.
    if (!node) {
        cmdNew.setEnabled(false);
        return;
    }
    std::string result;
    chosen_.clear();
    if (node->picture != NodePicture::Base) {
        if (mode_ == OpenMode::Open) {
            // Open mode hands back the node's key and all of its fields.
            result = node->key();
            chosen_ = node->fields;
        } else if (node->parent >= 0) {
            const OpenNode& base = nodes_[std::size_t(node->parent)];
            // Create mode joins the base key and the template key with kCreateSeparator. It takes
            // the base node's first two fields and the template's first field, so the base must
            // carry at least two fields.
            result = base.key() + kCreateSeparator + node->key();
            chosen_ = {base.fields[0], base.fields[1], node->fields[0]};
        }
        // A template whose base skin was not listed has nothing to be
        // painted on: the result stays empty.
    }
    // The Tag is set even when empty. The dialog is then hidden rather than unloaded, so its
    // caller can still read the result.
    setTag(result);
    const std::string product = productFolder();
    frame::SaveLastProduct(lstOpenFrom.entry(cmboOpenFrom.listIndex()));
    main_.skin().TrainsPath = host::withTrailingSlash(product);
    Hide();
}

void frmOpen::deleteSelected()
{
    const OpenNode* node = selectedNode();
    // Deleting needs Open mode, a selected skin node, and at least three fields; the third field
    // names the project.
    if (mode_ != OpenMode::Open || !node || node->picture != NodePicture::Skin || node->fields.size() < 3)
        return;
    const std::string project = node->fields[2];
    const std::string question =
        host::joinedWithBlank(frame::localisedText("PermDelete", "global", "Permanently delete "), "'" + node->text + "'?");
    if (window::dialogs().messageBox({question, frame::kProgramTitle, window::MessageButtons::YesNo,
                                      window::MessageIcon::Question}) != window::MessageAnswer::Yes)
        return;
    const DeleteReport report = DeleteSkinProject(host::withTrailingSlash(productFolder()), project);
    if (!report.ok()) {
        std::string text = frame::localisedText("DeleteFailed", "frmOpen", "The skin project could not be removed whole.");
        // Each path that could not be removed is added on its own line.
        for (const std::string& path : report.left)
            text += "\r\n" + path;
        window::dialogs().messageBox({text, frame::kProgramTitle, window::MessageButtons::Ok,
                                      window::MessageIcon::Exclamation});
    }
    // The list is rebuilt whether the delete succeeded or not. The selection is gone with it, so
    // Delete is disabled again.
    RefreshFolders();
    cmdDelete.setEnabled(false);
}

} // namespace skinprojects
