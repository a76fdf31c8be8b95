// The document window: panes, layout, keys, mouse, painting of the panes and
// the export, over the pixel core.
#include "document/frmDocument.h"

#include "document/TextLayerDrawing.h"
#include "document/core/BitmapFiles.h"
#include "document/core/LayerPlacement.h"
#include "document/core/LogoBlit.h"
#include "document/core/WholeNumber.h"

#include "frame/localisation/LocalisedText.h"
#include "frame/windowtools/ProgramIcon.h"
#include "frame/core/identity/ProgramIdentity.h"
#include "frame/state/ProgramState.h"
#include "window/Dialogs.h"
#include "window/InputCodes.h"
#include "window/Twips.h"

#include "host/Paths.h"

#include <QMouseEvent>
#include <QPainter>

#include <utility>

namespace document {

namespace {

// Pane boxes and the selecter frame are kept in twips, and every widget geometry call converts
// them through this helper.
int toPixels(int twips) { return window::pixelsFromTwips(twips); }

// Normalises the separators and adds a trailing slash only to a non-empty folder, so a bitmap name
// can be appended directly; an empty folder stays empty.
std::string withSlash(const std::string& folder)
{
    return host::withTrailingSlashUnlessEmpty(host::normalizeSeparators(folder));
}

// Shown when colouring meets an unusable mask; the caller then returns false so that its own
// caller closes the document.
void warnTemplateMissing()
{
    window::dialogs().messageBox({"Template file for this skin not found!.\r\n\r\nOpen has been aborted",
                                  frame::kProgramTitle, window::MessageButtons::Ok, window::MessageIcon::Exclamation});
}

} // namespace

// The core's progress reports, shown on the main window's progress bar with
// the localised captions of the document.
class frmDocument::FloodProgress : public Progress {
public:
    explicit FloodProgress(frmDocument& document) : document_(document) {}

    // Builds the bar's caption from the localised key. The colouring steps append the view's
    // caption, the per-bitmap steps append the file name plus ".bmp", and the logo and text export
    // steps keep the bare caption.
    void show(int maximum, ProgressCaption caption, int view, const std::string& name) override
    {
        std::string text = frame::localisedText(progressCaptionKey(caption), "frmDocument");
        switch (caption) {
        case ProgressCaption::Coloring:
        case ProgressCaption::Recoloring: text += " " + document_.GetViewCaption(view) + "..."; break;
        case ProgressCaption::ColoringBitmap:
        case ProgressCaption::ExportingTo: text += " " + name + ".bmp..."; break;
        case ProgressCaption::ExportingLogos:
        case ProgressCaption::ExportingText: break;
        }
        // A maximum of zero or less is raised to 1, so the bar never gets an empty range; for
        // example, show(0, ...) shows a bar whose maximum is 1.
        document_.host_.FloodShow(maximum > 0 ? maximum : 1, text);
    }
    void update(int value) override { document_.host_.FloodUpdate(value); }
    void hide() override { document_.host_.FloodHide(); }

private:
    frmDocument& document_;
};

// `DV` is a control array whose factory creates each pane when it is first loaded with its index.
// `Selecter` is a white widget lowered behind the panes and sized from the selected pane's box.
// `progress_` hands the core's progress reports to the host's bar.
frmDocument::frmDocument(DocumentHost& host, QWidget* parent)
    : window::Form("frmDocument", parent), host_(host),
      DV([this](int index) { return new frame::DirectView(*this, "DV", this, index); }),
      Selecter(new QWidget(this)), progress_(std::make_unique<FloodProgress>(*this))
{
    setCaption("Untitled");
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint | Qt::Tool);
    // Key preview lets the form see keys before a focused pane does, so Ctrl+Z, Ctrl+Y, Space and
    // Delete work whichever pane has the focus.
    setKeyPreview(true);
    QPalette black = palette();
    black.setColor(QPalette::Window, Qt::black);
    setPalette(black);
    setAutoFillBackground(true);

