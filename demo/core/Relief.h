// A lit relief: the canvas on which the demo locomotive is modelled. Every
// pixel has a height (towards the viewer), a material colour and a paint
// region; shapes raise, round, groove and recess the surface, and render()
// lights it from the upper left, so that the shading bitmap has real light
// and shade and a recoloured region looks like paint on a body. mask() gives
// the flat region colours of the same pixels: the two images always match
// pixel for pixel, whatever was drawn.
#pragma once

#include "host/Image.h"

#include <cstdint>
#include <vector>

namespace demo {

// What a surface is made of: a paint region (1 and up, 0 for none) and the
// colour of the bare material, 0..1 per channel. Painted material is near
// white, so that the paint colour decides what the user sees.
struct Material {
    std::uint8_t region = 0;
    float red = 0.92f, green = 0.92f, blue = 0.92f;
    float gloss = 0.15f;
};

Material paintable(std::uint8_t region);
Material bare(int r, int g, int b, float gloss = 0.1f);

// How far the edges of a shape fall away: a radius per edge, in pixels, and
// the depth they fall at the very edge. Corners where two rounded edges meet
// are cut round when `roundCorners` is set.
struct Rounding {
    double left = 0, top = 0, right = 0, bottom = 0;
    double depth = 0;
    bool roundCorners = true;
};

class Relief {
public:
    Relief(int width, int height, std::uint32_t background);

    int width() const { return width_; }
    int height() const { return height_; }

    // A solid shape with its surface at `level`, replacing what lay there.
    void slab(double x0, double y0, double x1, double y1, double level, const Rounding& rounding, const Material& m);
    // A solid disc; `bulge` raises its centre above `level` as a dome.
    void disc(double cx, double cy, double radius, double level, double bulge, const Material& m);

    // Changes the paint region (or, with material, the whole material) of the
    // solid pixels inside a rectangle, leaving their height.
    void paintRegion(double x0, double y0, double x1, double y1, std::uint8_t region);
    void recess(double x0, double y0, double x1, double y1, double depth, double cornerRadius, const Material& m);

    // A line cut into (negative depth) or raised from (positive) the surface.
    void groove(double x0, double y0, double x1, double y1, double width, double depth);
    void ridge(double x0, double y0, double x1, double y1, double width, double rise, const Material& m);
    // Horizontal slats in a rectangle, each `pitch` pixels high.
    void louvres(double x0, double y0, double x1, double y1, double pitch, double depth);
    // A small dome, such as a bolt head.
    void bump(double cx, double cy, double radius, double rise);

    host::Image render() const;
    // White where the relief is solid, black where the background shows.
    host::Image coverage() const;
    void setBackground(std::uint32_t colour) { background_ = colour; }
    // Region r painted as colours[r - 1]; black where no region is.
    host::Image mask(const std::vector<std::uint32_t>& regionColours) const;

    // Mirrors the whole relief left to right (the right side of a vehicle
    // from its left side).
    void mirror();

private:
    std::size_t at(int x, int y) const { return std::size_t(y) * std::size_t(width_) + std::size_t(x); }
    template <class F> void forEachCentre(double x0, double y0, double x1, double y1, F&& f);
    // Calls f(index, d) for each pixel whose centre lies within width / 2 of
    // the segment, d being that distance in half widths (0 <= d < 1).
    template <class F> void forEachNearSegment(double x0, double y0, double x1, double y1, double width, F&& f);

    int width_, height_;
    std::uint32_t background_;
    std::vector<float> level_;
    std::vector<std::uint8_t> solid_;
    std::vector<Material> material_;
};

} // namespace demo
