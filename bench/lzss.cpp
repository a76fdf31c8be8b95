// Holds the LZSS codec against zlib on the same bytes: packing at levels 1, 5
// and 9 against zlib's levels 1, 6 and 9, and unpacking a level 9 stream
// against unpacking zlib's level 9 stream, on a corpus of text tag files and
// on a 24-bit BMP of a painted livery. Each packing run reports its ratio of
// packed to plain size as the counter "packed"; the speed ratios follow the
// runs (ours / zlib; below 1 is faster).
#include "Qor/Tarvik/codecs/LZSSCompress.h"
#include "RatioReporter.h"
#include "host/Bmp.h"

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// Tag files as content folders hold them: config.txt files of many assets,
// each different in its names, numbers and tables.
const Bytes& TagText()
{
    // Whole assets are appended until the text reaches 400000 bytes, so it ends slightly past that
    // size. Seed 7 makes it the same on every run.
    static const Bytes text = [] {
        std::mt19937 random(7);
        const char* kinds[] = {"traincar", "scenery", "mesh", "texture", "bogey", "engine"};
        const char* words[] = {"red", "blue", "coach", "wagon", "tank", "box", "flat", "express", "freight"};
        std::string out;
        for (int asset = 0; out.size() < 400000; ++asset) {
            // The first kuid number lies in [100000, 999999], and the second is the asset's index.
            out += "kuid <kuid:" + std::to_string(100000 + random() % 900000) + ":" + std::to_string(asset) + ">\n";
            out += "kind \"" + std::string(kinds[random() % 6]) + "\"\n";
            out += "username \"" + std::string(words[random() % 9]) + " " + words[random() % 9] + " "
                   + std::to_string(random() % 1000) + "\"\n";
            out += "game-build " + std::to_string(2 + random() % 3) + "." + std::to_string(random() % 10) + "\n";
            out += "category-region-0 \"" + std::string(random() % 2 ? "GB" : "US") + "\"\ncategory-era-0 \"19"
                   + std::to_string(30 + random() % 70) + "s\"\n";
            out += "mesh-table\n{\n  default\n  {\n    mesh \"" + std::string(words[random() % 9])
                   + ".im\"\n    auto-create 1\n  }\n}\n";
            // 64 << random() % 3 gives a width or height of 64, 128 or 256.
            out += "thumbnails\n{\n  0\n  {\n    image \"thumb.jpg\"\n    width " + std::to_string(64 << random() % 3)
                   + "\n    height " + std::to_string(64 << random() % 3) + "\n  }\n}\n";
            out += "mass " + std::to_string(10000 + random() % 90000) + "\ndescription \"A "
                   + words[random() % 9] + " " + words[random() % 9] + " of the " + std::to_string(random() % 100)
                   + " series.\"\n\n";
        }
        return Bytes(out.begin(), out.end());
    }();
    return text;
}

// A livery view: flat regions and stripes of paint, soft shading along the
// body, lettering-like speckles and a little noise.
const Bytes& LiveryBmp()
{
    static const Bytes bmp = [] {
        host::Image image(1024, 512);
        std::mt19937 random(9);
        for (int y = 0; y < image.height; ++y)
            for (int x = 0; x < image.width; ++x) {
                // The image is split into horizontal bands by row: y < 120, 120 to 299, 300 to
                // 319, and 320 onward.
                std::uint32_t base = y < 120 ? 0x303030u : y < 300 ? 0x2040A0u : y < 320 ? 0xE0E0E0u : 0x802020u;
                // shade runs from 0 to 15 and repeats every 128 rows. The brightest base channel
                // is 0xE0, and 0xE0 + 15 = 239 still fits in a byte.
                const int shade = (y % 128) / 8;
                std::uint32_t r = ((base >> 16) & 0xFF) + shade, g = ((base >> 8) & 0xFF) + shade,
                              b = (base & 0xFF) + shade;
                // Columns with (x / 40) % 9 == 0, that is x in 0..39, 360..399 and 720..759, are
                // set to grey in rows 141 to 279.
                if ((x / 40) % 9 == 0 && y > 140 && y < 280)
                    r = g = b = 200; // windows
                // About one pixel in fifty has 0 to 15 added to red, wrapped to 8 bits.
                if (random() % 50 == 0)
                    r = (r + random() % 16) & 0xFF;
                image.at(x, y) = 0xFF000000u | r << 16 | g << 8 | b;
            }
        // The image is encoded as a 24-bit BMP, so its alpha byte is not stored.
        const std::string encoded = host::encodeBmp24(image);
        return Bytes(encoded.begin(), encoded.end());
    }();
    return bmp;
}

// Argument 0 selects the tag text; any other value selects the BMP.
const Bytes& Input(std::int64_t which) { return which == 0 ? TagText() : LiveryBmp(); }