    Selecter->setAutoFillBackground(true);
    QPalette white = Selecter->palette();
    white.setColor(QPalette::Window, Qt::white);
    Selecter->setPalette(white);
    Selecter->lower();

    // Each pane's signals are forwarded with its index captured in the lambda, so one set of
    // handlers serves all views.
    for (int i = 0; i < kViewCount; ++i) {
        frame::DirectView& view = DV.Load(i);
        view.setMousePointer(window::kCrossPointer);
        connect(&view, &frame::DirectView::MouseDown, this,
                [this, i](int b, int s, float x, float y) { paneMouseDown(i, b, s, x, y); });
        connect(&view, &frame::DirectView::MouseMove, this,
                [this, i](int b, int s, float x, float y) { paneMouseMove(i, b, s, x, y); });
        connect(&view, &frame::DirectView::MouseUp, this,
                [this, i](int b, int s, float x, float y) { paneMouseUp(i, b, s, x, y); });
        connect(&view, &frame::DirectView::DblClick, this, [this, i] { paneDblClick(i); });
        connect(&view, &frame::DirectView::KeyDown, this, [this, i](int k, int s) { paneKeyDown(i, k, s); });
        connect(&view, &frame::DirectView::Paint, this, [this, i](window::Surface& main) { panePaint(i, main); });
        connect(&view, &frame::DirectView::SurfaceLost, this, [this, i](window::Surface&) { paneSurfaceLost(i); });
    }
}

// The destructor is defaulted here rather than in the header because `FloodProgress` is only
// declared there, and the `unique_ptr` that owns it needs the complete type at the point of
// destruction.
frmDocument::~frmDocument() = default;

// The undo history starts empty for each loaded document, and the host's viewport picture becomes
// the background drawn behind the panes.
void frmDocument::onLoad()
{
    setWindowIcon(frame::programIcon());
    frame::Localisation().LoadStringsForForm(*this);
    views_.history.clear();
    background_ = host_.viewportPicture();
}

// The selected-layer pointers point into the skin's layer lists, so they are cleared before those
// lists are emptied.
void frmDocument::onUnload(bool&)
{
    LastFontLayer = nullptr;
    LastImageLayer = nullptr;
    host_.skin().clearLayers();
}

void frmDocument::paintEvent(QPaintEvent* event)
{
    Form::paintEvent(event);
    // With no background picture loaded, only the form's own painting runs.
    if (background_.empty())
        return;
    QPainter painter(this);
    const host::Image& image = background_.image();
    // The image's pixels are wrapped as 32-bit RGB rows of width * 4 bytes and drawn at once,
    // while `background_` still holds them.
    painter.drawImage(0, 0, QImage(reinterpret_cast<const uchar*>(image.pixels.data()), image.width, image.height,
                                   image.width * 4, QImage::Format_RGB32));
}

std::string frmDocument::GetViewCaption(int view) const
{
    // An index that is not a view yields an empty caption, which `FloodProgress` and `panePaint`
    // then show as nothing.
    return isView(view) ? frame::localisedText(viewCaptionKey(view), "frmDocument") : std::string();
}

// ---- building the views

void frmDocument::CreateDocument(const std::string& skinpath, const std::string& TemplateSkinPath, int viewToUpdate)
{
    // `kNoView` rebuilds every view; any other value rebuilds only the view with that index.
    for (int i = 0; i < kViewCount; ++i) {
        if (viewToUpdate != kNoView && viewToUpdate != i)
            continue;
        // A view without its shading keeps the size it had.
        if (const auto shading = readBitmapFile(withSlash(skinpath), std::string(viewFileName(i)) + ".bmp")) {
            // The view rectangle and the pane size come from the shading bitmap, and they are set
            // before `ArrangeViews` so the layout uses the new sizes.
            views_.views[std::size_t(i)].rect = Rect::of(*shading);
            panes_[std::size_t(i)].width = window::twipsFromPixels(shading->width);
            panes_[std::size_t(i)].height = window::twipsFromPixels(shading->height);
        }
    }
    // Note the argument order: `Initialise` takes the template path first, unlike
    // `CreateDocument`.
    Initialise(TemplateSkinPath, skinpath, viewToUpdate);
    views_.resetFromSource(viewToUpdate);
    ArrangeViews();
    move(0, 0);
    // The window fills the host's viewport less the scroll bars, and each side is clamped at zero
    // so a tiny viewport cannot produce a negative size.
    resize(std::max(0, host_.viewportWidth() - host_.verticalScrollBarWidth()),
           std::max(0, host_.viewportHeight() - host_.horizontalScrollBarHeight()));
    InitImageLayers();
    // The selection returns to view 0 for each new or rebuilt document, and the frame is placed on
    // that view.
    LastViewSelect = 0;
    placeSelecter();
    host_.bringScrollBarsToFront(false);
}

