// The demo locomotive's geometry. All five views share one vertical layout
// (roof, body with its stripe, underframe, bogies), so that a region lines up
// from view to view; the right side is the left side mirrored. Sizes are in
// pixels of the view bitmaps: 400 long, 76 wide, 120 high.
#include "demo/core/Locomotive.h"

#include "demo/core/Relief.h"
#include "demo/core/Shapes.h"

#include <cmath>

namespace demo {

namespace {

// The side view is kLength by kHeight, each end view kWidth by kHeight and the top view kLength by
// kWidth, so the top view's rows match the end views' columns.
constexpr int kLength = 400;
constexpr int kWidth = 76;
constexpr int kHeight = 120;

// The regions are numbered from 1, in the same order as the entries of paintRegions() (body,
// stripe, roof, cab, ends, underframe, bogies).
enum Region : std::uint8_t { Body = 1, Stripe, Roof, Cab, Ends, Underframe, Bogies };

// Every relief starts on this backdrop; catalogue() swaps it for black on its own copy before
// scaling.
const std::uint32_t kBackdrop = rgb(232, 235, 238);

// Fixed-colour materials made with bare(), not tied to any Region; they serve glass, steel,
// grilles, lamps and trim.
Material glass() { return bare(46, 60, 76, 0.7f); }
Material darkSteel() { return bare(62, 62, 66, 0.25f); }
Material brightMetal() { return bare(178, 180, 184, 0.5f); }
Material grille() { return bare(74, 76, 80, 0.2f); }
Material lamp() { return bare(252, 248, 226, 0.6f); }
Material tailLamp() { return bare(206, 34, 30, 0.6f); }
Material blackout() { return bare(24, 24, 26, 0.1f); }

// Wraps the five values and the corners flag in a Rounding so the drawing calls stay short; no
// call in this file passes false for corners.
Rounding round(double l, double t, double r, double b, double depth, bool corners = true)
{
    return Rounding{l, t, r, b, depth, corners};
}

// Three axles 37 px apart around centre, all with their wheel centres on row 104; the frame spans
// centre ± 56, so the bogie at 95 covers columns 39 to 151 and the one at 305 covers 249 to 361.
void bogie(Relief& r, double centre)
{
    for (double dx : {-37.0, 0.0, 37.0}) {
        double cx = centre + dx;
        r.disc(cx, 104, 12.5, 14, 3, darkSteel());
        r.bump(cx, 104, 4, 2);
    }
    r.slab(centre - 56, 92, centre + 56, 106, 22, round(3, 3, 3, 3, 2), paintable(Bogies));
    for (double dx : {-37.0, 0.0, 37.0})
        r.slab(centre + dx - 6, 95, centre + dx + 6, 107, 24, round(2, 2, 2, 2, 1), paintable(Bogies));
    // The two dark steel blocks sit at ± 18.5, halfway between the middle axle and each outer one.
    for (double dx : {-18.5, 18.5}) {
        r.slab(centre + dx - 7, 94, centre + dx + 7, 104, 23, round(1, 1, 1, 1, 1), darkSteel());
        r.louvres(centre + dx - 7, 94, centre + dx + 7, 104, 2, 1.5);
    }
}

// The side is built from the bottom up: bogies, tank and solebar, body, roof, then the cab and
// engine-room details drawn over the body.
Relief sideRelief()
{
    Relief r(kLength, kHeight, kBackdrop);
    bogie(r, 95);
    bogie(r, 305);

    // Fuel tank between the bogies and the solebar above everything.
    r.slab(160, 88, 240, 108, 24, round(6, 2, 6, 8, 4), paintable(Underframe));
    r.groove(166, 99, 234, 99, 1.2, 1);
    r.slab(4, 84, 396, 93, 27, round(0, 0, 0, 2, 1), paintable(Underframe));
    // Bumps every 12 px from column 10: 32 of them, the last at 382, all on the solebar's middle
    // row.
    for (double x = 10; x < 392; x += 12)
        r.bump(x, 88.5, 1.3, 0.8);
    // Dark steel blocks on the six outermost columns at each end of the solebar.
    r.slab(0, 85, 6, 92, 24, round(1, 1, 0, 1, 1), darkSteel());
    r.slab(394, 85, 400, 92, 24, round(0, 1, 1, 1, 1), darkSteel());

    // Body side with its cab panels and stripe, then the roof above it.
    r.slab(3, 24, 397, 85, 30, round(12, 0, 12, 3, 5), paintable(Body));
    // The cab regions reach 66 px in from each end, past the cab doors (54 to 65); the stripe band
    // rows 62 to 69 are the same rows endRelief uses, so the stripe lines up on the front and
    // rear.
    r.paintRegion(0, 24, 66, 57, Cab);
    r.paintRegion(334, 24, 400, 57, Cab);
    r.paintRegion(0, 62, 400, 69, Stripe);
    r.slab(5, 6, 395, 25, 30, round(14, 18, 14, 0, 18), paintable(Roof));
    // Three roof grilles, each 32 px wide, at 124, 184 and 244.
    for (double x : {124.0, 184.0, 244.0})
        r.slab(x, 2, x + 32, 8, 26, round(3, 3, 3, 0, 3), grille());
    r.slab(28, 3, 40, 8, 26, round(2, 2, 2, 0, 2), brightMetal());
    r.slab(360, 3, 372, 8, 26, round(2, 2, 2, 0, 2), brightMetal());

    // Cabs at both ends: side window, door with its own window, grab rails.
    for (bool far : {false, true}) {
        // x measures from the left end on the first pass and from the right end on the second;
        // span orders the mirrored pair so f gets the smaller column first. For example, on the
        // far pass span(12, 50) calls f(350, 388).
        auto x = [far](double v) { return far ? kLength - v : v; };
        auto span = [&](double a, double b, auto&& f) { f(std::min(x(a), x(b)), std::max(x(a), x(b))); };
        span(12, 50, [&](double a, double b) { r.recess(a, 30, b, 50, 3, 4, glass()); });
        span(54, 65, [&](double a, double b) {
            r.groove(a, 28, a, 82, 1.3, 1.2);
            r.groove(b, 28, b, 82, 1.3, 1.2);
            r.groove(a, 28, b, 28, 1.3, 1.2);
            r.recess(a + 2, 32, b - 2, 46, 2, 1, glass());
        });
        // Grab rails beside the door: columns 51 and 68 on the near cab, 349 and 332 on the far
        // one.
        r.ridge(x(51), 52, x(51), 79, 1.6, 2, brightMetal());
        r.ridge(x(68), 52, x(68), 79, 1.6, 2, brightMetal());
    }

    // Engine room: panel seams and two body-coloured louvre grilles.
    for (double x = 90; x <= 310; x += 44)
        r.groove(x, 26, x, 82, 1.4, 1.2);
    for (double x : {98.0, 254.0}) {
        // The louvre panels are recessed with a Body material, so they are part of the body region
        // rather than fixed-colour steel.
        r.recess(x, 31, x + 48, 53, 1.5, 0, paintable(Body));
        r.louvres(x, 31, x + 48, 53, 3, 1.8);
    }
    // A handrail along the engine room, from just past the near cab door to just short of the far
    // one.
    r.ridge(72, 77, 328, 77, 1.4, 1.6, brightMetal());
    return r;
}

// Both ends share the underframe, bogie, body, stripe and roof layout; front chooses between a
// pair of windscreens with headlamps and a single window with red tail lamps.
Relief endRelief(bool front)
{
    Relief r(kWidth, kHeight, kBackdrop);
    r.slab(10, 96, 66, 112, 20, round(2, 2, 2, 2, 2), paintable(Bogies));
    r.slab(3, 98, 11, 117, 16, round(1, 2, 1, 2, 1), darkSteel());
    r.slab(65, 98, 73, 117, 16, round(1, 2, 1, 2, 1), darkSteel());
    r.slab(2, 84, 74, 95, 27, round(2, 0, 2, 2, 2), paintable(Underframe));
    r.disc(12, 90, 6, 28, 3, darkSteel());
    r.disc(64, 90, 6, 28, 3, darkSteel());
    r.slab(34, 87, 42, 99, 29, round(1, 1, 1, 1, 1), darkSteel());

    // The end sheet uses the Ends region where the side uses Body, so the ends can be painted
    // apart from the sides.
    r.slab(0, 24, 76, 85, 30, round(10, 0, 10, 3, 6), paintable(Ends));
    r.paintRegion(0, 62, 76, 69, Stripe);
    r.slab(1, 6, 75, 25, 30, round(20, 18, 20, 0, 18), paintable(Roof));

    if (front) {
        r.recess(8, 30, 35, 50, 3, 3, glass());
        r.recess(41, 30, 68, 50, 3, 3, glass());
        r.ridge(20, 48, 29, 37, 1, 1.5, blackout());
        r.ridge(54, 48, 63, 37, 1, 1.5, blackout());
        r.recess(28, 52, 48, 59, 1.5, 1, blackout());
        r.disc(15, 76, 4.5, 31, 2, lamp());
        r.disc(61, 76, 4.5, 31, 2, lamp());
        r.disc(38, 27.5, 2.2, 31, 1, lamp());
    } else {
        r.recess(24, 30, 52, 50, 3, 3, glass());
        r.groove(26, 52, 26, 82, 1.2, 1);
        r.groove(50, 52, 50, 82, 1.2, 1);
        r.disc(15, 76, 4, 31, 2, tailLamp());
        r.disc(61, 76, 4, 31, 2, tailLamp());
        r.disc(15, 56, 2.5, 31, 1, lamp());
        r.disc(61, 56, 2.5, 31, 1, lamp());
    }
    r.ridge(4, 52, 4, 80, 1.4, 2, brightMetal());
    r.ridge(72, 52, 72, 80, 1.4, 2, brightMetal());
    return r;
}

// The roof seen from above: kLength columns by kWidth rows, with the nine outermost columns at
// each end marked as Ends.
Relief topRelief()
{
    Relief r(kLength, kWidth, kBackdrop);
    r.slab(2, 2, 398, 74, 30, round(14, 36, 14, 36, 12), paintable(Roof));
    r.paintRegion(0, 0, 9, kWidth, Ends);
    r.paintRegion(391, 0, kLength, kWidth, Ends);
    for (double x : {66.0, 110.0, 290.0, 334.0})
        r.groove(x, 5, x, 71, 1.4, 1);
    // Three roof fans, each a 15 px disc with eight grooved blades 45 degrees apart (k·π/4) and 13
    // px long, inside the disc's edge.
    for (double cx : {140.0, 200.0, 260.0}) {
        r.disc(cx, 38, 15, 29, 0, grille());
        for (int k = 0; k < 8; ++k) {
            double a = k * 3.14159265358979 / 4;
            r.groove(cx, 38, cx + 13 * std::cos(a), 38 + 13 * std::sin(a), 1.6, 1.5);
        }
        r.bump(cx, 38, 3, 2);
    }
    r.recess(166, 31, 174, 45, 2, 1, blackout());
    r.slab(26, 32, 38, 44, 32, round(2, 2, 2, 2, 2), brightMetal());
    r.slab(362, 32, 374, 44, 32, round(2, 2, 2, 2, 2), brightMetal());
    return r;
}

// Each view pairs the lit render with a mask made from the paintRegions() colours, listed in table
// order.
ViewPicture picture(const std::string& name, const Relief& r)
{
    return ViewPicture{name, r.render(), r.mask([] {
                           std::vector<std::uint32_t> colours;
                           for (const PaintRegion& p : paintRegions())
                               colours.push_back(p.maskColour);
                           return colours;
                       }())};
}

// A catalogue picture: the left side made smaller and stood on a backdrop.
// The shading is scaled with its coverage so the outline blends with the
// backdrop instead of with the relief's own background.
ViewPicture catalogue(const std::string& name, Relief side, const host::Image& backdrop, int x, int y, int w, int h)
{
    // side is taken by value, so this background change stays on the copy and the caller's relief
    // keeps its backdrop.
    side.setBackground(0);
    // Premultiplied: the black background adds nothing to the average.
    host::Image shading = resized(side.render(), w, h);
    host::Image alpha = resized(side.coverage(), w, h);
    // The mask comes from the same black-backed copy and is scaled to the same w by h as the
    // shading and coverage.
    host::Image mask = resized(picture(name, side).mask, w, h, true);

    // The result starts as the whole backdrop with an all-zero mask; only the w by h window at (x,
    // y) is overwritten.
    ViewPicture out{name, backdrop, host::Image(backdrop.width, backdrop.height, 0)};
    for (int row = 0; row < h; ++row)
        for (int col = 0; col < w; ++col) {
            int tx = x + col, ty = y + row;
            // Pixels falling outside the backdrop are dropped, so the picture may hang over the
            // edges.
            if (tx < 0 || ty < 0 || tx >= backdrop.width || ty >= backdrop.height)
                continue;
            // Coverage is read from its blue channel as a fraction from 0 to 1.
            double a = blueOf(alpha.at(col, row)) / 255.0;
            std::uint32_t under = shade(backdrop.at(tx, ty), 1 - a);
            std::uint32_t over = shading.at(col, row);
            // Backdrop dimmed by the uncovered part plus the premultiplied shading, with each
            // channel clamped at 255.
            out.shading.at(tx, ty) = rgb(std::min(255, redOf(under) + redOf(over)), std::min(255, greenOf(under) + greenOf(over)),
                                         std::min(255, blueOf(under) + blueOf(over)));
            out.mask.at(tx, ty) = mask.at(col, row);
        }
    return out;
}

// Sky gradient above railY, ground below, a dark ballast ellipse at the rail, a 2 px rail line at
// railY - 1 and 6 px sleepers every 10 px.
host::Image previewBackdrop(int w, int h, int railY)
{
    host::Image b(w, h);
    verticalGradient(b, 0, 0, w, railY, rgb(176, 198, 222), rgb(236, 240, 242));
    verticalGradient(b, 0, railY, w, h - railY, rgb(150, 146, 132), rgb(112, 108, 98));
    fillEllipse(b, w / 2.0, railY + 1, w * 0.44, 5, rgb(96, 92, 84));
    fillRect(b, 0, railY - 1, w, 2, rgb(120, 118, 116));
    for (int x = 4; x < w; x += 10)
        fillRect(b, x, railY + 1, 6, 2, rgb(84, 70, 58));
    return b;
}

} // namespace

ViewPicture locomotiveOn(const std::string& name, const host::Image& backdrop, int x, int y, int w, int h)
{
    // A fresh side relief is built on every call.
    return catalogue(name, sideRelief(), backdrop, x, y, w, h);
}

const std::vector<PaintRegion>& paintRegions()
{
    // Built once on first use and shared by every caller.
    static const std::vector<PaintRegion> regions = {
        {"body", rgb(204, 36, 36)},     {"stripe", rgb(255, 214, 0)},  {"roof", rgb(40, 64, 208)},
        {"cab", rgb(32, 172, 64)},      {"ends", rgb(255, 128, 0)},    {"underframe", rgb(128, 48, 168)},
        {"bogies", rgb(0, 176, 192)},
    };
    return regions;
}

LocomotiveArt drawLocomotive()
{
    LocomotiveArt art;
    Relief side = sideRelief();
    // The right view is a mirrored copy, so side itself stays the left view for the sheet and the
    // catalogue pictures.
    Relief right = side;
    right.mirror();
    art.views.push_back(picture("left", side));
    art.views.push_back(picture("top", topRelief()));
    art.views.push_back(picture("front", endRelief(true)));
    art.views.push_back(picture("rear", endRelief(false)));
    art.views.push_back(picture("right", right));

    // The texture sheet: views side by side, the right one held turned.
    struct Slot {
        int view, x, y;
        bool flipped;
    };
    // The views are laid side by side on a 1024 by 256 sheet: left at (8, 8) to 408, right turned
    // at 416 to 816, front at 824 to 900, rear at 908 to 984, and top at (8, 136) below the left
    // view.
    const Slot slots[] = {{0, 8, 8, false}, {1, 8, 136, false}, {2, 824, 8, false}, {3, 908, 8, false}, {4, 416, 8, true}};
    ViewPicture main{"main", host::Image(1024, 256, rgb(128, 128, 128)), host::Image(1024, 256, 0)};
    for (const Slot& s : slots) {
        const ViewPicture& v = art.views[std::size_t(s.view)];
        blit(main.shading, s.flipped ? turned(v.shading) : v.shading, s.x, s.y);
        blit(main.mask, s.flipped ? turned(v.mask) : v.mask, s.x, s.y);
        ViewPlacement p{v.name, s.x, s.y, s.flipped};
        // A turned view's corner is given in the turned sheet: the right view at (416, 8) becomes
        // x = 1024 - 416 - 400 = 208, y = 256 - 8 - 120 = 128.
        if (s.flipped) {
            p.x = main.shading.width - s.x - v.shading.width;
            p.y = main.shading.height - s.y - v.shading.height;
        }
        art.placements.push_back(p);
    }
    // Placements in view order, as the views are listed.
    std::vector<ViewPlacement> ordered;
    for (const ViewPicture& v : art.views)
        for (const ViewPlacement& p : art.placements)
            if (p.view == v.name)
                ordered.push_back(p);
    art.placements = ordered;
    art.exports.push_back(std::move(main));

    // On the 256 by 96 preview, the 220 by 66 locomotive at (18, 18) ends on row 84, the rail row;
    // the consist picture puts 120 by 36 at (4, 2) on 128 by 40.
    art.exports.push_back(catalogue("preview", side, previewBackdrop(256, 96, 84), 18, 18, 220, 66));
    host::Image consistBack(128, 40);
    verticalGradient(consistBack, 0, 0, 128, 40, rgb(240, 242, 244), rgb(214, 218, 222));
    art.exports.push_back(catalogue("consist", side, consistBack, 4, 2, 120, 36));
    return art;
}

} // namespace demo
