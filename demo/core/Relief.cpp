// The relief's lighting: normals from the height field by central
// differences (one-sided at a silhouette, so the outline does not read as a
// cliff), a diffuse term scaled so that a flat face towards the viewer comes
// out at 90 % white, a soft specular highlight, crevice darkening from a
// blurred height field, and a faint grain that keeps large panels alive.
#include "demo/core/Relief.h"

#include "demo/core/Shapes.h"

#include <algorithm>
#include <cmath>

namespace demo {

// Only the paint region is set; the colour and gloss stay at the Material defaults (0.92 grey,
// gloss 0.15), so the paint colour is what shows.
Material paintable(std::uint8_t region)
{
    Material m;
    m.region = region;
    return m;
}

// Maps 0..255 channels to 0..1 with no clamping, and leaves region 0, so mask() shows these pixels
// as black.
Material bare(int r, int g, int b, float gloss)
{
    Material m;
    m.red = float(r) / 255.0f;
    m.green = float(g) / 255.0f;
    m.blue = float(b) / 255.0f;
    m.gloss = gloss;
    return m;
}

// The three arrays run in parallel, one entry per pixel in rows of width_ as at() indexes them.
// Every pixel starts non-solid at level 0. The sizes are multiplied as size_t rather than int.
Relief::Relief(int width, int height, std::uint32_t background)
    : width_(width), height_(height), background_(background),
      level_(std::size_t(width) * std::size_t(height), 0.0f),
      solid_(std::size_t(width) * std::size_t(height), 0),
      material_(std::size_t(width) * std::size_t(height))
{
}

template <class F> void Relief::forEachCentre(double x0, double y0, double x1, double y1, F&& f)
{
    // Visits each pixel whose centre (x + 0.5) lies inside the closed rectangle. For example, x0 =
    // 2 and x1 = 5 give xa = ceil(1.5) = 2 and xb = floor(4.5) = 4, so columns 2..4 are visited.
    // The range is clamped to the image, and an inverted rectangle visits nothing.
    int xa = std::max(0, int(std::ceil(x0 - 0.5)));
    int xb = std::min(width_ - 1, int(std::floor(x1 - 0.5)));
    int ya = std::max(0, int(std::ceil(y0 - 0.5)));
    int yb = std::min(height_ - 1, int(std::floor(y1 - 0.5)));
    for (int y = ya; y <= yb; ++y)
        for (int x = xa; x <= xb; ++x)
            f(x, y, x + 0.5, y + 0.5);
}

void Relief::slab(double x0, double y0, double x1, double y1, double level, const Rounding& r, const Material& m)
{
    forEachCentre(x0, y0, x1, y1, [&](int x, int y, double cx, double cy) {
        double u = 0, v = 0;
        // u and v run from 0 at the inner edge of a rounded band to 1 at the shape's edge; the max
        // keeps the nearer edge when both bands overlap. For example, left = 4 with the centre 1
        // px inside gives u = 0.75.
        if (r.left > 0 && cx - x0 < r.left)
            u = (r.left - (cx - x0)) / r.left;
        if (r.right > 0 && x1 - cx < r.right)
            u = std::max(u, (r.right - (x1 - cx)) / r.right);
        if (r.top > 0 && cy - y0 < r.top)
            v = (r.top - (cy - y0)) / r.top;
        if (r.bottom > 0 && y1 - cy < r.bottom)
            v = std::max(v, (r.bottom - (y1 - cy)) / r.bottom);
        // d = u² + v² turns a corner into a quarter circle. The fall is depth * (1 - sqrt(1 - d)):
        // 0 when d = 0 and the full depth when d = 1. For u = 0.75 alone this is 0.34 * depth.
        double d = u * u + v * v;
        // Beyond the quarter circle a pixel is left untouched when corners are rounded; otherwise
        // it is held at d = 1 and sits at the full depth.
        if (d > 1) {
            if (r.roundCorners && u > 0 && v > 0)
                return;
            d = 1;
        }
        // The height, solidity and material are overwritten whatever lay there before, so a later
        // slab covers an earlier one.
        std::size_t i = at(x, y);
        level_[i] = float(level - r.depth * (1 - std::sqrt(1 - d)));
        solid_[i] = 1;
        material_[i] = m;
    });
}

void Relief::disc(double cx, double cy, double radius, double level, double bulge, const Material& m)
{
    forEachCentre(cx - radius, cy - radius, cx + radius, cy + radius, [&](int x, int y, double px, double py) {
        // d is the squared distance over the squared radius. The dome rises bulge * sqrt(1 - d):
        // level + bulge at the centre and level at the rim. Like slab, this replaces the pixel.
        double d = ((px - cx) * (px - cx) + (py - cy) * (py - cy)) / (radius * radius);
        if (d > 1)
            return;
        std::size_t i = at(x, y);
        level_[i] = float(level + bulge * std::sqrt(1 - d));
        solid_[i] = 1;
        material_[i] = m;
    });
}

void Relief::paintRegion(double x0, double y0, double x1, double y1, std::uint8_t region)
{
    forEachCentre(x0, y0, x1, y1, [&](int x, int y, double, double) {
        std::size_t i = at(x, y);
        // Only solid pixels that already carry a region change, so bare material (region 0) is
        // never painted here. Passing region 0 removes the paint.
        if (solid_[i] && material_[i].region != 0)
            material_[i].region = region;
    });
}

void Relief::recess(double x0, double y0, double x1, double y1, double depth, double cornerRadius, const Material& m)
{
    forEachCentre(x0, y0, x1, y1, [&](int x, int y, double cx, double cy) {
        std::size_t i = at(x, y);
        if (!solid_[i])
            return;
        // dx and dy measure how far the centre lies past the square inset by cornerRadius. For
        // example, with radius 3 the corner pixel's centre at (x0 + 0.5, y0 + 0.5) gives dx = dy =
        // 2.5, and 12.5 > 9 leaves that pixel out. A radius of 0 recesses the whole rectangle.
        double dx = std::max({0.0, x0 + cornerRadius - cx, cx - (x1 - cornerRadius)});
        double dy = std::max({0.0, y0 + cornerRadius - cy, cy - (y1 - cornerRadius)});
        if (cornerRadius > 0 && dx * dx + dy * dy > cornerRadius * cornerRadius)
            return;
        // The surface is lowered relative to its height rather than set, so any rounding and
        // detail under the recess keep their shape.
        level_[i] -= float(depth);
        material_[i] = m;
    });
}

template <class F>
void Relief::forEachNearSegment(double x0, double y0, double x1, double y1, double width, F&& f)
{
    double dx = x1 - x0, dy = y1 - y0;
    double length2 = dx * dx + dy * dy;
    double half = width / 2;
    forEachCentre(std::min(x0, x1) - half, std::min(y0, y1) - half, std::max(x0, x1) + half, std::max(y0, y1) + half,
                  [&](int x, int y, double px, double py) {
                      // t projects the centre onto the segment and is clamped to 0..1, so both
                      // ends become round caps. A zero-length segment uses t = 0, which gives a
                      // disc around (x0, y0).
                      double t = length2 > 0 ? std::clamp(((px - x0) * dx + (py - y0) * dy) / length2, 0.0, 1.0) : 0;
                      double ex = px - (x0 + t * dx), ey = py - (y0 + t * dy);
                      double d = std::sqrt(ex * ex + ey * ey) / half;
                      if (d < 1)
                          f(at(x, y), d);
                  });
}

void Relief::groove(double x0, double y0, double x1, double y1, double width, double depth)
{
    forEachNearSegment(x0, y0, x1, y1, width, [&](std::size_t i, double d) {
        // The profile is semicircular: the full depth on the line and 0 at half the width. A
        // positive depth lowers the surface, and only solid pixels are touched.
        if (solid_[i])
            level_[i] -= float(depth * std::sqrt(1 - d * d));
    });
}

void Relief::ridge(double x0, double y0, double x1, double y1, double width, double rise, const Material& m)
{
    forEachNearSegment(x0, y0, x1, y1, width, [&](std::size_t i, double d) {
        // On background the ridge starts from 0 and makes the pixel solid, so a ridge can stand on
        // empty space. On solid pixels it adds to the existing height.
        float base = solid_[i] ? level_[i] : 0.0f;
        level_[i] = base + float(rise * std::sqrt(1 - d * d));
        solid_[i] = 1;
        material_[i] = m;
    });
}

void Relief::louvres(double x0, double y0, double x1, double y1, double pitch, double depth)
{
    forEachCentre(x0, y0, x1, y1, [&](int x, int y, double, double cy) {
        std::size_t i = at(x, y);
        if (!solid_[i])
            return;
        // The phase climbs from 0 to just under 1 over each pitch and then resets, so each slat
        // slopes down and steps back up. For example, pitch 6 with cy - y0 = 4.5 gives phase 0.75,
        // a drop of 0.75 * depth.
        double phase = std::fmod(cy - y0, pitch) / pitch; // 0 at a slat's top edge
        level_[i] -= float(depth * phase);
    });
}

void Relief::bump(double cx, double cy, double radius, double rise)
{
    forEachCentre(cx - radius, cy - radius, cx + radius, cy + radius, [&](int x, int y, double px, double py) {
        double d = ((px - cx) * (px - cx) + (py - cy) * (py - cy)) / (radius * radius);
        std::size_t i = at(x, y);
        // Unlike disc, this only adds height to pixels that are already solid and keeps their
        // material.
        if (d < 1 && solid_[i])
            level_[i] += float(rise * std::sqrt(1 - d));
    });
}

void Relief::mirror()
{
    for (int y = 0; y < height_; ++y) {
        // All three arrays are reversed row by row together so they stay aligned. Mirroring twice
        // restores the relief.
        std::reverse(level_.begin() + long(at(0, y)), level_.begin() + long(at(0, y) + std::size_t(width_)));
        std::reverse(solid_.begin() + long(at(0, y)), solid_.begin() + long(at(0, y) + std::size_t(width_)));
        std::reverse(material_.begin() + long(at(0, y)), material_.begin() + long(at(0, y) + std::size_t(width_)));
    }
}

host::Image Relief::render() const
{
    host::Image out(width_, height_, background_);

    // Crevices: how far the neighbourhood stands above a pixel.
    const int r = 3;
    // blurred holds the mean height of the solid pixels in the 7 × 7 window around each solid
    // pixel. n is never 0 because the pixel itself counts. Background entries stay 0 and are never
    // read.
    std::vector<float> blurred(level_.size(), 0.0f);
    for (int y = 0; y < height_; ++y)
        for (int x = 0; x < width_; ++x) {
            if (!solid_[at(x, y)])
                continue;
            float sum = 0;
            int n = 0;
            for (int j = std::max(0, y - r); j <= std::min(height_ - 1, y + r); ++j)
                for (int i = std::max(0, x - r); i <= std::min(width_ - 1, x + r); ++i)
                    if (solid_[at(i, j)]) {
                        sum += level_[at(i, j)];
                        ++n;
                    }
            blurred[at(x, y)] = sum / float(n);
        }

    // Negative y points up in the image. ll ≈ 1.06, and flat ≈ 0.57 is the diffuse cosine of a
    // face straight towards the viewer; dividing by it gives that face a diffuse term of 1.
    const double lx = -0.35, ly = -0.8, lz = 0.6;
    const double ll = std::sqrt(lx * lx + ly * ly + lz * lz);
    const double flat = lz / ll;
    // Half vector between the light and a viewer straight in front.
    double hx = lx / ll, hy = ly / ll, hz = lz / ll + 1;
    double hl = std::sqrt(hx * hx + hy * hy + hz * hz);
    hx /= hl, hy /= hl, hz /= hl;

    auto levelAt = [&](int x, int y, float fallback) {
        // A missing neighbour returns the pixel's own height. At a silhouette only the solid side
        // contributes, and the /2 halves that slope.
        if (x < 0 || y < 0 || x >= width_ || y >= height_ || !solid_[at(x, y)])
            return fallback;
        return level_[at(x, y)];
    };

    for (int y = 0; y < height_; ++y) {
        for (int x = 0; x < width_; ++x) {
            std::size_t i = at(x, y);
            if (!solid_[i])
                continue;
            float h = level_[i];
            double gx = (levelAt(x + 1, y, h) - levelAt(x - 1, y, h)) / 2.0;
            double gy = (levelAt(x, y + 1, h) - levelAt(x, y - 1, h)) / 2.0;
            double nx = -gx, ny = -gy, nz = 1;
            double nl = std::sqrt(nx * nx + ny * ny + nz * nz);
            nx /= nl, ny /= nl, nz /= nl;

            // The diffuse term can exceed 1 (up to 1/flat ≈ 1.77) on faces tipped towards the
            // light. A flat face gets 0.90, and a face turned away gets the ambient level, which
            // falls from 0.30 at the top to 0.22 at the bottom.
            double diffuse = std::max(0.0, (nx * lx + ny * ly + nz * lz) / ll) / flat;
            double lower = double(y) / height_;
            double ambient = 0.30 - 0.08 * lower;
            double light = ambient + (0.90 - ambient) * diffuse;
            // A pixel below its neighbourhood mean darkens by 10 % per unit of difference, capped
            // at 45 %. Raised pixels give a negative difference, which clamps to no darkening.
            double crevice = std::clamp(double(blurred[i] - h) * 0.10, 0.0, 0.45);
            light *= 1 - crevice;

            const Material& m = material_[i];
            // The Blinn highlight uses exponent 40 scaled by gloss. It is added to every channel
            // alike, so highlights whiten whatever the albedo.
            double specular = m.gloss * std::pow(std::max(0.0, nx * hx + ny * hy + nz * hz), 40.0);
            // A faint fixed grain from the pixel position.
            std::uint32_t hash = std::uint32_t(x) * 73856093u ^ std::uint32_t(y) * 19349663u;
            hash = (hash ^ (hash >> 13)) * 1274126177u;
            double grain = 1 + (double((hash >> 8) & 0xFF) / 255.0 - 0.5) * 0.025;

            auto channel = [&](float albedo) {
                double v = (albedo * light * grain + specular) * 255.0;
                return int(std::clamp(std::lround(v), 0L, 255L));
            };
            out.at(x, y) = rgb(channel(m.red), channel(m.green), channel(m.blue));
        }
    }
    return out;
}

host::Image Relief::coverage() const
{
    host::Image out(width_, height_, 0);
    for (std::size_t i = 0; i < solid_.size(); ++i)
        if (solid_[i])
            out.pixels[i] = 0xFFFFFF;
    return out;
}

host::Image Relief::mask(const std::vector<std::uint32_t>& regionColours) const
{
    host::Image out(width_, height_, 0);
    for (int y = 0; y < height_; ++y)
        for (int x = 0; x < width_; ++x) {
            std::size_t i = at(x, y);
            std::uint8_t region = material_[i].region;
            // Region r takes entry r - 1. Region 0, regions beyond the list, and background pixels
            // stay black.
            if (solid_[i] && region > 0 && region <= regionColours.size())
                out.at(x, y) = regionColours[region - 1];
        }
    return out;
}

} // namespace demo