// Loads the pixels of each chosen view, while `CreateDocument` has already set their sizes.
void frmDocument::Initialise(const std::string& TemplateSkinPath, const std::string& skinpath, int viewToUpdate)
{
    for (int i = 0; i < kViewCount; ++i) {
        if (viewToUpdate != kNoView && viewToUpdate != i)
            continue;
        frame::DirectView& view = DV(i);
        window::FontSpec font = view.font();
        // Each chosen pane gets a 24-point font and a white back colour.
        font.points = 24;
        view.SetFont(font);
        view.SetBackColor(255, 255, 255);
        ViewImages& v = views_.views[std::size_t(i)];
        const std::string name(viewFileName(i));
        if (auto shading = readBitmapFile(withSlash(skinpath), name + ".bmp")) {
            // `working` copies the shading before `source` takes it by move; the other order would
            // copy from a moved-from optional. `working` is the picture that painting changes, and
            // `source` keeps the bitmap as read.
            v.working = *shading;
            v.source = std::move(shading);
        }
        // The mask comes from the template folder with a "_mask" suffix. A missing file leaves the
        // view's previous mask, or none, in place, just as a missing shading leaves the previous
        // pictures.
        if (auto mask = readBitmapFile(withSlash(TemplateSkinPath), name + "_mask.bmp"))
            v.mask = std::move(mask);
    }
}

// Only the front pane's corner is stored; `arrangeViews` derives the other panes from it.
void frmDocument::MoveViews(int X, int Y)
{
    panes_[ViewFront].left = X;
    panes_[ViewFront].top = Y;
    ArrangeViews();
}

void frmDocument::ArrangeViews()
{
    // The pane boxes are laid out in twips around the front corner, and each pane widget is then
    // moved in pixels; the selection frame follows the new layout.
    arrangeViews(panes_, panes_[ViewFront].left, panes_[ViewFront].top);
    for (int i = 0; i < kViewCount; ++i) {
        const PaneBox& box = panes_[std::size_t(i)];
        DV(i).Move(toPixels(box.left), toPixels(box.top), toPixels(box.width), toPixels(box.height));
    }
    placeSelecter();
}

void frmDocument::placeSelecter()
{
    Selecter->hide();
    // A `LastViewSelect` that is not a view falls back to pane 0. Lowering the frame again keeps
    // it beneath the panes after `setGeometry`.
    selecter_ = selectionFrame(panes_[std::size_t(isView(LastViewSelect) ? LastViewSelect : 0)]);
    Selecter->setGeometry(toPixels(selecter_.left), toPixels(selecter_.top), toPixels(selecter_.width),
                          toPixels(selecter_.height));
    Selecter->lower();
    Selecter->show();
}

void frmDocument::RepaintAllViews()
{
    for (int i = 0; i < kViewCount; ++i)
        DV(i).Repaint();
}

void frmDocument::repaintViews(const std::vector<int>& views)
{
    // Indices that are not views are skipped, so a list returned by the core can be passed in as
    // it is.
    for (const int v : views)
        if (isView(v))
            DV(v).Repaint();
}

// ---- colouring

