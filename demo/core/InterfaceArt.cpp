// Interface artwork. A layout is written once in the units of the 800 x 600
// interface and scaled for the larger one, so both keep the same order of
// steps and controls. Every element bitmap is drawn from a theme (slate with
// teal for the small interface, walnut with brass for the large one); the
// screenshot is composed from the very bitmaps that are written, the way the
// main window places them, so the chooser's preview cannot drift from the
// interface itself.
#include "demo/core/InterfaceArt.h"

#include "demo/core/BitmapFont.h"
#include "demo/core/DemoIdentity.h"
#include "demo/core/Shapes.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace demo {

namespace {

// The colours that every element bitmap of one interface is drawn from. backTop and backBottom are
// the ends of the background gradient. header, headerHover and accent colour the three step header
// states.
struct Theme {
    std::uint32_t backTop, backBottom, panel, header, headerHover, accent, text, dimText, button, viewport;
};

// Indexed by InterfaceLayout::theme, so the order matters: interfaceLayouts gives the 800 x 600
// layout theme 0 and the 1280 x 1024 layout theme 1.
const Theme kThemes[] = {
    {rgb(40, 48, 58), rgb(20, 25, 31), rgb(52, 62, 74), rgb(68, 80, 94), rgb(84, 98, 114), rgb(0, 170, 150),
     rgb(232, 238, 242), rgb(150, 162, 172), rgb(76, 90, 106), rgb(30, 34, 40)},
    {rgb(52, 42, 34), rgb(26, 20, 16), rgb(72, 60, 48), rgb(94, 78, 60), rgb(112, 94, 72), rgb(218, 164, 56),
     rgb(250, 242, 226), rgb(184, 168, 146), rgb(104, 86, 66), rgb(34, 30, 26)},
};

// Indexed by the step's position, so these five entries must stay in step with the five stepTops
// used in makeLayout.
const char* kStepTitles[] = {"CREATE OR OPEN", "PAINT", "TEXT", "LOGOS", "SAVE"};

// Rounds half away from zero, so a half-pixel result grows: 18 × 1.25 = 22.5 becomes 23, and 264 ×
// 1.25 = 330 exactly.
int scaled(int v, double u)
{
    return int(std::lround(v * u));
}

// Scales the position and the size separately. Two elements that touch in 800 x 600 units can
// therefore end up a pixel apart, or overlapping, once scaled.
ElementPlace place(const std::string& tag, int x, int y, int w, int h, double u)
{
    return ElementPlace{tag, scaled(x, u), scaled(y, u), scaled(w, u), scaled(h, u)};
}

InterfaceLayout makeLayout(const std::string& name, int width, int height, double u, int theme)
{
    InterfaceLayout l;
    l.name = name;
    l.width = width;
    l.height = height;
    l.theme = theme;
    // The title strip is 24 pixels high at scale 1.0 and 30 at 1.25. The viewport and the title
    // buttons are placed from this height.
    int titleHeight = scaled(24, u);
    l.title = {"title", 0, 0, width, titleHeight};
    // The viewport fills everything to the right of the step column and below the title. For the
    // large interface it starts at x 330 and is 1280 − 330 − 10 = 940 pixels wide. Its width
    // follows the window, not the scale.
    int column = scaled(264, u);
    l.viewport = {"viewport", column, titleHeight + scaled(8, u), width - column - scaled(8, u),
                  height - titleHeight - scaled(16, u)};
    l.percentbar = {"percentbar", scaled(300, u), scaled(6, u), scaled(240, u), scaled(12, u)};

    // Step panels stack with 4 units between them: 32 + 84 = 116, then 120. The last one ends at
    // 516 + 76 = 592, leaving 8 units above the bottom of the 600-high layout.
    const int stepTops[] = {32, 120, 356, 436, 516};
    const int stepHeights[] = {84, 232, 76, 76, 76};
    for (int i = 0; i < 5; ++i)
        l.steps.push_back(place("step" + std::to_string(i + 1), 8, stepTops[i], 248, stepHeights[i], u));

    // The palette grid starts at (22, 146) with cells of 13 × 14 and 16 to a row. Its 128 cells
    // fill 8 rows, so at scale 1.0 it ends at y 258, just above the colour wells at 268.
    l.palette = {scaled(22, u), scaled(146, u), scaled(13, u), scaled(14, u), 16};
    l.forecolor = place("forecolor", 24, 268, 34, 34, u);
    l.backcolor = place("backcolor", 44, 288, 34, 34, u);

    // The three title buttons are right-aligned inside the title strip. Only their size is scaled;
    // the 4-pixel margin and the 4-pixel gaps between them stay fixed. At 800 wide: close at 778,
    // hide at 756, help at 734.
    int right = width - scaled(4, u);
    int small = scaled(18, u);
    std::map<std::string, ElementPlace> b = {
        {"create", place("create", 18, 60, 110, 46, u)},   {"open", place("open", 136, 60, 110, 46, u)},
        {"addtext", place("addtext", 66, 382, 124, 40, u)}, {"undo", place("undo", 114, 272, 42, 40, u)},
        {"redo", place("redo", 160, 272, 42, 40, u)},       {"fill", place("fill", 206, 272, 40, 40, u)},
        {"addlogo", place("addlogo", 66, 462, 124, 40, u)}, {"save", place("save", 66, 542, 124, 40, u)},
        {"swap", place("swap", 86, 268, 18, 18, u)},        {"default", place("default", 86, 292, 18, 18, u)},
    };
    // Centres the buttons vertically in the title strip. At scale 1.0 this is (24 − 18) / 2 = 3,
    // and at 1.25 it is (30 − 23) / 2 = 3 by integer division.
    int top = (titleHeight - small) / 2;
    b["close"] = {"close", right - small, top, small, small};
    b["hide"] = {"hide", right - 2 * small - 4, top, small, small};
    b["help"] = {"help", right - 3 * small - 8, top, small, small};
    // Fixes the order of buttons to that of buttonTags, which is also the order of their lines in
    // Interface.txt. at() throws for a tag that has no entry in the map above.
    for (const std::string& tag : buttonTags())
        l.buttons.push_back(b.at(tag));
    return l;
}

// A step panel: three frames of one panel whose header shows the step's
// number and title; hover lightens the header, current lights it in the
// accent colour and frames the panel.
host::Image stepBitmap(const ElementPlace& p, int index, const Theme& t)
{
    // The frames sit side by side, each p.w wide. Frame 0 is normal, frame 1 is hover and frame 2
    // is current. Other code picks a frame by its x offset, f × p.w.
    host::Image image(p.w * kStepFrames, p.h);
    // Only panels wider than 280 pixels get double-size text. The 248-unit panels are 248 pixels
    // wide at 1.0 (scale 1) and 310 at 1.25 (scale 2). The header is then 7 × scale + 12, giving
    // 19 or 26 pixels.
    int scale = p.w > 280 ? 2 : 1;
    int header = textHeight(scale) + 12;
    for (int f = 0; f < kStepFrames; ++f) {
        int x = f * p.w;
        fillRect(image, x, 0, p.w, p.h, t.backBottom);
        fillRoundRect(image, x + 1, 1, p.w - 2, p.h - 2, 6, t.panel);
        std::uint32_t head = f == 0 ? t.header : f == 1 ? t.headerHover : t.accent;
        fillRoundRect(image, x + 1, 1, p.w - 2, header, 6, head);
        // Squares off the lower corners of the rounded header, so only its top is rounded where it
        // meets the panel body.
        fillRect(image, x + 1, header - 5, p.w - 2, 5, head);
        verticalGradient(image, x + 3, header + 1, p.w - 6, 6, shade(t.panel, 0.8), t.panel);
        if (f == 2) {
            outlineRect(image, x, 0, p.w, p.h, 2, t.accent);
        }
        std::uint32_t ink = f == 2 ? t.backBottom : t.text;
        int cy = header / 2;
        fillEllipse(image, x + 6 + header / 2.0, cy + 1, header / 2.0 - 3, header / 2.0 - 3, f == 2 ? t.text : t.accent);
        drawTextCentred(image, x + 6 + header / 2, cy + 1, std::to_string(index + 1), scale, f == 2 ? t.accent : t.backBottom);
        drawText(image, x + header + 10, cy - textHeight(scale) / 2 + 1, kStepTitles[index], scale, ink);
    }
    return image;
}

// Draws within the rectangle (x, y, w, h). s scales the icon strokes to an 18-pixel reference
// size. Frames come through here one at a time, with x already offset.
void drawIcon(host::Image& image, const std::string& tag, int x, int y, int w, int h, std::uint32_t ink, const Theme& t)
{
    double cx = x + w / 2.0, cy = y + h / 2.0;
    double s = std::min(w, h) / 18.0;
    int scale = w >= 100 ? 2 : 1;
    // Buttons larger than 60 × 30 get a text label instead of an icon. These are create, open,
    // addtext, addlogo and save, at either scale. Any other large tag would fall through to
    // "SAVE".
    if (w > 60 && h > 30) {
        std::string label = tag == "create" ? "NEW"
                            : tag == "open" ? "OPEN"
                            : tag == "addtext" ? "ADD TEXT"
                            : tag == "addlogo" ? "ADD LOGO"
                                                : "SAVE";
        // Falls back to single-size text when a doubled label would not fit with 6 pixels spare on
        // each side.
        if (textWidth(label, scale) > w - 12)
            scale = 1;
        drawTextCentred(image, int(cx), int(cy), label, scale, ink);
        return;
    }
    if (tag == "close") {
        drawLine(image, cx - 4 * s, cy - 4 * s, cx + 4 * s, cy + 4 * s, 2 * s, ink);
        drawLine(image, cx + 4 * s, cy - 4 * s, cx - 4 * s, cy + 4 * s, 2 * s, ink);
    } else if (tag == "hide") {
        fillRect(image, int(cx - 4 * s), int(cy + 2 * s), int(8 * s), std::max(2, int(2 * s)), ink);
    } else if (tag == "help") {
        drawTextCentred(image, int(cx) + 1, int(cy), "?", std::max(1, int(s + 0.4)), ink);
    } else if (tag == "undo" || tag == "redo") {
        double dir = tag == "undo" ? -1 : 1;
        drawLine(image, cx - dir * 6 * s, cy + 3 * s, cx + dir * 4 * s, cy + 3 * s, 2.2 * s, ink);
        fillPolygon(image, {{cx + dir * 7 * s, cy + 3 * s}, {cx + dir * 2 * s, cy - 2 * s}, {cx + dir * 2 * s, cy + 8 * s}}, ink);
        drawLine(image, cx - dir * 6 * s, cy + 3 * s, cx - dir * 6 * s, cy - 5 * s, 2.2 * s, ink);
    } else if (tag == "fill") {
        fillPolygon(image, {{cx - 6 * s, cy - 2 * s}, {cx, cy - 7 * s}, {cx + 6 * s, cy - 1 * s}, {cx, cy + 5 * s}}, ink);
        fillEllipse(image, cx + 7 * s, cy + 5 * s, 2 * s, 3 * s, t.accent);
    } else if (tag == "swap") {
        drawLine(image, cx - 5 * s, cy - 3 * s, cx + 5 * s, cy - 3 * s, 1.6 * s, ink);
        fillPolygon(image, {{cx + 7 * s, cy - 3 * s}, {cx + 3 * s, cy - 6 * s}, {cx + 3 * s, cy}}, ink);
        drawLine(image, cx + 5 * s, cy + 3 * s, cx - 5 * s, cy + 3 * s, 1.6 * s, ink);
        fillPolygon(image, {{cx - 7 * s, cy + 3 * s}, {cx - 3 * s, cy}, {cx - 3 * s, cy + 6 * s}}, ink);
    } else if (tag == "default") {
        fillRect(image, int(cx - 6 * s), int(cy - 6 * s), int(7 * s), int(7 * s), rgb(0, 0, 0));
        fillRect(image, int(cx - 1 * s), int(cy - 1 * s), int(7 * s), int(7 * s), rgb(255, 255, 255));
        outlineRect(image, int(cx - 1 * s), int(cy - 1 * s), int(7 * s), int(7 * s), 1, rgb(0, 0, 0));
    }
}

// A button: four frames, normal, pointer over it, pressed and the spare
// fourth (greyed) that the main window never draws.
host::Image buttonBitmap(const ElementPlace& p, const Theme& t)
{
    // Each frame first fills its cell with the panel colour, so the rounded corners blend into the
    // panel behind them.
    host::Image image(p.w * kButtonFrames, p.h);
    for (int f = 0; f < kButtonFrames; ++f) {
        int x = f * p.w;
        fillRect(image, x, 0, p.w, p.h, t.panel);
        // Frame 1 (hover) leans 35 % toward the accent colour, frame 3 (greyed) fades 60 % toward
        // the panel, and frames 0 and 2 keep the plain button colour.
        std::uint32_t face = f == 1 ? mix(t.button, t.accent, 0.35) : f == 3 ? mix(t.button, t.panel, 0.6) : t.button;
        int radius = std::min(p.w, p.h) / 5;
        fillRoundRect(image, x, 0, p.w, p.h, radius, shade(face, 0.55));
        fillRoundRect(image, x + 1, 1, p.w - 2, p.h - 2, radius, face);
        verticalGradient(image, x + radius, 2, p.w - 2 * radius, std::max(1, p.h / 3),
                         f == 2 ? shade(face, 0.8) : mix(face, rgb(255, 255, 255), 0.25), face);
        // Skips the bevel on small buttons. The 18-unit buttons (swap, default and the title
        // buttons) stay at or under 30 pixels even at 1.25.
        if (p.w > 30)
            bevel(image, x + 1, 1, p.w - 2, p.h - 2, 1, face, f == 2);
        std::uint32_t ink = f == 3 ? t.dimText : t.text;
        // The pressed frame moves its label or icon 1 pixel right and down, which reads as the
        // button being pushed in.
        int shift = f == 2 ? 1 : 0;
        drawIcon(image, p.tag, x + shift, shift, p.w, p.h, ink, t);
    }
    return image;
}

host::Image backgroundBitmap(const InterfaceLayout& l, const Theme& t)
{
    // Each row's stripe starts at y mod 6 and steps by 6, so the lit pixels move right by one per
    // row and form diagonals.
    host::Image image(l.width, l.height);
    verticalGradient(image, 0, 0, l.width, l.height, t.backTop, t.backBottom);
    // Fine diagonal pinstripes and a frame around the window's edge.
    for (int y = 0; y < l.height; ++y)
        for (int x = (y % 6); x < l.width; x += 6)
            image.at(x, y) = mix(image.at(x, y), t.panel, 0.25);
    outlineRect(image, 0, 0, l.width, l.height, 2, t.accent);
    const ElementPlace& v = l.viewport;
    // Draws a 3-pixel dark frame just outside the viewport, from 3 pixels beyond its edges.
    outlineRect(image, v.x - 3, v.y - 3, v.w + 6, v.h + 6, 3, shade(t.backBottom, 0.6));
    return image;
}

host::Image titleBitmap(const InterfaceLayout& l, const Theme& t)
{
    host::Image image(l.title.w, l.title.h);
    verticalGradient(image, 0, 0, image.width, image.height, t.headerHover, t.header);
    fillRect(image, 0, image.height - 2, image.width, 2, t.accent);
    // The large title strip (30 high) gets doubled text; the 24-high one uses single size.
    int scale = image.height >= 30 ? 2 : 1;
    // Centres the text in the height above the 2-pixel accent line at the bottom, not in the full
    // strip.
    int y = (image.height - 2 - textHeight(scale)) / 2;
    fillRect(image, 8, y, 3 * scale, textHeight(scale), t.accent);
    drawText(image, 16 + 3 * scale, y, std::string(kProgramTitle) + "  " + kProgramVersion, scale, t.text);
    return image;
}

host::Image viewportBitmap(const ElementPlace& v, const Theme& t)
{
    host::Image image(v.w, v.h, t.viewport);
    // A checkerboard of 16-pixel squares; a square is lightened when the sum of its column and row
    // indices is odd.
    for (int y = 0; y < v.h; ++y)
        for (int x = 0; x < v.w; ++x)
            if (((x / 16) + (y / 16)) % 2)
                image.at(x, y) = shade(t.viewport, 1.18);
    return image;
}

host::Image percentbarBitmap(const ElementPlace& p, const Theme& t)
{
    // Two frames side by side: the empty track on the left and the full, striped bar on the right.
    host::Image image(p.w * 2, p.h);
    fillRect(image, 0, 0, p.w, p.h, shade(t.backBottom, 0.7));
    outlineRect(image, 0, 0, p.w, p.h, 1, t.header);
    verticalGradient(image, p.w, 0, p.w, p.h, mix(t.accent, rgb(255, 255, 255), 0.35), shade(t.accent, 0.7));
    for (int x = p.w; x < 2 * p.w; x += 8)
        drawLine(image, x, p.h, x + p.h, 0, 2, mix(t.accent, rgb(255, 255, 255), 0.15));
    outlineRect(image, p.w, 0, p.w, p.h, 1, t.header);
    return image;
}

// The document's layout of the five views in the viewport, in pixels: the
// front view at the left with the rear under it, the top, left and right
// views in a column beside them, 8 pixels apart.
void drawDocument(host::Image& screen, const ElementPlace& v, const LocomotiveArt& loco)
{
    // The view lambda falls back to the first view when a name is missing, so loco.views must not
    // be empty.
    const int gap = 8;
    auto view = [&](const std::string& name) -> const host::Image& {
        for (const ViewPicture& p : loco.views)
            if (p.name == name)
                return p.shading;
        return loco.views.front().shading;
    };
    const host::Image& front = view("front");
    const host::Image& top = view("top");
    const host::Image& left = view("left");
    int fx = v.x + gap, columnX = fx + front.width + gap;
    int topY = v.y + gap, leftY = topY + top.height + gap, rightY = leftY + left.height + gap;
    // A white backing 8 pixels wider than the left view on every side. The front view is blitted
    // after it, at the same row but further left.
    fillRect(screen, columnX - gap, leftY - gap, left.width + 2 * gap, left.height + 2 * gap, rgb(255, 255, 255));
    blit(screen, top, columnX, topY);
    blit(screen, left, columnX, leftY);
    blit(screen, front, fx, leftY);
    blit(screen, view("right"), columnX, rightY);
    blit(screen, view("rear"), fx, leftY + front.height + gap);
}

} // namespace

