// The chooser's background is drawn for the chooser's fixed layout on its
// 800 x 600 window: the drag strip along the top (41 pixels), the close
// button at (768, 7), the list at (104, 172) 132 x 272, the preview at
// (320, 136) 312 x 240, the check box at (320, 448), whose colour the
// chooser takes from the pixel just above it, and the load button at
// (618, 441) 73 x 25. One panel, (80, 112) 640 x 380, holds them all, the
// load button well inside its right edge. The splash keeps its lower right
// corner dark, where the program writes its title and version in yellow.
#include "demo/core/FramePictures.h"

#include "demo/core/BitmapFont.h"
#include "demo/core/DemoIdentity.h"
#include "demo/core/Locomotive.h"
#include "demo/core/Shapes.h"

namespace demo {

namespace {

const std::uint32_t kInk = rgb(236, 240, 244);
const std::uint32_t kAccent = rgb(0, 170, 150);

void rails(host::Image& image, int horizon, int bottom)
{
    int cx = image.width / 2;
    verticalGradient(image, 0, horizon, image.width, bottom - horizon, rgb(44, 40, 36), rgb(70, 64, 56));
    for (int y = horizon + 2, step = 2; y < bottom; y += step, step += 1) {
        double t = double(y - horizon) / (bottom - horizon);
        fillRect(image, int(cx - 40 - t * 260), y, int(80 + t * 520), std::max(1, step / 3), rgb(86, 66, 50));
    }
    drawLine(image, cx - 12, horizon, cx - 150, bottom, 3, rgb(170, 172, 176));
    drawLine(image, cx + 12, horizon, cx + 150, bottom, 3, rgb(170, 172, 176));
}

} // namespace

host::Image drawSplash()
{
    host::Image image(480, 300);
    verticalGradient(image, 0, 0, 480, 200, rgb(18, 26, 54), rgb(214, 120, 70));
    fillEllipse(image, 360, 196, 42, 42, rgb(250, 196, 110));
    verticalGradient(image, 0, 190, 480, 10, rgb(60, 44, 40), rgb(44, 40, 36));
    rails(image, 200, 300);
    ViewPicture loco = locomotiveOn("splash", image, 60, 126, 360, 108);
    image = loco.shading;
    drawTextCentred(image, 240, 38, kProgramTitle, 4, rgb(255, 255, 255));
    drawTextCentred(image, 240, 70, "LIVERY EDITOR FOR BRANTEL", 2, rgb(255, 226, 170));
    fillRect(image, 300, 266, 180, 34, rgb(30, 28, 26));
    return image;
}

host::Image drawIntroScreen()
{
    host::Image image(800, 600);
    verticalGradient(image, 0, 0, 800, 600, rgb(40, 48, 58), rgb(18, 22, 28));
    verticalGradient(image, 0, 0, 800, 41, rgb(84, 98, 114), rgb(62, 74, 88));
    fillRect(image, 0, 39, 800, 2, kAccent);
    drawText(image, 16, 13, std::string(kProgramTitle) + " - CHOOSE AN INTERFACE", 2, kInk);
    fillRoundRect(image, 768, 7, 29, 30, 5, rgb(150, 48, 44));
    drawLine(image, 775, 15, 790, 29, 3, kInk);
    drawLine(image, 790, 15, 775, 29, 3, kInk);

    // The panel behind the list, the preview and the load button, with the
    // framed wells, centred across the window.
    fillRoundRect(image, 80, 112, 640, 380, 10, rgb(52, 62, 74));
    drawText(image, 104, 152, "INTERFACES", 2, kInk);
    drawText(image, 320, 116, "PREVIEW", 2, kInk);
    bevel(image, 101, 169, 138, 278, 3, rgb(52, 62, 74), true);
    bevel(image, 317, 133, 318, 246, 3, rgb(52, 62, 74), true);
    fillRect(image, 320, 136, 312, 240, rgb(24, 28, 34));
    fillRoundRect(image, 618, 441, 73, 25, 6, kAccent);
    bevel(image, 618, 441, 73, 25, 1, kAccent, false);
    drawTextCentred(image, 654, 454, "LOAD", 2, rgb(18, 22, 28));

    // A locomotive running along the foot of the window, its rail above the
    // line where the chooser writes its version (from y 576).
    host::Image strip(800, 74);
    verticalGradient(strip, 0, 0, 800, 74, rgb(22, 27, 33), rgb(20, 24, 30));
    fillRect(strip, 0, 70, 800, 2, rgb(120, 118, 116));
    ViewPicture loco = locomotiveOn("intro", strip, 470, 4, 220, 66);
    blit(image, loco.shading, 0, 496);
    return image;
}

host::Image drawListBack()
{
    host::Image image(132, 272);
    verticalGradient(image, 0, 0, 132, 272, rgb(246, 248, 250), rgb(218, 224, 230));
    for (int y = 24; y < 272; y += 24)
        fillRect(image, 6, y, 120, 1, rgb(210, 216, 222));
    return image;
}

} // namespace demo