bool frmDocument::ColourViewsFromColourMap(int viewToUpdate)
{
    // Only `MaskUnusable` aborts; every other result counts as success.
    if (views_.colourFromColourMap(viewToUpdate, progress_.get()) == ColouringResult::MaskUnusable) {
        warnTemplateMissing();
        return false;
    }
    return true;
}

bool frmDocument::ColourizeAllViews(std::uint32_t newColour)
{
    // The fill takes the colour after `LongToRGB` converts it from its packed form. A refused fill
    // leaves the views unchanged, so nothing is repainted.
    if (!views_.fillAllRegions(LongToRGB(newColour), progress_.get())) {
        window::dialogs().messageBox(
            {frame::localisedText("FillTooManyColours", "frmDocument",
                                  "The masks of this template hold too many colours for a fill, so the fill was not "
                                  "made and nothing was changed."),
             frame::kProgramTitle, window::MessageButtons::Ok, window::MessageIcon::Exclamation});
        return false;
    }
    RepaintAllViews();
    return true;
}

void frmDocument::AddColourStringToColourMap(const std::string& colourString)
{
    views_.colourMap.add(colourString);
}

void frmDocument::UndoLastCommand()
{
    // A command may have touched any view, so undo and redo repaint all the panes.
    views_.undo(progress_.get());
    RepaintAllViews();
}

void frmDocument::RedoLastCommand()
{
    views_.redo(progress_.get());
    RepaintAllViews();
}

// ---- layers

void frmDocument::UpdateFontLayerPos(int DVindex, float X, float Y, clsFontProperties* curFontLayer)
{
    if (!curFontLayer)
        return;
    // The target view's width, or 0 for an index that is not a view, goes to `moveLayerWithClone`
    // with the layer's measured text width. That call moves the layer and its linked clone, and
    // returns the views to repaint.
    const int paneWidth = isView(DVindex) ? views_.views[std::size_t(DVindex)].rect.width() : 0;
    repaintViews(moveLayerWithClone(*curFontLayer, DVindex, X, Y, paneWidth, measureTextLayer(*curFontLayer).width));
}

void frmDocument::UpdateImageLayerPos(int DVindex, float X, float Y, clsImageProperties* curImageLayer)
{
    if (!curImageLayer)
        return;
    const int paneWidth = isView(DVindex) ? views_.views[std::size_t(DVindex)].rect.width() : 0;
    // Image layers pass their stored `Width` rather than a measured one.
    repaintViews(moveLayerWithClone(*curImageLayer, DVindex, X, Y, paneWidth, curImageLayer->Width));
}

void frmDocument::InitImageLayers()
{
    // The namespace qualifier is needed: unqualified, the name would find this member function
    // itself and recurse.
    document::InitImageLayers(host_.skin().ImageList);
}

// Only the layer kind of the current step is deleted. The clone goes first, then the selected
// record, and the pointer is cleared because its record no longer exists.
void frmDocument::deleteSelectedLayer()
{
    // Removing a record also clears its clone's link back to it.
    if (host_.CurrentStep() == StepTextLayers && LastFontLayer) {
        if (LastFontLayer->LinkedLayer)
            host_.skin().FontList.Remove(LastFontLayer->LinkedLayer);
        host_.skin().FontList.Remove(LastFontLayer);
        LastFontLayer = nullptr;
        RepaintAllViews();
    } else if (host_.CurrentStep() == StepLogoLayers && LastImageLayer) {
        if (LastImageLayer->LinkedLayer)
            host_.skin().ImageList.Remove(LastImageLayer->LinkedLayer);
        host_.skin().ImageList.Remove(LastImageLayer);
        LastImageLayer = nullptr;
        RepaintAllViews();
    }
}

// ---- keys

void frmDocument::setPanePointers(int pointer)
{
    for (int i = 0; i < kViewCount; ++i)
        DV(i).setMousePointer(pointer);
}

