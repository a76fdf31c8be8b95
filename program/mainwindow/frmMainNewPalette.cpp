// The palette cells and the two colour swatches: laying the cells out from
// the interface, showing the model's colours, the marks of the cells last
// chosen, and the mouse on cells and swatches.
#include "mainwindow/frmMainNew.h"

#include "mainwindow/InterfaceDesigner.h"
#include "mainwindow/PaletteFiles.h"

#include "frame/core/identity/ProgramIdentity.h"
#include "frame/state/ProgramState.h"

#include "window/InputCodes.h"
#include "window/Settings.h"


namespace mainwindow {

namespace {

// Builds the palette cells on demand, places them from an interface line, fills them from the
// palette model and the stored settings, and turns mouse input on a cell into colour changes.
// palette_ holds the colours, and cells only show them through showCellColour, so any change to
// palette_ needs a repaint of the affected cells. PrimaryColorIndex and SecondaryColorIndex
// remember the marked cells. Marks are drawn inverted, so drawing one twice erases it. This
// constant is the default handed to the settings read: a key that comes back with this text was
// absent from the store.
constexpr const char* kNoStoredPalette = "!NONE!";

// A stroke of the pen two pixels wide: the line and its neighbour to the
// right (or below, for a level stroke).
void drawWideStroke(window::Surface& surface, const Stroke& s)
{
    surface.drawLine(s.x1, s.y1, s.x2, s.y2);
    // A level stroke is thickened downward; any other stroke, upright or slanted, is thickened to
    // the right.
    if (s.y1 == s.y2)
        surface.drawLine(s.x1, s.y1 + 1, s.x2, s.y2 + 1);
    else
        surface.drawLine(s.x1 + 1, s.y1, s.x2 + 1, s.y2);
}

} // namespace

// Returns the cell at index, creating it on first use. An existing cell is returned untouched, so
// its events are connected only once. A new cell copies its place, size and tooltip from cell 0,
// which must therefore exist before any other cell is made.
window::PictureBox& frmMainNew::makeCell(int index)
{
    // Asked before Load, since Load creates the cell when it is absent.
    const bool made = picColor.exists(index);
    window::PictureBox& cell = picColor.Load(index);
    if (made)
        return cell;
    cell.setTag("colorpalette");
    if (index > 0) {
        const window::PictureBox& first = picColor(0);
        cell.Move(first.x(), first.y(), first.width(), first.height());
        cell.setToolTipText(first.toolTipText());
    }
    connect(&cell.mouse(), &window::MouseEvents::MouseUp, this,
            [this, index](int b, int, float, float) { cellMouseUp(index, b); });
    connect(&cell.mouse(), &window::MouseEvents::Click, this, [this] { cellClick(); });
    connect(&cell.mouse(), &window::MouseEvents::DblClick, this, [this, index] { cellDblClick(index); });
    connect(&cell.mouse(), &window::MouseEvents::MouseDown, this,
            [this, index](int b, int sh, float, float) { cellMouseDown(index, b, sh); });
    // Cell-local coordinates are offset by the cell's place to give window coordinates: for a cell
    // at (40, 300) with the pointer at (3, 5), the designer shows (43, 305).
    connect(&cell.mouse(), &window::MouseEvents::MouseMove, this, [this, index](int, int, float x, float y) {
        const window::PictureBox& c = picColor(index);
        ShowDesignerCoordinates(c.x() + int(x), c.y() + int(y));
    });
    showCellColour(index);
    return cell;
}

void frmMainNew::connectPaletteMenu()
{
    connect(cmdResetPal, &window::MenuItem::Click, this, [this] { SetDefaultPalette(); });
    connect(cmdLoadPal, &window::MenuItem::Click, this, [this] {
        if (auto& files = installedPaletteFiles())
            files->loadPalette(*this);
    });
    connect(cmdSavePal, &window::MenuItem::Click, this, [this] {
        if (auto& files = installedPaletteFiles())
            files->savePalette(*this);
    });
}

// An empty paletteLine reuses the last spec, which lets a drag re-lay the cells at a new origin.
// When x or y equals kKeepPosition, it falls back to the spec's place, then to cell 0's.
void frmMainNew::LayoutColorPalette(const std::string& paletteLine, double x, double y)
{
    if (!paletteLine.empty())
        LastPaletteSpec = paletteLine;
    const PaletteSpec value = parsePaletteSpec(LastPaletteSpec);
    window::PictureBox& first = picColor(0);
    const double left = x != kKeepPosition ? x : value.x.value_or(first.x());
    const double top = y != kKeepPosition ? y : value.y.value_or(first.y());
    const int width = value.cellWidth ? paletteCellSide(*value.cellWidth) : first.width();
    const int height = value.cellHeight ? paletteCellSide(*value.cellHeight) : first.height();
    // Without a cells-per-row field, the cells wrap every 16.
    const int perRow = value.cellsPerRow ? paletteCellsPerRow(*value.cellsPerRow) : 16;
    const Visibility visibility = visibilityField(value.visibility);

    const std::vector<CellPlace> places =
        layoutPaletteCells(interfacePlace(left), interfacePlace(top), width, height, perRow);
    for (int i = 0; i < kPaletteCells; ++i) {
        window::PictureBox& cell = makeCell(i);
        // Visibility first follows the current step; a Hide or Show field in the spec then
        // overrides it.
        cell.setVisible(CurrentStep == document::StepPaint);
        const CellPlace& p = places[std::size_t(i)];
        cell.Move(p.left, p.top, p.width, p.height);
        cell.raise();
        if (visibility == Visibility::Hide)
            cell.setVisible(false);
        else if (visibility == Visibility::Show)
            cell.setVisible(true);
    }

    // The stored palette counts when it holds "Color1"; cells it lacks keep
    // their default colours. One read of the store serves both.
    palette_.setDefault();
    std::vector<std::pair<std::string, std::string>> keys;
    for (int i = 0; i < kPaletteCells; ++i)
        keys.emplace_back(cellSettingKey(i), kNoStoredPalette);
    const std::vector<std::string> stored = window::getSettings(frame::kProgramTitle, "Palette", keys);
    // Only the second key is tested. When it is absent, the whole stored set is ignored and the
    // defaults from setDefault stand.
    if (stored[1] != kNoStoredPalette)
        for (int i = 0; i < kPaletteCells; ++i)
            if (const auto colour = colourFromSetting(stored[std::size_t(i)]))
                palette_.setColour(i, *colour);
    palette_.restored = true;
    for (int i = 0; i < kPaletteCells; ++i)
        showCellColour(i);
    // Repainting every cell above wiped the old inverted marks, so both marks are drawn afresh on
    // the remembered cells.
    DrawPrimaryMarker(PrimaryColorIndex);
    DrawSecondaryMarker(SecondaryColorIndex);
}

void frmMainNew::SetDefaultPalette()
{
    palette_.setDefault();
    for (int i = 0; i < kPaletteCells; ++i)
        showCellColour(i);
    DrawPrimaryMarker(PrimaryColorIndex);
    DrawSecondaryMarker(SecondaryColorIndex);
}

void frmMainNew::showCellColour(int cell)
{
    if (window::PictureBox* box = picColor.at(cell))
        box->setBackColour(*palette_.colour(cell));
}

void frmMainNew::drawMark(int cell, bool primary)
{
    window::PictureBox* box = picColor.at(cell);
    if (!box)
        return;
    window::Surface& surface = box->surface();
    // Invert mode makes a mark reversible, because a second draw restores the pixels. CopyPen is
    // put back afterwards for any other drawing on the surface.
    surface.setDrawMode(window::DrawMode::Invert);
    surface.setPenStyle(window::PenStyle::Solid);
    for (const Stroke& s : primary ? primaryMarkStrokes(box->width(), box->height())
                                   : secondaryMarkStrokes(box->width(), box->height()))
        drawWideStroke(surface, s);
    surface.setDrawMode(window::DrawMode::CopyPen);
    box->update();
}

void frmMainNew::DrawPrimaryMarker(int cell)
{
    drawMark(cell, true);
}

void frmMainNew::DrawSecondaryMarker(int cell)
{
    drawMark(cell, false);
}

// The left button sets the primary colour and moves the primary mark to this cell; the right
// button does the same for the secondary. The cells involved are repainted first to wipe their
// inverted marks, then both marks are redrawn, so a cell holding both marks shows both.
void frmMainNew::cellMouseUp(int index, int button)
{
    const auto colour = palette_.colour(index);
    if (!colour)
        return;
    if (button == window::kLeftButton) {
        setPrimaryColour(*colour);
        showCellColour(index);
        showCellColour(PrimaryColorIndex);
        showCellColour(SecondaryColorIndex);
        DrawSecondaryMarker(SecondaryColorIndex);
        DrawPrimaryMarker(index);
        // Stored last, because the repaint above needs the old index to wipe the old mark.
        PrimaryColorIndex = std::int16_t(index);
    } else if (button == window::kRightButton) {
        setSecondaryColour(*colour);
        showCellColour(index);
        showCellColour(SecondaryColorIndex);
        showCellColour(PrimaryColorIndex);
        DrawPrimaryMarker(PrimaryColorIndex);
        DrawSecondaryMarker(index);
        SecondaryColorIndex = std::int16_t(index);
    }
}

// Any click on a cell switches to the paint step when another step is current, and repaints every
// step panel.
void frmMainNew::cellClick()
{
    if (CurrentStep != document::StepPaint) {
        CurrentStep = document::StepPaint;
        RenderAllSkinnedSteps();
    }
}

// Opens the colour dialog seeded with the cell's colour. Cancel changes nothing; accepting sets
// the cell and the primary colour but leaves PrimaryColorIndex and the marks where they were.
void frmMainNew::cellDblClick(int index)
{
    const auto colour = palette_.colour(index);
    if (!colour)
        return;
    CD.Color = *colour;
    if (!CD.ShowColor())
        return;
    palette_.setColour(index, CD.Color);
    showCellColour(index);
    setPrimaryColour(CD.Color);
}

void frmMainNew::cellMouseDown(int, int button, int shift)
{
    if (!designerDragWanted(button, shift))
        return;
    // A designer drag moves only cell 0. The layout is then rerun with an empty line, so every
    // cell follows cell 0's new place.
    installedInterfaceDesigner()->BeginDesignerDrag(*this, picColor(0));
    LayoutColorPalette("", picColor(0).x(), picColor(0).y());
}

// Only the swatch's own back colour changes here; neither the model nor the primary or secondary
// colour is touched.
void frmMainNew::swatchDblClick(window::PictureBox& swatch)
{
    CD.Color = swatch.backColour();
    if (CD.ShowColor())
        swatch.setBackColour(CD.Color);
}

} // namespace mainwindow
