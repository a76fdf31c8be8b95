// A 32-bit drawing surface: the off-screen pixel store of the drawing-surface
// control, of picture boxes and of the document's views.
//
// Pixels are a host::Image (one uint32_t a pixel, 0x00RRGGBB, rows without
// padding), so the pixel core works on surface rows directly. Every operation
// here leaves the unused top byte of each pixel 0. Blits are plain loops over
// row pointers, clipped to both surfaces: nothing ever reads or writes outside
// an image whatever rectangles a caller passes.
//
// A surface can be marked lost (the test hook for a display change); a lost
// surface refuses blits with BlitResult::SurfaceLost until it is restored,
// which is how the drawing-surface control learns to rebuild.
#pragma once

#include "host/Image.h"
#include "window/Fonts.h"

#include <cstdint>
#include <optional>
#include <string_view>

#include <QImage>
#include <QSize>

namespace window {

using Rect = host::Rect;

enum class BlitResult { Done, SurfaceLost, NothingToDo };

// How the pixels of boxes and lines combine with those under them (the draw
// modes of the system: 13 copy pen, 6 invert, 16 whiteness, 1 blackness).
// Text is always drawn in the fore colour, whatever the draw mode.
enum class DrawMode { CopyPen = 13, Invert = 6, Whiteness = 16, Blackness = 1 };

// Outline of boxes and lines (solid, dotted, none).
enum class PenStyle { Solid = 0, Dot = 2, Invisible = 5 };

// Inside of boxes: none, solid or upward diagonal hatching.
enum class FillStyle { Solid = 0, Transparent = 1, UpwardDiagonal = 4 };

class Surface {
public:
    Surface() = default;
    Surface(int width, int height, std::uint32_t pixel = 0);
    explicit Surface(host::Image image);

    int width() const { return image_.width; }
    int height() const { return image_.height; }
    Rect rect() const { return {0, 0, image_.width, image_.height}; }
    QSize size() const { return {image_.width, image_.height}; }

    // A new size; pixels where the old and new sizes overlap stay, the rest
    // take `pixel`. The drawing state and the colour key stay.
    void resize(int width, int height, std::uint32_t pixel = 0);

    // Direct access to the pixel rows. Writers keep the top byte 0.
    host::Image& image() { return image_; }
    const host::Image& image() const { return image_; }
    std::uint32_t* row(int y) { return image_.row(y); }
    const std::uint32_t* row(int y) const { return image_.row(y); }

    bool isLost() const { return lost_; }
    void markLost() { lost_ = true; }
    void restore() { lost_ = false; }

    // Source colour key: pixels of exactly this value are not copied by keyed
    // blits. A pixel value (0x00RRGGBB), not a colour value.
    void setSourceColourKey(std::optional<std::uint32_t> pixel);
    std::optional<std::uint32_t> sourceColourKey() const { return sourceKey_; }

    void fill(std::uint32_t pixel);
    void fill(const Rect& area, std::uint32_t pixel);

    // Copies `from` of `source` to (x, y), unscaled.
    BlitResult blitFast(int x, int y, const Surface& source, Rect from, bool useSourceKey = false);
    // Copies `from` of `source` into `to`, stretched (nearest pixel) when the
    // two differ in size.
    BlitResult blit(Rect to, const Surface& source, Rect from, bool useSourceKey = false);
    // The same from a picture's pixels, without making a surface of them: their
    // top byte is not copied.
    BlitResult blit(Rect to, const host::Image& source, Rect from);

    // Mirrors in place; both flags turn the surface by 180 degrees.
    void mirror(bool horizontal, bool vertical);

    // Drawing state for text, boxes and lines; colours are colour values
    // (0x00BBGGRR), as the system keeps them.
    void setFont(const FontSpec& font) { font_ = font; }
    const FontSpec& font() const { return font_; }
    void setForeColour(std::uint32_t colour) { foreColour_ = colour; }
    std::uint32_t foreColour() const { return foreColour_; }
    void setTextBackColour(std::uint32_t colour) { textBackColour_ = colour; }
    void setTextTransparent(bool transparent) { textTransparent_ = transparent; }
    void setFillColour(std::uint32_t colour) { fillColour_ = colour; }
    void setFillStyle(FillStyle style) { fillStyle_ = style; }
    void setPenStyle(PenStyle style) { penStyle_ = style; }
    void setPenWidth(int width) { penWidth_ = width < 1 ? 1 : width; }
    void setDrawMode(DrawMode mode) { drawMode_ = mode; }
    DrawMode drawMode() const { return drawMode_; }

    // Text (UTF-8) with its top-left corner at (x, y); one line per CR LF or LF.
    void drawText(int x, int y, std::string_view text);
    QSize measureText(std::string_view text) const;

    // A box from (x1, y1) to (x2, y2), the far corner excluded, outlined with
    // the pen and filled by the fill style.
    void drawBox(int x1, int y1, int x2, int y2);
    void drawLine(int x1, int y1, int x2, int y2);

    // A QImage over the same pixels (no copy); valid until the surface changes
    // size. For Qt painting and for showing the surface on screen.
    QImage asQImage();
    QImage asQImage() const;

private:
    template <class Paint> void paintWithQt(const Paint& paint);
    // Both blits, once the surfaces are known not lost: `key` where the blit
    // is keyed, `topBytesClear` where the source's top bytes are already 0.
    BlitResult blitPixels(Rect to, const host::Image& source, Rect from, std::optional<std::uint32_t> key,
                          bool topBytesClear);
    void clearTopByte();

    host::Image image_;
    bool lost_ = false;
    std::optional<std::uint32_t> sourceKey_;
    FontSpec font_;
    std::uint32_t foreColour_ = 0;
    std::uint32_t textBackColour_ = 0xFFFFFF;
    bool textTransparent_ = true;
    std::uint32_t fillColour_ = 0;
    FillStyle fillStyle_ = FillStyle::Transparent;
    PenStyle penStyle_ = PenStyle::Solid;
    int penWidth_ = 1;
    DrawMode drawMode_ = DrawMode::CopyPen;
};

// The Qt colour of a colour value (0x00BBGGRR), and back.
QColor qColourFromColourValue(std::uint32_t colour);
std::uint32_t colourValueFromQColour(const QColor& colour);

} // namespace window
