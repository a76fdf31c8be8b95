// The open and create dialog. Its mode is a value the road sets (`setMode`),
// which also sets the captions: in open mode it lists the skin projects
// saved in the chosen product, previews a project's main bitmap (or its
// masks) and deletes projects after asking; in create mode it lists the
// base skins the library's asset search finds, with their templates below,
// and previews a template's masks.
//
// The tree's nodes are structured records (OpenListing.h); each tree item
// carries the index of its record, and the item's key is the record's key.
// The result is the Tag: in open mode T TAB B TAB F, in create mode the
// base skin's key, the character of code 255 and the template's folder; ""
// when cancelled, closed or when no project or template was chosen. A
// confirmation also sets the open skin's `Saved` and `TrainsPath` and
// stores "LastProduct".
#pragma once

#include "skinprojects/SaveRoadWindow.h"
#include "skinprojects/core/OpenListing.h"

#include "window/ControlArray.h"
#include "window/Form.h"
#include "window/ImageBox.h"
#include "window/StandardControls.h"

#include <QTreeWidget>

#include <vector>

namespace skinprojects {

enum class OpenMode { Open, Create };

// The character between the two parts of a create-mode result.
inline constexpr char kCreateSeparator = '\xFF';

class frmOpen : public window::Form {
    Q_OBJECT
public:
    explicit frmOpen(SaveRoadWindow& mainWindow);
    ~frmOpen() override;

    // Loads the dialog and sets its mode with its captions.
    void setMode(OpenMode mode);
    OpenMode mode() const { return mode_; }

    void RefreshFolders();

    // The tree as listed, and the record of the selected item (null for none).
    const std::vector<OpenNode>& nodes() const { return nodes_; }
    const OpenNode* selectedNode() const;
    // Selects the item whose key is `key`; false when there is none.
    bool selectKey(const std::string& key);
    int itemCount() const;

    // The chosen record's fields, empty without a result: in open mode
    // {template, base skin, project folder}, in create mode {base skin KUID,
    // base skin folder, template folder}; the roads use these, never the
    // Tag split again.
    const std::vector<std::string>& chosenFields() const { return chosen_; }

    void confirm();   // cmdNew
    void deleteSelected();  // cmdDelete

    window::Frame Frame1;
    window::ComboBox cmboOpenFrom;
    window::ListBox lstOpenFrom;
    window::TextBox txtPath;
    QTreeWidget TV;
    QWidget picBlack;
    window::ImageBox imgMain;
    window::ImageBox imgPreviewTop;
    window::ImageBox imgPreviewFront;
    window::ImageBox imgPreviewSide;
    window::CheckBox chkShowTemplate;
    window::CommandButton cmdDelete;
    window::CommandButton cmdNew;
    window::CommandButton cmdCancel;
    window::ControlArray<window::Label> lblInfo;

protected:
    void onLoad() override;
    void onQueryUnload(bool& cancel, window::UnloadMode mode) override;
    void onKeyUp(int& keyCode, int shift) override;

private:
    std::string productFolder() const;
    void listSavedProjects();
    void listCreateChoices();
    void fillTree();
    void nodeSelected();
    void clearPreviews();

    SaveRoadWindow& main_;
    OpenMode mode_ = OpenMode::Open;
    std::vector<OpenNode> nodes_;
    std::vector<std::string> chosen_;
};

} // namespace skinprojects
