// Measuring and drawing text layers with the window layer's surfaces.
#include "document/TextLayerDrawing.h"

#include <utility>

namespace document {

window::FontSpec fontOfLayer(const clsFontProperties& layer)
{
    // Each font field is copied from the matching field of the layer; nothing else on the surface
    // is set.
    window::FontSpec font;
    font.name = layer.FontName;
    font.points = layer.FontSize;
    font.bold = layer.FontBold;
    font.italic = layer.FontItalic;
    font.underline = layer.FontUnderline;
    font.strikeout = layer.FontStrikethru;
    return font;
}

Extent measureTextLayer(const clsFontProperties& layer)
{
    // This surface has no pixels and serves only to carry the layer's font into measureText.
    window::Surface measuring;
    measuring.setFont(fontOfLayer(layer));
    const QSize size = measuring.measureText(layer.LayerText);
    return {float(size.width()), float(size.height())};
}

void drawTextLayer(window::Surface& surface, const clsFontProperties& layer, int x, int y)
{
    surface.setForeColour(layer.FontColor);
    surface.setFont(fontOfLayer(layer));
    surface.setTextBackColour(layer.BackColor);
    // When UseBackColor is false, the text is drawn transparent and the back colour set above is
    // not used.
    surface.setTextTransparent(!layer.UseBackColor);
    surface.drawText(x, y, layer.LayerText);
}

void drawTextLayer(host::Image& image, const clsFontProperties& layer, int x, int y)
{
    // The image is moved into a surface for drawing and moved back afterwards, so after the call
    // `image` holds the drawn pixels.
    window::Surface surface(std::move(image));
    drawTextLayer(surface, layer, x, y);
    image = std::move(surface.image());
}

} // namespace document