const std::vector<std::string>& buttonTags()
{
    // Built once on first call and shared. Its order sets both the layout's button order and the
    // order of the button lines written to Interface.txt.
    static const std::vector<std::string> tags = {"create", "open", "addtext", "undo", "redo", "fill", "addlogo",
                                                  "save", "close", "hide", "swap", "default", "help"};
    return tags;
}

std::vector<InterfaceLayout> interfaceLayouts()
{
    // The large interface uses a unit of 1.25, not the width ratio 1280 / 800 = 1.6. Step and
    // button sizes therefore grow less than the window, and the viewport takes up the extra width.
    return {makeLayout(kInterfaceNames[0], 800, 600, 1.0, 0), makeLayout(kInterfaceNames[1], 1280, 1024, 1.25, 1)};
}

// Eight ramps of 16 cells each, 128 in all. The colour ramps fall from 255 to 255 − 14 × 15 = 45.
// The grey ramp falls from 255 to 30, and the last ramp is dark green falling from 128 to 8.
std::vector<std::uint32_t> defaultPaletteCells()
{
    std::vector<std::uint32_t> cells;
    for (int ramp = 0; ramp < 8; ++ramp)
        for (int j = 0; j < 16; ++j) {
            int v = 255 - 14 * j;
            switch (ramp) {
            case 0: cells.push_back(rgb(v, 0, 0)); break;
            case 1: cells.push_back(rgb(0, v, 0)); break;
            case 2: cells.push_back(rgb(0, 0, v)); break;
            case 3: cells.push_back(rgb(v, v, 0)); break;
            case 4: cells.push_back(rgb(0, v, v)); break;
            case 5: cells.push_back(rgb(v, 0, v)); break;
            case 6: cells.push_back(rgb(255 - 15 * j, 255 - 15 * j, 255 - 15 * j)); break;
            default: cells.push_back(rgb(0, 128 - 8 * j, 0)); break;
            }
        }
    return cells;
}

