// Recolouring a 2048 x 2048 view from its shading, its mask and the colour
// map, held against two baselines in the same run: memcpy of the same bytes
// (the floor: one copy of the image) and QPainter multiplying the same images
// (CompositionMode_Multiply of the colour picture onto the shading, both
// QImage::Format_RGB32; Qt is even handed the colour picture ready-made).
// Prints both ratios.
#include "document/core/ColourMap.h"
#include "document/core/Recolouring.h"

#include <QImage>
#include <QPainter>

#include "RatioReporter.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

constexpr int kSide = 2048;

// A view like the ones painted: smooth shading, a mask of flat regions (bands
// of blocks, with black between them) and one colour-map entry per region.
struct Fixture {
    host::Image shading{kSide, kSide};
    host::Image mask{kSide, kSide};
    host::Image working{kSide, kSide};
    document::ColourMap colourMap;

    Fixture()
    {
        for (int y = 0; y < kSide; ++y)
            for (int x = 0; x < kSide; ++x) {
                const std::uint32_t v = std::uint32_t(64 + (x + y) % 192);
                shading.at(x, y) = (v << 16) | (v << 8) | v;
                const bool gap = (x % 256) < 8 || (y % 128) < 4;
                const std::uint32_t region = std::uint32_t(1 + (x / 256) + 8 * (y / 128));
                mask.at(x, y) = gap ? 0 : (region * 0x010305u) & 0xFFFFFFu;
            }
        for (std::uint32_t region = 1; region <= 8 * 16; ++region) {
            const std::uint32_t m = (region * 0x010305u) & 0xFFFFFFu;
            colourMap.set(document::Rgb::fromPixel(m), {std::uint8_t(region * 37), std::uint8_t(region * 91), std::uint8_t(region * 13)});
        }
        working = shading;
    }

    // The colour picture that Qt multiplies: what the map gives each pixel.
    QImage colourPicture() const
    {
        QImage image(kSide, kSide, QImage::Format_RGB32);
        for (int y = 0; y < kSide; ++y) {
            auto* out = reinterpret_cast<std::uint32_t*>(image.scanLine(y));
            for (int x = 0; x < kSide; ++x)
                out[x] = 0xFF000000u | colourMap.lookupPixel(mask.at(x, y));
        }
        return image;
    }
};

Fixture& fixture()
{
    static Fixture f;
    return f;
}

void Recolour(benchmark::State& state)
{
    Fixture& f = fixture();
    const document::Rect all = document::Rect::of(f.shading);
    for (auto _ : state) {
        document::ColourSurfaceFromColourMap(&f.working, all, &f.shading, all, &f.mask, f.colourMap);
        benchmark::DoNotOptimize(f.working.pixels.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * kSide * kSide * 4);
}

void Memcpy(benchmark::State& state)
{
    Fixture& f = fixture();
    const std::size_t bytes = f.shading.pixels.size() * sizeof(std::uint32_t);
    for (auto _ : state) {
        std::memcpy(f.working.pixels.data(), f.shading.pixels.data(), bytes);
        benchmark::DoNotOptimize(f.working.pixels.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(bytes));
}

void QPainterMultiply(benchmark::State& state)
{
    Fixture& f = fixture();
    const QImage colours = f.colourPicture();
    const QImage shading(reinterpret_cast<const uchar*>(f.shading.pixels.data()), kSide, kSide, kSide * 4,
                         QImage::Format_RGB32);
    QImage target(kSide, kSide, QImage::Format_RGB32);
    for (auto _ : state) {
        state.PauseTiming();
        std::memcpy(target.bits(), shading.constBits(), std::size_t(target.sizeInBytes()));
        state.ResumeTiming();
        QPainter painter(&target);
        painter.setCompositionMode(QPainter::CompositionMode_Multiply);
        painter.drawImage(0, 0, colours);
        painter.end();
        benchmark::DoNotOptimize(target.constBits());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * kSide * kSide * 4);
}

BENCHMARK(Recolour)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Memcpy)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(QPainterMultiply)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\nratio (ours / baseline):\n");
    reporter.PrintRatio("recolour / memcpy of the same bytes", "Recolour/real_time", "Memcpy/real_time");
    reporter.PrintRatio("recolour / QPainter multiply", "Recolour/real_time", "QPainterMultiply/real_time");
    benchmark::Shutdown();
    return 0;
}