void BM_LzssPack(benchmark::State& state)
{
    const Bytes& plain = Input(state.range(0));
    // The output buffer is one byte larger than the input. n receives the packed length that
    // CompressBuffer returns.
    Bytes out(plain.size() + 1);
    Qor::LZSSCompress codec;
    unsigned n = 0;
    for (auto _ : state) {
        n = codec.CompressBuffer(out.data(), unsigned(out.size()), plain.data(), unsigned(plain.size()),
                                 int(state.range(1)));
        benchmark::DoNotOptimize(out.data());
    }
    // The ratio comes from the last iteration's n. For example, 100000 packed bytes of 400000
    // gives 0.25.
    state.counters["packed"] = double(n) / double(plain.size());
    state.SetBytesProcessed(std::int64_t(state.iterations() * plain.size()));
}

void BM_ZlibPack(benchmark::State& state)
{
    const Bytes& plain = Input(state.range(0));
    // compressBound is zlib's worst-case packed size, so compress2 always has enough room.
    Bytes out(compressBound(uLong(plain.size())));
    uLongf n = 0;
    for (auto _ : state) {
        // compress2 reads n as the buffer capacity and overwrites it with the packed length, so it
        // must be reset on every pass.
        n = uLongf(out.size());
        compress2(out.data(), &n, plain.data(), uLong(plain.size()), int(state.range(1)));
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["packed"] = double(n) / double(plain.size());
    state.SetBytesProcessed(std::int64_t(state.iterations() * plain.size()));
}

void BM_LzssUnpack(benchmark::State& state)
{
    const Bytes& plain = Input(state.range(0));
    Bytes packed(plain.size() + 1), out(plain.size());
    Qor::LZSSCompress codec;
    // The input is packed once at level 9, outside timing, and the buffer is trimmed to the
    // returned length so that DecompressBuffer receives exactly the stream.
    packed.resize(codec.CompressBuffer(packed.data(), unsigned(packed.size()), plain.data(), unsigned(plain.size()), 9));
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            codec.DecompressBuffer(out.data(), unsigned(out.size()), packed.data(), unsigned(packed.size())));
    }
    // out holds the last iteration's output, so one comparison after the loop checks the whole
    // round trip.
    if (out != plain)
        state.SkipWithError("the stream did not unpack to its input");
    state.SetBytesProcessed(std::int64_t(state.iterations() * plain.size()));
}

void BM_ZlibUnpack(benchmark::State& state)
{
    const Bytes& plain = Input(state.range(0));
    Bytes packed(compressBound(uLong(plain.size()))), out(plain.size());
    uLongf n = uLongf(packed.size());
    // n now holds the level 9 stream's length, which is passed to uncompress as the source size.
    compress2(packed.data(), &n, plain.data(), uLong(plain.size()), 9);
    for (auto _ : state) {
        // uncompress overwrites size with the unpacked length, so it is reset to the buffer
        // capacity on every call.
        uLongf size = uLongf(out.size());
        benchmark::DoNotOptimize(uncompress(out.data(), &size, packed.data(), n));
    }
    state.SetBytesProcessed(std::int64_t(state.iterations() * plain.size()));
}

// Argument 0: the input (0 tag text, 1 BMP); argument 1: the level.
BENCHMARK(BM_LzssPack)->ArgsProduct({{0, 1}, {1, 5, 9}})->Unit(benchmark::kMillisecond);
// ArgsProduct runs all six pairs of input and level, named BM_ZlibPack/<input>/<level>.
BENCHMARK(BM_ZlibPack)->ArgsProduct({{0, 1}, {1, 6, 9}})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LzssUnpack)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ZlibUnpack)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\nratio of time (LZSS / zlib):\n");
    const char* inputs[] = {"tag text", "BMP"};
    // Each pair is an LZSS level and the zlib level it is compared with: 1 with 1, 5 with 6, and 9
    // with 9.
    const int levels[][2] = {{1, 1}, {5, 6}, {9, 9}};
    for (int input = 0; input < 2; ++input) {
        for (const auto& level : levels)
            reporter.PrintRatio(std::string("pack ") + inputs[input] + ", LZSS " + std::to_string(level[0]) + " / zlib "
                                    + std::to_string(level[1]),
                                "BM_LzssPack/" + std::to_string(input) + "/" + std::to_string(level[0]),
                                "BM_ZlibPack/" + std::to_string(input) + "/" + std::to_string(level[1]));
        // Both unpack runs decode a level 9 stream of the same input, so one ratio is printed per
        // input.
        reporter.PrintRatio(std::string("unpack ") + inputs[input] + " (level 9 streams)",
                            "BM_LzssUnpack/" + std::to_string(input), "BM_ZlibUnpack/" + std::to_string(input));
    }
    benchmark::Shutdown();
    return 0;
}
