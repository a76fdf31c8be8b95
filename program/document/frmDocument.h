// The document window of the open skin: five drawing panes (`DV`, indexed by
// view) laid out around the front view, each showing its view's working copy
// (or its mask) with the logo and text layers drawn over it. The window turns
// clicks into paints, picks, and layer moves according to the main window's
// step, and keys into undo, redo, the mask toggle and layer deletion.
//
// The pixel work lives in the document core (`DocumentViews`): this window
// owns one and only wires it to panes, the host and the dialogs. Operations
// that may meet an unusable mask answer whether they could go on; the caller
// closes the document itself, so no later step runs on a closed document.
#pragma once

#include "document/DocumentHost.h"
#include "document/core/DecoratedExport.h"
#include "document/core/DocumentViews.h"
#include "document/core/ViewLayout.h"

#include "frame/drawing/DirectView.h"
#include "window/ControlArray.h"
#include "window/Form.h"
#include "window/MousePointer.h"

#include <array>
#include <cstdint>
#include <string>

namespace document {

class frmDocument : public window::Form {
    Q_OBJECT
public:
    explicit frmDocument(DocumentHost& host, QWidget* parent = nullptr);
    ~frmDocument() override;

    // Builds all five views (-1) or one, from the shading bitmaps in
    // `skinpath` and the masks in `TemplateSkinPath`; colours nothing.
    void CreateDocument(const std::string& skinpath, const std::string& TemplateSkinPath, int viewToUpdate = kNoView);
    void Initialise(const std::string& TemplateSkinPath, const std::string& skinpath, int viewToUpdate = kNoView);
    // Places the front view's corner at (X, Y) twips and the others around it.
    void MoveViews(int X, int Y);
    void RepaintAllViews();
    std::string GetViewCaption(int view) const;

    // False after the warning of an unusable mask: the caller closes the
    // document.
    bool ColourViewsFromColourMap(int viewToUpdate = kNoView);
    // False, after telling the user, when the fill was refused for entering
    // more mask colours than a colour map takes from a fill: nothing was
    // changed.
    bool ColourizeAllViews(std::uint32_t newColour);
    void AddColourStringToColourMap(const std::string& colourString);

    void UndoLastCommand();
    void RedoLastCommand();

    void UpdateFontLayerPos(int DVindex, float X, float Y, clsFontProperties* curFontLayer);
    void UpdateImageLayerPos(int DVindex, float X, float Y, clsImageProperties* curImageLayer);
    static int GetOppositeView(int view) { return document::GetOppositeView(view); }

    void InitImageLayers();

    // MaskUnusable comes without a message: the caller reports it.
    // `saveMode` is accepted and not used. `cause` as the pixel
    // core's export gives it: why a WriteFailed file could not be written.
    ExportResult SaveBMPFile(const std::string& srcpath, const std::string& tmppath, const std::string& filename,
                             const std::string& destfile, bool saveDecoration = true, float saveMode = 0,
                             int* cause = nullptr);

    bool DrawTemplate = false;
    int LastViewSelect = 0;
    clsFontProperties* LastFontLayer = nullptr;
    clsImageProperties* LastImageLayer = nullptr;

    ColourMap& lstColourMap() { return views_.colourMap; }
    UndoHistory& lstUndoRedoCache() { return views_.history; }
    DocumentViews& views() { return views_; }

    frame::DirectView& pane(int view) const { return DV(view); }
    // Places in twips, as the window lays them out.
    const PaneBox& paneBox(int view) const { return panes_[std::size_t(view)]; }
    const PaneBox& selecterBox() const { return selecter_; }

protected:
    void onLoad() override;
    void onUnload(bool& cancel) override;
    void onKeyDown(int& keyCode, int shift) override;
    void onKeyUp(int& keyCode, int shift) override;
    void onKeyPress(int& keyAscii) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    class FloodProgress;

    void ArrangeViews();
    void placeSelecter();
    void setPanePointers(int pointer);
    bool isPipette(int index) const { return pane(index).MousePointer() == kPipettePointer; }
    std::uint32_t swatchColour(int button) const;

    void paneMouseDown(int index, int button, int shift, float x, float y);
    void paneMouseMove(int index, int button, int shift, float x, float y);
    void paneMouseUp(int index, int button, int shift, float x, float y);
    void paneDblClick(int index);
    void paneKeyDown(int index, int keyCode, int shift);
    void panePaint(int index, window::Surface& main);
    void paneSurfaceLost(int index);

    void pick(int index, int button, float x, float y);
    void paint(int index, int button, float x, float y);
    void dropLayer(int index, int button, float x, float y);
    void deleteSelectedLayer();
    void repaintViews(const std::vector<int>& views);
    void drawSelectionBox(window::Surface& surface, int x1, int y1, int x2, int y2) const;

    // The pipette is the views' custom pointer.
    static constexpr int kPipettePointer = window::kCustomPointer;

    DocumentHost& host_;
    DocumentViews views_;
    mutable window::ControlArray<frame::DirectView> DV;
    QWidget* Selecter;
    std::array<PaneBox, kViewCount> panes_{};
    PaneBox selecter_;
    window::Picture background_;
    std::unique_ptr<FloodProgress> progress_;

    bool PaintBusy = false;
    int GrabOffsetX = 0;
    int GrabOffsetY = 0;
    float Dragging = 0;
};

} // namespace document