void frmDocument::onKeyDown(int& keyCode, int shift)
{
    // Undo and redo need Ctrl alone: shift must equal the Ctrl mask exactly, so Ctrl+Shift+Z does
    // nothing.
    if (keyCode == window::kKeyZ && shift == window::kCtrlMask)
        UndoLastCommand();
    else if (keyCode == window::kKeyY && shift == window::kCtrlMask)
        RedoLastCommand();
    // Any key pressed with Ctrl held switches every pane to the pipette pointer. The pointer
    // itself is the pipette state that `isPipette` reads.
    if (shift & window::kCtrlMask) {
        setPanePointers(kPipettePointer);
        setCursor(Qt::ArrowCursor);
    }
}

void frmDocument::onKeyPress(int& keyAscii)
{
    // Space toggles `DrawTemplate`, which makes `panePaint` show each view's mask instead of its
    // working copy.
    if (keyAscii == window::kKeySpace) {
        DrawTemplate = !DrawTemplate;
        RepaintAllViews();
    }
}

void frmDocument::onKeyUp(int& keyCode, int shift)
{
    if (keyCode == window::kKeyDelete)
        deleteSelectedLayer();
    // Any key released without Ctrl, including Ctrl itself, restores the cross pointer and so ends
    // pipette mode.
    if (!(shift & window::kCtrlMask))
        setPanePointers(window::kCrossPointer);
}

void frmDocument::paneKeyDown(int, int keyCode, int shift)
{
    host_.skin().Saved = false;
    // Shift moves by 10 pixels, otherwise by 1; for example, Shift+Left on a layer at X = 50 moves
    // it to X = 40. The layer moves on its own `DisplayView`, whichever pane received the key.
    const float step = (shift & window::kShiftMask) ? 10.0f : 1.0f;
    float dx = 0, dy = 0;
    switch (keyCode) {
    case window::kKeyUp: dy = -step; break;
    case window::kKeyDown: dy = step; break;
    case window::kKeyRight: dx = step; break;
    case window::kKeyLeft: dx = -step; break;
    default: return;
    }
    if (host_.CurrentStep() == StepTextLayers && LastFontLayer)
        UpdateFontLayerPos(LastFontLayer->DisplayView, LastFontLayer->X + dx, LastFontLayer->Y + dy, LastFontLayer);
    else if (host_.CurrentStep() == StepLogoLayers && LastImageLayer)
        UpdateImageLayerPos(LastImageLayer->DisplayView, LastImageLayer->X + dx, LastImageLayer->Y + dy, LastImageLayer);
}

// ---- mouse

void frmDocument::mousePressEvent(QMouseEvent* event)
{
    Form::mousePressEvent(event);
    // A click on the form between the panes raises the document and then puts the host's scroll
    // bars back on top.
    host_.bringToForeground();
    raise();
    activateWindow();
    host_.bringScrollBarsToFront(true);
}

void frmDocument::mouseReleaseEvent(QMouseEvent* event)
{
    Form::mouseReleaseEvent(event);
    host_.bringScrollBarsToFront(true);
}

std::uint32_t frmDocument::swatchColour(int button) const
{
    // The right button takes the secondary colour; every other button takes the primary.
    return button == window::kRightButton ? host_.secondaryColour() : host_.primaryColour();
}

