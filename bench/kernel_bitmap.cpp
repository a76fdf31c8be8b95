// Holds the kernel bitmap's 32-bit alpha blit of 1024 x 1024 pixels and its
// filled triangles against the same work done by pixman in the same run,
// and prints each ratio (ours / baseline; below 1 is faster). The blit
// composites straight alpha (ours) where pixman composites premultiplied
// alpha, the operation is the same "source over destination" of a whole
// image; the triangles are a fixed set of random opaque triangles filled
// without antialiasing on both sides. Before measuring it checks that the
// two cover about the same number of pixels.
#include "Qor/Mondrel/bitmaps/Bitmap.h"

#include "RatioReporter.h"

#include <benchmark/benchmark.h>
#include <pixman.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

namespace {

constexpr int kSide = 1024;
constexpr int kTriangles = 500;

std::vector<std::uint32_t> Pattern(std::uint32_t seed)
{
    std::mt19937 random(seed);
    std::vector<std::uint32_t> pixels(std::size_t(kSide) * kSide);
    for (std::uint32_t& p : pixels)
        p = random();
    return pixels;
}

// Our straight-alpha source, and the same pixels premultiplied for pixman.
std::vector<std::uint32_t> Premultiplied(const std::vector<std::uint32_t>& straight)
{
    std::vector<std::uint32_t> out(straight.size());
    for (std::size_t i = 0; i < straight.size(); ++i) {
        const std::uint32_t p = straight[i], a = p >> 24;
        const std::uint32_t r = ((p >> 16) & 255) * a / 255, g = ((p >> 8) & 255) * a / 255, b = (p & 255) * a / 255;
        out[i] = a << 24 | r << 16 | g << 8 | b;
    }
    return out;
}

struct TriangleSet {
    std::vector<Qor::Point> points;
    std::vector<pixman_triangle_t> fixed;
};

const TriangleSet& Triangles()
{
    static const TriangleSet set = [] {
        TriangleSet s;
        std::mt19937 random(1215);
        std::uniform_int_distribution<int> at(0, kSide - 1), size(-120, 120);
        for (int i = 0; i < kTriangles; ++i) {
            const int x = at(random), y = at(random);
            for (int k = 0; k < 3; ++k)
                s.points.emplace_back(std::clamp(x + size(random), 0, kSide - 1),
                                      std::clamp(y + size(random), 0, kSide - 1));
            const Qor::Point* p = &s.points[s.points.size() - 3];
            // Pixel centres, so that both sample the same places.
            auto f = [](int v) { return pixman_int_to_fixed(v) + pixman_fixed_1 / 2; };
            s.fixed.push_back({{f(p[0].x), f(p[0].y)}, {f(p[1].x), f(p[1].y)}, {f(p[2].x), f(p[2].y)}});
        }
        return s;
    }();
    return set;
}

void OurTriangles(Qor::Bitmap& b)
{
    const TriangleSet& s = Triangles();
    for (std::size_t i = 0; i < s.points.size(); i += 3)
        b.Triangle(s.points[i], s.points[i + 1], s.points[i + 2], Qor::PackedColor(200, 30, 60), 1);
}

void PixmanTriangles(pixman_image_t* dst, pixman_image_t* solid)
{
    const TriangleSet& s = Triangles();
    pixman_composite_triangles(PIXMAN_OP_OVER, solid, dst, PIXMAN_a1, 0, 0, 0, 0, int(s.fixed.size()), s.fixed.data());
}

void BM_BitmapAlphaBlit(benchmark::State& state)
{
    std::vector<std::uint32_t> src = Pattern(1), dst = Pattern(2);
    Qor::Bitmap s, d;
    s.Init(Qor::Size(kSide, kSide), kSide * 4, Qor::Bitmap::Argb32, reinterpret_cast<std::uint8_t*>(src.data()), 0);
    d.Init(Qor::Size(kSide, kSide), kSide * 4, Qor::Bitmap::Argb32, reinterpret_cast<std::uint8_t*>(dst.data()), 0);
    for (auto _ : state) {
        d.Image(s, Qor::Point(0, 0), 0);
        benchmark::DoNotOptimize(dst.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kSide * kSide);
}

void BM_PixmanAlphaBlit(benchmark::State& state)
{
    std::vector<std::uint32_t> src = Premultiplied(Pattern(1)), dst = Premultiplied(Pattern(2));
    pixman_image_t* s = pixman_image_create_bits(PIXMAN_a8r8g8b8, kSide, kSide, src.data(), kSide * 4);
    pixman_image_t* d = pixman_image_create_bits(PIXMAN_a8r8g8b8, kSide, kSide, dst.data(), kSide * 4);
    for (auto _ : state) {
        pixman_image_composite32(PIXMAN_OP_OVER, s, nullptr, d, 0, 0, 0, 0, 0, 0, kSide, kSide);
        benchmark::DoNotOptimize(dst.data());
        benchmark::ClobberMemory();
    }
    pixman_image_unref(s);
    pixman_image_unref(d);
    state.SetItemsProcessed(state.iterations() * kSide * kSide);
}

void BM_BitmapTriangles(benchmark::State& state)
{
    Qor::Bitmap b(Qor::Size(kSide, kSide), Qor::Bitmap::Argb32, nullptr);
    b.Clear(0);
    for (auto _ : state) {
        OurTriangles(b);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kTriangles);
}

void BM_PixmanTriangles(benchmark::State& state)
{
    std::vector<std::uint32_t> pixels(std::size_t(kSide) * kSide, 0);
    pixman_image_t* d = pixman_image_create_bits(PIXMAN_a8r8g8b8, kSide, kSide, pixels.data(), kSide * 4);
    const pixman_color_t colour{200 * 257, 30 * 257, 60 * 257, 0xFFFF};
    pixman_image_t* solid = pixman_image_create_solid_fill(&colour);
    for (auto _ : state) {
        PixmanTriangles(d, solid);
        benchmark::ClobberMemory();
    }
    pixman_image_unref(solid);
    pixman_image_unref(d);
    state.SetItemsProcessed(state.iterations() * kTriangles);
}

BENCHMARK(BM_BitmapAlphaBlit);
BENCHMARK(BM_PixmanAlphaBlit);
BENCHMARK(BM_BitmapTriangles);
BENCHMARK(BM_PixmanTriangles);

// Both fill about the same pixels: the counts of covered pixels differ
// by the edge rules only.
bool SameWork()
{
    Qor::Bitmap ours(Qor::Size(kSide, kSide), Qor::Bitmap::Argb32, nullptr);
    ours.Clear(0);
    OurTriangles(ours);
    std::vector<std::uint32_t> pixels(std::size_t(kSide) * kSide, 0);
    pixman_image_t* d = pixman_image_create_bits(PIXMAN_a8r8g8b8, kSide, kSide, pixels.data(), kSide * 4);
    const pixman_color_t colour{200 * 257, 30 * 257, 60 * 257, 0xFFFF};
    pixman_image_t* solid = pixman_image_create_solid_fill(&colour);
    PixmanTriangles(d, solid);
    pixman_image_unref(solid);
    pixman_image_unref(d);
    long a = 0, b = 0;
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x) {
            a += ours.Pixel(Qor::Point(x, y)).Value() != 0;
            b += pixels[std::size_t(y) * kSide + std::size_t(x)] != 0;
        }
    std::printf("covered pixels: ours %ld, pixman %ld\n", a, b);
    return b > 0 && std::labs(a - b) * 20 < b;
}

} // namespace

int main(int argc, char** argv)
{
    if (!SameWork()) {
        std::fprintf(stderr, "the triangle sets do not cover the same area\n");
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    reporter.PrintRatio("1024 x 1024 alpha blit vs pixman", "BM_BitmapAlphaBlit", "BM_PixmanAlphaBlit");
    reporter.PrintRatio("500 filled triangles vs pixman", "BM_BitmapTriangles", "BM_PixmanTriangles");
    return 0;
}