InterfaceArt drawInterface(const InterfaceLayout& l, const LocomotiveArt& loco)
{
    // l.theme is used unchecked as an index and must be 0 or 1.
    const Theme& t = kThemes[l.theme];
    InterfaceArt art;

    auto xy = [](const ElementPlace& p) { return std::to_string(p.x) + "," + std::to_string(p.y); };
    auto& text = art.interfaceText;
    text.push_back("// " + l.name + ": an interface of the " + kProgramTitle + " demo content");
    text.push_back(std::string("version=") + kProgramVersion);
    text.push_back("author=The Dapplex demo generator");
    text.push_back("resolution=" + std::to_string(l.width) + "x" + std::to_string(l.height));
    text.push_back("");
    text.push_back("// element=x,y (pixels of the window) and, for some, a visibility");
    text.push_back("title=0,0");
    text.push_back("viewport=" + xy(l.viewport));
    text.push_back("percentbar=" + xy(l.percentbar));
    // Every palette field ends with a comma, including the last. The two colour-well lines below
    // also end with one after their height.
    text.push_back("colorpalette=" + std::to_string(l.palette.x) + "," + std::to_string(l.palette.y) + "," +
                   std::to_string(l.palette.cellWidth) + "," + std::to_string(l.palette.cellHeight) + "," +
                   std::to_string(l.palette.cellsPerRow) + ",");
    for (const ElementPlace* p : {&l.backcolor, &l.forecolor})
        text.push_back(p->tag + "=" + xy(*p) + "," + std::to_string(p->w) + "," + std::to_string(p->h) + ",");
    for (const ElementPlace& s : l.steps)
        text.push_back(s.tag + "=" + xy(s));
    for (const ElementPlace& b : l.buttons) {
        // Buttons outside every step's control group keep the visibility
        // their line gives them, and start hidden without one.
        bool always = b.tag == "close" || b.tag == "hide" || b.tag == "help" || b.tag == "save";
        // Only close, hide, help and save get ",showalways".
        text.push_back(b.tag + "=" + xy(b) + (always ? ",showalways" : ""));
    }

    host::Image background = backgroundBitmap(l, t);
    host::Image title = titleBitmap(l, t);
    host::Image viewport = viewportBitmap(l.viewport, t);
    art.bitmaps.emplace_back("background.bmp", background);
    art.bitmaps.emplace_back("title.bmp", title);
    art.bitmaps.emplace_back("viewport.bmp", viewport);
    art.bitmaps.emplace_back("percentbar.bmp", percentbarBitmap(l.percentbar, t));
    for (std::size_t i = 0; i < l.steps.size(); ++i)
        art.bitmaps.emplace_back(l.steps[i].tag + ".bmp", stepBitmap(l.steps[i], int(i), t));
    for (const ElementPlace& b : l.buttons)
        art.bitmaps.emplace_back(b.tag + ".bmp", buttonBitmap(b, t));

    // The preview: the window at the paint step with the locomotive open.
    host::Image screen = background;
    blit(screen, title, 0, 0);
    blit(screen, viewport, l.viewport.x, l.viewport.y);
    drawDocument(screen, l.viewport, loco);
    // Looks up a bitmap by its file name among those just drawn. A name that is not found yields
    // the background.
    auto bitmap = [&](const std::string& name) -> const host::Image& {
        for (const auto& [file, image] : art.bitmaps)
            if (file == name)
                return image;
        return background;
    };
    for (std::size_t i = 0; i < l.steps.size(); ++i) {
        const ElementPlace& s = l.steps[i];
        // Step 2 (PAINT, index 1) shows frame 2, the current state, at x offset 2 × s.w; every
        // other step shows frame 0.
        blitPart(screen, bitmap(s.tag + ".bmp"), (i == 1 ? 2 : 0) * s.w, 0, s.w, s.h, s.x, s.y);
    }
    std::vector<std::uint32_t> cells = defaultPaletteCells();
    // Cells are placed 16 to a row in 8 rows, the same count the layout writes as cells per row.
    for (int i = 0; i < 128; ++i)
        fillRect(screen, l.palette.x + (i % 16) * l.palette.cellWidth, l.palette.y + (i / 16) * l.palette.cellHeight,
                 l.palette.cellWidth, l.palette.cellHeight, cells[std::size_t(i)]);
    fillRect(screen, l.backcolor.x, l.backcolor.y, l.backcolor.w, l.backcolor.h, rgb(255, 255, 255));
    // The foreground well shows cells[0], the brightest red (255, 0, 0), and the background well
    // shows white.
    fillRect(screen, l.forecolor.x, l.forecolor.y, l.forecolor.w, l.forecolor.h, cells[0]);
    for (const ElementPlace& b : l.buttons) {
        // The preview shows the paint step, so the buttons of the other steps' groups are left
        // out. Save, which is always shown, is drawn.
        if (b.tag == "create" || b.tag == "open" || b.tag == "addtext" || b.tag == "addlogo")
            continue;
        blitPart(screen, bitmap(b.tag + ".bmp"), 0, 0, b.w, b.h, b.x, b.y);
    }
    int previewHeight = 240;
    // Keeps the window's aspect ratio at a height of 240, using integer division. This gives 800 ×
    // 240 / 600 = 320 and 1280 × 240 / 1024 = 300.
    int previewWidth = l.width * previewHeight / l.height;
    art.bitmaps.emplace_back("screenshot.bmp", resized(screen, previewWidth, previewHeight));
    return art;
}

} // namespace demo