void frmDocument::paneMouseDown(int index, int button, int, float x, float y)
{
    host_.bringToForeground();
    raise();
    host_.bringScrollBarsToFront(true);
    host_.skin().Saved = false;
    // `Dragging` is set before the early return, so the selection box is drawn hatched while a
    // button is down.
    Dragging = 1;
    // A press on a pane other than the selected one, or in pipette mode, does nothing more; the
    // pane is selected on release.
    if (index != LastViewSelect || isPipette(index))
        return;
    const int step = host_.CurrentStep();
    if (step == StepTextLayers) {
        if (button == window::kLeftButton) {
            LastFontLayer = nullptr;
            // A left press hit-tests the pane's layers and selects the one it finds, or none. The
            // grab offsets stored here are subtracted from the cursor by the move and the drop as
            // well.
            clsFontProperties* hit = layerAt<clsFontProperties>(host_.skin().FontList, index, x, y, measureTextLayer);
            if (hit) {
                GrabOffsetX = grabOffset(x, hit->X);
                GrabOffsetY = grabOffset(y, hit->Y);
                UpdateFontLayerPos(index, x - float(GrabOffsetX), y - float(GrabOffsetY), hit);
                LastFontLayer = hit;
            }
        } else if (button == window::kRightButton && LastFontLayer) {
            // A right press moves the selected layer's corner straight to the cursor, with no grab
            // offset.
            UpdateFontLayerPos(index, x, y, LastFontLayer);
        }
    } else if (step == StepLogoLayers) {
        if (button == window::kLeftButton) {
            LastImageLayer = nullptr;
            const auto extent = [](const clsImageProperties& l) { return Extent{l.Width, l.Height}; };
            clsImageProperties* hit = layerAt<clsImageProperties>(host_.skin().ImageList, index, x, y, extent);
            if (hit) {
                GrabOffsetX = grabOffset(x, hit->X);
                GrabOffsetY = grabOffset(y, hit->Y);
                UpdateImageLayerPos(index, x - float(GrabOffsetX), y - float(GrabOffsetY), hit);
                LastImageLayer = hit;
            }
        } else if (button == window::kRightButton && LastImageLayer) {
            UpdateImageLayerPos(index, x, y, LastImageLayer);
        }
    }
    RepaintAllViews();
}

void frmDocument::paneMouseMove(int index, int button, int, float x, float y)
{
    if (index != LastViewSelect)
        return;
    // Any move over the selected pane clears `Dragging`, and it is set again only while the left
    // button drags a selected layer. Hovering therefore draws a transparent selection box.
    Dragging = 0;
    if (isPipette(index) || !(button & window::kLeftButton))
        return;
    const int step = host_.CurrentStep();
    if (step == StepTextLayers && LastFontLayer) {
        Dragging = 1;
        UpdateFontLayerPos(index, x - float(GrabOffsetX), y - float(GrabOffsetY), LastFontLayer);
        host_.skin().Saved = false;
    } else if (step == StepLogoLayers && LastImageLayer) {
        Dragging = 1;
        UpdateImageLayerPos(index, x - float(GrabOffsetX), y - float(GrabOffsetY), LastImageLayer);
        host_.skin().Saved = false;
    }
}

void frmDocument::paneMouseUp(int index, int button, int, float x, float y)
{
    host_.bringScrollBarsToFront(true);
    // In pipette mode a release picks a colour and never changes the selection.
    if (isPipette(index)) {
        pick(index, button, x, y);
        return;
    }
    const int step = host_.CurrentStep();
    const int formerSelection = LastViewSelect;
    LastViewSelect = index;
    placeSelecter();
    // A release on a newly chosen pane only selects it. The exception is a right release in a
    // layer step: that carries the selected layer into this pane. For example, with
    // `LastViewSelect` 0, a right release on pane 2 in the text step moves the text to pane 2 at
    // (x, y).
    if (index != formerSelection
        && !((step == StepTextLayers || step == StepLogoLayers) && button == window::kRightButton))
        return;
    host_.skin().Saved = false;
    Dragging = 0;
    if (step == StepPaint)
        paint(index, button, x, y);
    else if (step == StepTextLayers || step == StepLogoLayers)
        dropLayer(index, button, x, y);
}

// Samples the mask colour under the point, looks it up in the colour map, and makes that entry's
// colour the primary (left button) or secondary (right button) swatch. Points outside the view are
// ignored.
void frmDocument::pick(int index, int button, float x, float y)
{
    // The float coordinates are truncated to whole pixels, both here and in `paint`.
    const int px = int(x), py = int(y);
    if (!views_.contains(index, px, py))
        return;
    const std::uint32_t colour = views_.colourMap.lookup(views_.maskColourAt(index, px, py)).colourValue();
    if (button == window::kLeftButton)
        host_.setPrimaryColour(colour);
    else if (button == window::kRightButton)
        host_.setSecondaryColour(colour);
}

