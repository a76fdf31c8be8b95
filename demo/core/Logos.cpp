// Logos are drawn with hard edges only: a blended edge pixel would be a
// pinkish colour that the colour key does not remove.
#include "demo/core/Logos.h"

#include "demo/core/BitmapFont.h"
#include "demo/core/Shapes.h"

#include <cmath>

namespace demo {

namespace {

constexpr double kPi = 3.14159265358979;

// The two halves are mirrored by side = ±1 around column 56; each half has four feathers, each 7
// px lower than the last, reaching 50, 42, 34 and 26 px and alternating metal and dark.
host::Image wing(std::uint32_t metal, std::uint32_t dark)
{
    host::Image image(112, 48, kLogoKey);
    for (int side : {-1, 1}) {
        for (int feather = 0; feather < 4; ++feather) {
            double y = 12 + feather * 7;
            double reach = 50 - feather * 8;
            fillPolygon(image, {{56 + side * 14.0, y}, {56 + side * reach, y - 4}, {56 + side * (reach - 6), y + 5}, {56 + side * 14.0, y + 6}},
                        feather % 2 ? dark : metal);
        }
    }
    // A wheel hub over the feathers: rings of radius 17, 14 and 9, six spokes 60 degrees apart and
    // a 3 px boss.
    fillEllipse(image, 56, 24, 17, 17, dark);
    fillEllipse(image, 56, 24, 14, 14, metal);
    fillEllipse(image, 56, 24, 9, 9, dark);
    for (int k = 0; k < 6; ++k) {
        double a = k * kPi / 3;
        drawLine(image, 56, 24, 56 + 13 * std::cos(a), 24 + 13 * std::sin(a), 2, dark);
    }
    fillEllipse(image, 56, 24, 3, 3, metal);
    return image;
}

host::Image chevrons(std::uint32_t fill, std::uint32_t edge)
{
    host::Image image(76, 32, kLogoKey);
    // Four chevrons 17 px apart, starting at x = 4, 21, 38 and 55; each is drawn in the edge
    // colour and then again, 3 px smaller, in the fill colour.
    for (int k = 0; k < 4; ++k) {
        double x = 4 + k * 17;
        fillPolygon(image, {{x, 2}, {x + 10, 2}, {x + 24, 16}, {x + 10, 30}, {x, 30}, {x + 14, 16}}, edge);
        fillPolygon(image, {{x + 3, 5}, {x + 9, 5}, {x + 20, 16}, {x + 9, 27}, {x + 3, 27}, {x + 14, 16}}, fill);
    }
    return image;
}

host::Image star(std::uint32_t fill, std::uint32_t edge)
{
    host::Image image(56, 56, kLogoKey);
    // Ten points, 36 degrees apart, alternating between the outer and inner radius and starting
    // straight up (-π/2), around (28, 30).
    auto points = [](double outer, double inner) {
        std::vector<Point> p;
        for (int k = 0; k < 10; ++k) {
            double a = -kPi / 2 + k * kPi / 5;
            double r = k % 2 ? inner : outer;
            p.push_back({28 + r * std::cos(a), 30 + r * std::sin(a)});
        }
        return p;
    };
    // The larger star in the edge colour is drawn first, so the smaller fill star leaves a rim
    // about 5 px wide at the tips.
    fillPolygon(image, points(27, 11), edge);
    fillPolygon(image, points(22, 8.5), fill);
    return image;
}

host::Image diamond()
{
    // Three nested squares, each 6 px smaller than the last, with a letter at scale 3 on the
    // innermost.
    host::Image image(64, 64, kLogoKey);
    fillPolygon(image, {{32, 1}, {63, 32}, {32, 63}, {1, 32}}, rgb(20, 40, 90));
    fillPolygon(image, {{32, 7}, {57, 32}, {32, 57}, {7, 32}}, rgb(240, 236, 220));
    fillPolygon(image, {{32, 13}, {51, 32}, {32, 51}, {13, 32}}, rgb(20, 40, 90));
    drawTextCentred(image, 33, 33, "D", 3, rgb(240, 200, 60));
    return image;
}

host::Image lightning()
{
    host::Image image(40, 72, kLogoKey);
    // The dark outline bolt is drawn first and the yellow inner bolt over it, leaving a dark rim.
    std::vector<Point> bolt = {{26, 1}, {4, 40}, {18, 40}, {10, 71}, {36, 26}, {22, 26}, {32, 1}};
    fillPolygon(image, bolt, rgb(30, 30, 30));
    std::vector<Point> inner = {{25, 6}, {9, 37}, {22, 37}, {15, 62}, {31, 29}, {18, 29}, {28, 6}};
    fillPolygon(image, inner, rgb(255, 210, 0));
    return image;
}

host::Image wordmark()
{
    const std::string text = "DAPPLEX RAIL";
    // The 6 px margin on every side holds the 2 px outline drawn around the text.
    host::Image image(textWidth(text, 3) + 12, textHeight(3) + 12, kLogoKey);
    // The text is drawn at all 25 offsets within ±2 px, giving a hard dark outline with no blended
    // pixels; the white text drawn last sits on top.
    for (int dy = -2; dy <= 2; ++dy)
        for (int dx = -2; dx <= 2; ++dx)
            drawText(image, 6 + dx, 6 + dy, text, 3, rgb(20, 20, 24));
    drawText(image, 6, 6, text, 3, rgb(255, 255, 255));
    return image;
}

} // namespace

std::vector<std::pair<std::string, host::Image>> drawLogos()
{
    // Variant names end in a digit or a letter after the last blank ("Wing 1", "Chevron a"), so
    // the logo dialog groups them.
    return {
        {"Wing 1.bmp", wing(rgb(232, 184, 60), rgb(96, 60, 16))},
        {"Wing 2.bmp", wing(rgb(236, 236, 240), rgb(70, 74, 82))},
        {"Wing 3.bmp", wing(rgb(210, 40, 36), rgb(24, 24, 24))},
        {"Chevron a.bmp", chevrons(rgb(250, 204, 0), rgb(20, 20, 20))},
        {"Chevron b.bmp", chevrons(rgb(255, 255, 255), rgb(190, 28, 28))},
        {"Star 1.bmp", star(rgb(250, 200, 40), rgb(120, 70, 0))},
        {"Star 2.bmp", star(rgb(255, 255, 255), rgb(30, 60, 140))},
        {"Diamond.bmp", diamond()},
        {"Lightning.bmp", lightning()},
        {"Dapplex Rail.bmp", wordmark()},
    };
}

} // namespace demo
