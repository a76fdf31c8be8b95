// The logo library dialog: the tree of the program's "logos/" folder with
// variants grouped under one node, a preview of the selected logo with its
// mirroring, and the roads that add a logo layer (optionally with a linked
// clone on the opposite view), change the logo and mirroring of a layer,
// copy a bitmap into the library and delete one after asking.
//
// The dialog's mode is a value of its own, set by SetupAddBox and
// ReadValuesFromLayer, never read back from a caption. Node texts are logo
// names, never paths: every file the dialog reads, adds or deletes is made
// from a checked name inside the logo folder, and each bitmap is decoded
// once (LogoCache) and refused with a message when it is not a usable
// bitmap. The dialog stays loaded between uses; OK and Cancel hide it.
//
// The highlighted row (the tree's current row, when it is selected) is the
// one logo the dialog works on, however the user reached it: a click, the
// arrow keys, type-ahead, or a selection made by code all run the same
// click handling, so the preview, the size, the enabled Add or Save and
// what OK writes into a layer are always those of that row. A group row
// without a bitmap of its own shows nothing and cannot be added.
#pragma once

#include "document/LayerDialogOwner.h"
#include "document/LayerDialogParts.h"
#include "document/core/LogoLibrary.h"

#include "window/ControlArray.h"
#include "window/Form.h"
#include "window/PictureBox.h"
#include "window/StandardControls.h"

#include <memory>
#include <string>

#include <QTreeWidget>

namespace document {

class frmLogoChooser : public window::Form {
    Q_OBJECT
public:
    explicit frmLogoChooser(LayerDialogOwner& owner);
    ~frmLogoChooser() override;

    void SetupAddBox();
    void ReadValuesFromLayer(clsImageProperties& layer);
    void SelectLogo(const std::string& logoName);
    void RefreshLogos();

    LayerDialogMode mode() const { return parts_.mode(); }
    std::string logoFolder() const;
    LogoCache& cache() { return cache_; }

    // The user's roads, also for tests.
    void Browse();
    void deleteSelectedLogo();
    void ok();
    void cancel();
    // Selects the node of that text (exactly) and runs the click handling.
    bool clickNode(const std::string& text);
    // The highlighted row's text; empty when no row is highlighted.
    std::string selectedText() const;

    window::CommandButton cmdBrowse;
    QTreeWidget TV;
    window::PictureBox picPreview;
    window::Frame fraImageProperties;
    window::CheckBox chkHoriz;
    window::CheckBox chkVert;
    window::Frame fraCloneOptions;
    window::ControlArray<window::OptionButton> optnMirror;
    window::Label lblMirrorNote;
    window::CommandButton cmdok;
    window::CommandButton cmdCancel;
    window::Label lblRefreshing;
    window::ProgressBar ProgBar;

protected:
    void onLoad() override;
    void onUnload(bool& cancel) override;
    void onActivate() override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void onKeyUp(int& keyCode, int shift) override;

private:
    QTreeWidgetItem* highlightedNode() const;
    // Runs the click handling when the highlighted row is not the one it
    // last ran for.
    void followHighlight();
    void nodeClick();
    void drawPreview();
    void WriteValuesToLayer(clsImageProperties& layer);
    QTreeWidgetItem* findNode(const std::string& text, bool ignoreCase) const;
    void selectNode(QTreeWidgetItem* item);
    void warn(const std::string& text);

    LayerDialogOwner& owner_;
    LayerDialogParts parts_;
    clsImageProperties* edited_ = nullptr;
    LogoCache cache_;
    // The row the click handling last ran for, and what it found there: the
    // decoded logo and its name, or nothing. Reset whenever the tree is
    // rebuilt, so no pointer outlives its row.
    QTreeWidgetItem* handled_ = nullptr;
    bool following_ = true; // false while the dialog itself moves the highlight
    std::shared_ptr<const host::Image> logo_;
    std::string logoName_;
    int logoWidth_ = 0;  // txtWidth
    int logoHeight_ = 0; // txtHeight
};

} // namespace document