void frmDocument::paint(int index, int button, float x, float y)
{
    const int px = int(x), py = int(y);
    if (!views_.contains(index, px, py))
        return;
    // A click that arrives while a paint is still running beeps and hides the progress bar instead
    // of starting a second fill.
    if (PaintBusy) {
        window::dialogs().beep();
        host_.FloodHide();
        return;
    }
    PaintBusy = true;
    // The flag falls again however the paint ends, so a failed paint never
    // leaves every later click refused.
    struct ClearBusy {
        bool& busy;
        ~ClearBusy() { busy = false; }
    } clearBusy{PaintBusy};
    // Only the left and right buttons carry a colour; another button paints
    // nothing.
    if (button == window::kLeftButton || button == window::kRightButton)
        views_.paintRegion(index, px, py, LongToRGB(swatchColour(button)), progress_.get());
    RepaintAllViews();
    PaintBusy = false;
    host_.FloodHide();
}

// Finishes a layer drag on release. With no selected layer, the views are only repainted.
void frmDocument::dropLayer(int index, int button, float x, float y)
{
    const Rect& view = views_.views[std::size_t(index)].rect;
    if (host_.CurrentStep() == StepTextLayers) {
        if (!LastFontLayer) {
            RepaintAllViews();
        } else if (button == window::kLeftButton) {
            // A left release passes the grabbed corner, the layer's measured size and the view's
            // size to `clampDrop`, and moves the layer to the point it returns.
            const Point at = clampDrop({x - float(GrabOffsetX), y - float(GrabOffsetY)}, measureTextLayer(*LastFontLayer),
                                       view.width(), view.height());
            UpdateFontLayerPos(index, at.x, at.y, LastFontLayer);
        } else if (button == window::kRightButton) {
            UpdateFontLayerPos(index, x, y, LastFontLayer);
            RepaintAllViews();
        }
        return;
    }
    if (!LastImageLayer) {
        RepaintAllViews();
    } else if (button == window::kLeftButton) {
        // The size comes from the loaded surface when there is one; otherwise the layer's stored
        // `Width` and `Height` are used.
        const Extent size = LastImageLayer->Surface
            ? Extent{float(LastImageLayer->Surface->width), float(LastImageLayer->Surface->height)}
            : Extent{LastImageLayer->Width, LastImageLayer->Height};
        const Point at = clampDrop({x - float(GrabOffsetX), y - float(GrabOffsetY)}, size, view.width(), view.height());
        UpdateImageLayerPos(index, at.x, at.y, LastImageLayer);
    } else if (button == window::kRightButton) {
        UpdateImageLayerPos(index, x, y, LastImageLayer);
        // After a right drop, the image surfaces are read again before the repaint.
        InitImageLayers();
        RepaintAllViews();
    }
}

void frmDocument::paneDblClick(int)
{
    host_.skin().Saved = false;
    if (host_.CurrentStep() == StepTextLayers && LastFontLayer) {
        host_.editFontLayer(*LastFontLayer);
    } else if (host_.CurrentStep() == StepLogoLayers && LastImageLayer) {
        const std::string file = host::fileNameOf(host::normalizeSeparators(LastImageLayer->path));
        // The editor gets the file name up to its first dot, without folders; for example,
        // "logos/crest.v2.bmp" gives "crest".
        host_.editImageLayer(*LastImageLayer, file.substr(0, file.find('.')));
    }
}

// ---- drawing the panes

void frmDocument::drawSelectionBox(window::Surface& surface, int x1, int y1, int x2, int y2) const
{
    surface.setPenWidth(1);
    surface.setForeColour(0x000000);
    surface.setPenStyle(window::PenStyle::Solid);
    if (Dragging == 1) {
        surface.setFillColour(0x808080);
        surface.setFillStyle(window::FillStyle::UpwardDiagonal);
    } else {
        surface.setFillStyle(window::FillStyle::Transparent);
    }
    surface.drawBox(x1, y1, x2, y2);
    surface.setForeColour(0xFFFFFF);
    surface.setPenStyle(window::PenStyle::Dot);
    surface.setFillStyle(window::FillStyle::Transparent);
    surface.drawBox(x1, y1, x2, y2);
    surface.setPenStyle(window::PenStyle::Solid);
}

