// Holds the kernel's 4x4 matrix product and inverse against the same
// operations written plainly here (loops and scalar cofactors that the
// compiler is free to vectorise on its own), over a batch of matrices, and
// prints each ratio (ours / baseline; below 1 is faster). Before measuring
// it checks that both give the same results.
#include "Qor/Mondrel/values/Matrix.h"

#include "RatioReporter.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

namespace {

// Each benchmark iteration runs one operation on all 256 matrices, and items processed are counted
// as iterations times this number, so the reported rate is matrices per second.
constexpr int kBatch = 256;

// Row by row, each row a sum of scaled rows of b: the inner loop runs along
// a row, the order in which the compiler vectorises it.
void PlainMultiply(const float* a, const float* b, float* out)
{
    // Matrices are 16 floats in row-major order, element (r, c) at index 4 * r + c. For example,
    // out[6] (row 1, column 2) becomes a[4] * b[2] + a[5] * b[6] + a[6] * b[10] + a[7] * b[14],
    // summed in row[] before it is stored.
    for (int r = 0; r < 4; ++r) {
        float row[4] = {0, 0, 0, 0};
        for (int k = 0; k < 4; ++k)
            for (int c = 0; c < 4; ++c)
                row[c] += a[4 * r + k] * b[4 * k + c];
        for (int c = 0; c < 4; ++c)
            out[4 * r + c] = row[c];
    }
}

// The cofactor inverse step by step: the transpose, the pair products of
// its lower and upper rows, the sixteen cofactors, the determinant.
void PlainInvert(float* m)
{
    // t[4 * j + i] takes m[4 * i + j], so, for example, m[1] (row 0, column 1) lands in t[4].
    float t[16];
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            t[4 * j + i] = m[4 * i + j];
    // p holds twelve two-element products and is filled twice: first from t[8..15] for c[0..7],
    // then from t[0..7] for c[8..15]. c receives the sixteen cofactors.
    float p[12], c[16];
    p[0] = t[10] * t[15]; p[1] = t[11] * t[14]; p[2] = t[9] * t[15];  p[3] = t[11] * t[13];
    p[4] = t[9] * t[14];  p[5] = t[10] * t[13]; p[6] = t[8] * t[15];  p[7] = t[11] * t[12];
    p[8] = t[8] * t[14];  p[9] = t[10] * t[12]; p[10] = t[8] * t[13]; p[11] = t[9] * t[12];
    c[0] = p[0] * t[5] + p[3] * t[6] + p[4] * t[7] - (p[1] * t[5] + p[2] * t[6] + p[5] * t[7]);
    c[1] = p[1] * t[4] + p[6] * t[6] + p[9] * t[7] - (p[0] * t[4] + p[7] * t[6] + p[8] * t[7]);
    c[2] = p[2] * t[4] + p[7] * t[5] + p[10] * t[7] - (p[3] * t[4] + p[6] * t[5] + p[11] * t[7]);
    c[3] = p[5] * t[4] + p[8] * t[5] + p[11] * t[6] - (p[4] * t[4] + p[9] * t[5] + p[10] * t[6]);
    c[4] = p[1] * t[1] + p[2] * t[2] + p[5] * t[3] - (p[0] * t[1] + p[3] * t[2] + p[4] * t[3]);
    c[5] = p[0] * t[0] + p[7] * t[2] + p[8] * t[3] - (p[1] * t[0] + p[6] * t[2] + p[9] * t[3]);
    c[6] = p[3] * t[0] + p[6] * t[1] + p[11] * t[3] - (p[2] * t[0] + p[7] * t[1] + p[10] * t[3]);
    c[7] = p[4] * t[0] + p[9] * t[1] + p[10] * t[2] - (p[5] * t[0] + p[8] * t[1] + p[11] * t[2]);
    p[0] = t[2] * t[7];  p[1] = t[3] * t[6];  p[2] = t[1] * t[7];  p[3] = t[3] * t[5];
    p[4] = t[1] * t[6];  p[5] = t[2] * t[5];  p[6] = t[0] * t[7];  p[7] = t[3] * t[4];
    p[8] = t[0] * t[6];  p[9] = t[2] * t[4];  p[10] = t[0] * t[5]; p[11] = t[1] * t[4];
    c[8] = p[0] * t[13] + p[3] * t[14] + p[4] * t[15] - (p[1] * t[13] + p[2] * t[14] + p[5] * t[15]);
    c[9] = p[1] * t[12] + p[6] * t[14] + p[9] * t[15] - (p[0] * t[12] + p[7] * t[14] + p[8] * t[15]);
    c[10] = p[2] * t[12] + p[7] * t[13] + p[10] * t[15] - (p[3] * t[12] + p[6] * t[13] + p[11] * t[15]);
    c[11] = p[5] * t[12] + p[8] * t[13] + p[11] * t[14] - (p[4] * t[12] + p[9] * t[13] + p[10] * t[14]);
    c[12] = p[2] * t[10] + p[5] * t[11] + p[1] * t[9] - (p[4] * t[11] + p[0] * t[9] + p[3] * t[10]);
    c[13] = p[8] * t[11] + p[0] * t[8] + p[7] * t[10] - (p[6] * t[10] + p[9] * t[11] + p[1] * t[8]);
    c[14] = p[6] * t[9] + p[11] * t[11] + p[3] * t[8] - (p[10] * t[11] + p[2] * t[8] + p[7] * t[9]);
    c[15] = p[10] * t[10] + p[4] * t[8] + p[9] * t[9] - (p[8] * t[9] + p[11] * t[10] + p[5] * t[8]);
    // The determinant is row 0 of t dotted with c[0..3], and k is its reciprocal. Nothing checks
    // for zero, so the input must be invertible; the inputs in Batch are built to be.
    const float k = 1 / (t[0] * c[0] + t[1] * c[1] + t[2] * c[2] + t[3] * c[3]);
    // The matrix is overwritten in place with each cofactor times 1 / determinant.
    for (int i = 0; i < 16; ++i)
        m[i] = c[i] * k;
}

// Holds three parallel arrays of kBatch matrices: the operands a and b, and out for the results.
// They are filled from the fixed seed 99, so every benchmark and SameResults see the same numbers.
struct Batch {
    std::vector<Qor::Matrix4> a, b, out;
    Batch() : a(kBatch), b(kBatch), out(kBatch)
    {
        std::mt19937 random(99);
        std::uniform_real_distribution<float> element(-3, 3);
        for (int i = 0; i < kBatch; ++i)
            for (int j = 0; j < 16; ++j) {
                // j % 5 == 0 selects j = 0, 5, 10 and 15, which is the diagonal of a row-major
                // 4x4. Diagonal entries of a therefore lie in [5, 11), while the other entries
                // stay in [-3, 3).
                a[i][j] = element(random) + (j % 5 == 0 ? 8 : 0); // well conditioned
                b[i][j] = element(random);
            }
    }
};

const Batch& Input()
{
    // The function-local static is built on the first call, so the random fill happens once and is
    // shared by all four benchmarks and the check.
    static const Batch batch;
    return batch;
}

void BM_Matrix4Multiply(benchmark::State& state)
{
    // The copy is made before timing starts, and writing into work.out leaves the shared const
    // batch unchanged.
    Batch work = Input();
    for (auto _ : state) {
        for (int i = 0; i < kBatch; ++i)
            work.out[i] = work.a[i] * work.b[i];
        // Without these two calls the compiler could drop the stores to out, because nothing reads
        // them.
        benchmark::DoNotOptimize(work.out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
}

void BM_PlainMultiply(benchmark::State& state)
{
    Batch work = Input();
    for (auto _ : state) {
        for (int i = 0; i < kBatch; ++i)
            PlainMultiply(work.a[i].m, work.b[i].m, work.out[i].m);
        benchmark::DoNotOptimize(work.out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
}

void BM_Matrix4Invert(benchmark::State& state)
{
    Batch work = Input();
    for (auto _ : state) {
        for (int i = 0; i < kBatch; ++i) {
            // Invert works in place, so a is copied in on every pass. Without the copy, each later
            // iteration would invert the previous inverse. Both inverse benchmarks pay this copy.
            work.out[i] = work.a[i];
            work.out[i].Invert();
        }
        benchmark::DoNotOptimize(work.out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
}

void BM_PlainInvert(benchmark::State& state)
{
    Batch work = Input();
    for (auto _ : state) {
        for (int i = 0; i < kBatch; ++i) {
            // This is the same fresh copy as in BM_Matrix4Invert, so the two timings differ only
            // in the inversion itself.
            work.out[i] = work.a[i];
            PlainInvert(work.out[i].m);
        }
        benchmark::DoNotOptimize(work.out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
}

BENCHMARK(BM_Matrix4Multiply);
BENCHMARK(BM_PlainMultiply);
BENCHMARK(BM_Matrix4Invert);
BENCHMARK(BM_PlainInvert);

// Both sides must compute the same thing for the ratio to mean anything.
bool SameResults()
{
    const Batch& in = Input();
    for (int i = 0; i < kBatch; ++i) {
        const Qor::Matrix4 ours = in.a[i] * in.b[i];
        Qor::Matrix4 plain;
        PlainMultiply(in.a[i].m, in.b[i].m, plain.m);
        Qor::Matrix4 inverse = in.a[i], plainInverse = in.a[i];
        inverse.Invert();
        PlainInvert(plainInverse.m);
        // The tolerance is relative above 1 and absolute near 0. For example, a plain value of 100
        // allows a difference of 0.0101, and a value of 0 allows 0.0001.
        for (int j = 0; j < 16; ++j)
            if (std::fabs(ours[j] - plain[j]) > 1e-4f * (1 + std::fabs(plain[j])) ||
                std::fabs(inverse[j] - plainInverse[j]) > 1e-4f * (1 + std::fabs(plainInverse[j])))
                return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    // Exits with status 1 before any timing if any product or inverse disagrees.
    if (!SameResults()) {
        std::fprintf(stderr, "kernel_matrix: the kernel and the plain operations disagree\n");
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\nours / baseline (below 1 is faster)\n");
    reporter.PrintRatio("4x4 multiply vs plain loops", "BM_Matrix4Multiply", "BM_PlainMultiply");
    reporter.PrintRatio("4x4 inverse vs plain cofactors", "BM_Matrix4Invert", "BM_PlainInvert");
    benchmark::Shutdown();
    return 0;
}
