// Holds the built-in cipher's throughput against memcpy of the same bytes:
// encrypting and decrypting 64 KiB and 4 MiB buffers in place (with a last
// partial block), against copying them. The ratios follow the runs (cipher /
// memcpy; how many times a plain copy the cipher costs).
#include "Qor/Tarvik/cipher/BFEncrypt.h"
#include "RatioReporter.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Fills the buffer from a fixed-seed linear congruential generator, so every benchmark of one size
// works on the same bytes; each byte is taken from bits 16 to 23 of the state rather than its low
// bits, whose periods are short in a power-of-two generator.
std::vector<unsigned char> Data(std::size_t size)
{
    std::vector<unsigned char> data(size);
    std::uint32_t x = 12345;
    for (auto& b : data) {
        x = x * 1103515245u + 12345u;
        b = static_cast<unsigned char>(x >> 16);
    }
    return data;
}

void BM_CipherEncrypt(benchmark::State& state)
{
    auto data = Data(std::size_t(state.range(0)));
    Qor::BFEncrypt cipher;
    // The buffer is never restored between passes, so each pass encrypts the previous pass's
    // output in place.
    for (auto _ : state) {
        cipher.EncryptBuffer(data.data(), unsigned(data.size()));
        // DoNotOptimize with ClobberMemory makes the compiler treat the buffer as read and
        // written, so the in-place work cannot be dropped as unused.
        benchmark::DoNotOptimize(data.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
}

void BM_CipherDecrypt(benchmark::State& state)
{
    auto data = Data(std::size_t(state.range(0)));
    Qor::BFEncrypt cipher;
    for (auto _ : state) {
        // Decryption is timed alone, repeatedly on its own output, and is never paired with an
        // encryption of the same bytes.
        cipher.DecryptBuffer(data.data(), unsigned(data.size()));
        benchmark::DoNotOptimize(data.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
}

void BM_Memcpy(benchmark::State& state)
{
    auto data = Data(std::size_t(state.range(0)));
    std::vector<unsigned char> copy(data.size());
    for (auto _ : state) {
        // The copy goes to a second buffer, so the baseline reads one buffer and writes another
        // while the cipher reads and writes one.
        std::memcpy(copy.data(), data.data(), data.size());
        benchmark::DoNotOptimize(copy.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
}

// 65536 + 5 = 65541 bytes: the 5 bytes past the power of two leave a partial last block, so its
// handling is timed too.
constexpr int64_t Small = 65536 + 5;
constexpr int64_t Large = 4 * 1024 * 1024 + 5;
BENCHMARK(BM_CipherEncrypt)->Arg(Small)->Arg(Large);
BENCHMARK(BM_CipherDecrypt)->Arg(Small)->Arg(Large);
BENCHMARK(BM_Memcpy)->Arg(Small)->Arg(Large);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\nratio of time (cipher / memcpy):\n");
    for (int64_t size : {Small, Large}) {
        // Benchmarks with an argument are named function, slash, argument, as in
        // "BM_CipherEncrypt/65541", which is the key the reporter stored the time under.
        const std::string arg = "/" + std::to_string(size);
        reporter.PrintRatio("encrypt " + std::to_string(size) + " bytes", "BM_CipherEncrypt" + arg, "BM_Memcpy" + arg);
        reporter.PrintRatio("decrypt " + std::to_string(size) + " bytes", "BM_CipherDecrypt" + arg, "BM_Memcpy" + arg);
    }
    benchmark::Shutdown();
    return 0;
}