void frmDocument::panePaint(int index, window::Surface& main)
{
    const ViewImages& v = views_.views[std::size_t(index)];
    // The mask is shown while Space has toggled `DrawTemplate`. Without the chosen picture, the
    // pane's current contents serve as the base.
    const std::optional<host::Image>& base = DrawTemplate ? v.mask : v.working;
    if (base)
        composeViewPicture(main.image(), *base, host_.skin().ImageList, index);
    else
        composeViewPicture(main.image(), host::Image(main.image()), host_.skin().ImageList, index);

    // The drawing order sets what lies on top: the base picture with its logos, then the logo
    // selection box, then every text layer, then the text selection box, then the caption.
    const int step = host_.CurrentStep();
    if (step == StepLogoLayers && LastImageLayer && LastImageLayer->DisplayView == index)
        drawSelectionBox(main, toWhole(LastImageLayer->X), toWhole(LastImageLayer->Y),
                         toWhole(LastImageLayer->X + LastImageLayer->Width),
                         toWhole(LastImageLayer->Y + LastImageLayer->Height));

    for (const clsFontProperties& layer : host_.skin().FontList)
        if (layer.DisplayView == index)
            drawTextLayer(main, layer, toWhole(layer.X), toWhole(layer.Y));

    if (step == StepTextLayers && LastFontLayer && LastFontLayer->DisplayView == index) {
        const Extent e = measureTextLayer(*LastFontLayer);
        drawSelectionBox(main, toWhole(LastFontLayer->X), toWhole(LastFontLayer->Y),
                         toWhole(LastFontLayer->X + e.width), toWhole(LastFontLayer->Y + e.height));
    }

    window::FontSpec captionFont;
    captionFont.name = "Arial";
    captionFont.points = 10;
    captionFont.bold = true;
    captionFont.italic = true;
    main.setFont(captionFont);
    main.setTextTransparent(true);
    // White with a black outline, so the caption reads on a light view (an
    // unpainted locomotive) as well as on a dark one.
    const std::string caption = GetViewCaption(index);
    main.setForeColour(0x000000);
    // The black copies are drawn one pixel to the left, right, up and down, plus one diagonally
    // down-right, and the white text then goes over them.
    for (const auto& [dx, dy] : {std::pair{-1, 0}, {1, 0}, {0, -1}, {0, 1}, {1, 1}})
        main.drawText(4 + dx, 2 + dy, caption);
    main.setForeColour(0xFFFFFF);
    main.drawText(4, 2, caption);
}

// Rebuilds only the lost view from the skin's current folders and colours it again. If its mask is
// unusable, the document is closed and the method returns at once, so nothing touches it
// afterwards.
void frmDocument::paneSurfaceLost(int index)
{
    CreateDocument(host_.skin().CurrentSkinDirectory, host_.skin().CurrentSkinTemplateDirectory, index);
    if (!ColourViewsFromColourMap(index)) {
        host_.closeDocument();
        return;
    }
    update();
    DV(index).Repaint();
}

// ---- export

ExportResult frmDocument::SaveBMPFile(const std::string& srcpath, const std::string& tmppath, const std::string& filename,
                                      const std::string& destfile, bool saveDecoration, float, int* cause)
{
    const ExportRequest request{srcpath, tmppath, filename, destfile, saveDecoration, host_.skin().CurrentSkinDirectory};
    // Adapts `drawTextLayer` to the image-based callback the core's export expects.
    const auto drawText = [](host::Image& image, const clsFontProperties& layer, int x, int y) {
        drawTextLayer(image, layer, x, y);
    };
    // The save exports while it holds the game's lock: a mask that cannot
    // be used is the save's to report once it has let go, not a message
    // here that would keep the lock for as long as it is open.
    return document::SaveBMPFile(request, views_.colourMap, host_.skin().FontList, host_.skin().ImageList, drawText,
                                 progress_.get(), cause);
}

} // namespace document
