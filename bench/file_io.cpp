// Holds Qor::File's buffered reading and writing against plain read() and
// write() through a hand-kept buffer of the same 16384 bytes, for small
// pieces (where the buffer does the work) and for pieces of a block and more
// (which pass it by), then prints each ratio (ours / baseline; below 1 is
// faster) between the medians of repeated runs.
#include "Qor/Tarvik/files/File.h"
#include "RatioReporter.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// 8 MiB per pass: 131072 writes of 64 bytes, or 128 of 65536 bytes.
constexpr std::size_t kTotal = 8u << 20;
// The baseline's hand-kept buffer is the same size as Qor::File's own, so the two sides make their
// system calls at the same points.
constexpr std::size_t kBuffer = Qor::File::kBufferSize;

const std::string& ScratchPath()
{
    // A memory-backed folder keeps the disk's own noise out of the ratio.
    static const std::string path = std::string(::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp")
                                    + "/dapplex-bench-file-io-" + std::to_string(::getpid());
    return path;
}

// One piece per size, made on first use and filled with a repeating alphabet; std::map keeps each
// vector at the same address as other sizes are added, so the returned reference stays good.
const std::vector<char>& Piece(std::size_t size)
{
    static std::map<std::size_t, std::vector<char>> pieces;
    auto& p = pieces[size];
    if (p.empty())
        for (std::size_t i = 0; i < size; ++i)
            p.push_back(char('a' + i % 26));
    return p;
}

// The write benchmarks overwrite this same path with files of other lengths, so every read
// benchmark calls this first, outside its timed loop, to rewrite the 8 MiB file in buffer-sized
// pieces.
void EnsureFile()
{
    Qor::File f;
    f.Open(ScratchPath().c_str(), 0x101);
    const auto& piece = Piece(kBuffer);
    for (std::size_t done = 0; done < kTotal; done += kBuffer)
        f.Write(piece.data(), piece.size(), 1);
    f.Close();
}

void BM_QorFileWrite(benchmark::State& state)
{
    const auto& piece = Piece(std::size_t(state.range(0)));
    for (auto _ : state) {
        Qor::File f;
        f.Open(ScratchPath().c_str(), 0x101);
        // kTotal is not a multiple of 1000: that loop runs 8389 times and writes 8,389,000 bytes,
        // 392 more than kTotal. The baseline does the same, while the byte rate counts kTotal.
        for (std::size_t done = 0; done < kTotal; done += piece.size())
            f.Write(piece.data(), piece.size(), 1);
        f.Close();
    }
    state.SetBytesProcessed(std::int64_t(state.iterations() * kTotal));
}

void BM_PlainWrite(benchmark::State& state)
{
    const auto& piece = Piece(std::size_t(state.range(0)));
    std::vector<char> buffer(kBuffer);
    for (auto _ : state) {
        int fd = ::open(ScratchPath().c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        std::size_t held = 0;
        for (std::size_t done = 0; done < kTotal; done += piece.size()) {
            // A piece of at least a buffer goes straight to write, after any held bytes are
            // flushed, so the file keeps the order the bytes were given in.
            if (piece.size() >= kBuffer) {
                if (held)
                    benchmark::DoNotOptimize(::write(fd, buffer.data(), held));
                held = 0;
                benchmark::DoNotOptimize(::write(fd, piece.data(), piece.size()));
                continue;
            }
            // A smaller piece is copied in and split across a flush when it does not fit: with
            // 16000 bytes held, a 1000-byte piece puts 384 bytes in, the full buffer is written,
            // and the other 616 start the next buffer.
            for (std::size_t at = 0; at < piece.size();) {
                std::size_t take = std::min(piece.size() - at, kBuffer - held);
                std::memcpy(buffer.data() + held, piece.data() + at, take);
                held += take;
                at += take;
                if (held == kBuffer) {
                    benchmark::DoNotOptimize(::write(fd, buffer.data(), held));
                    held = 0;
                }
            }
        }
        // Flushes what is left of the last, partly filled buffer before the file is closed.
        if (held)
            benchmark::DoNotOptimize(::write(fd, buffer.data(), held));
        ::close(fd);
    }
    state.SetBytesProcessed(std::int64_t(state.iterations() * kTotal));
}

void BM_QorFileRead(benchmark::State& state)
{
    EnsureFile();
    std::vector<char> out(std::size_t(state.range(0)));
    for (auto _ : state) {
        Qor::File f;
        f.Open(ScratchPath().c_str(), 0x10);
        // The loop ends at the first Read whose result is not out.size(); with 1000-byte pieces
        // that is after 8388 full reads, when only 608 bytes remain.
        while (f.Read(out.data(), out.size(), 1) == out.size())
            benchmark::DoNotOptimize(out.data());
        f.Close();
    }
    state.SetBytesProcessed(std::int64_t(state.iterations() * kTotal));
}

void BM_PlainRead(benchmark::State& state)
{
    EnsureFile();
    std::vector<char> out(std::size_t(state.range(0)));
    std::vector<char> buffer(kBuffer);
    for (auto _ : state) {
        int fd = ::open(ScratchPath().c_str(), O_RDONLY | O_CLOEXEC);
        std::size_t held = 0, at = 0;
        for (bool more = true; more;) {
            // A piece is read straight into out only while the buffer is drained, so held bytes
            // are never skipped; with 65536-byte pieces the buffer is never filled, and every read
            // takes this path.
            if (out.size() >= kBuffer && at == held) {
                // A short read ends the pass, as a short Read does on the other side.
                more = ::read(fd, out.data(), out.size()) == ssize_t(out.size());
                benchmark::DoNotOptimize(out.data());
                continue;
            }
            // Fills out from the buffer and refills it with a full-buffer read each time it
            // drains; with 64-byte pieces one refill serves 256 pieces, and end of file stops the
            // loop with out only partly filled.
            for (std::size_t got = 0; got < out.size();) {
                if (at == held) {
                    ssize_t n = ::read(fd, buffer.data(), kBuffer);
                    if (n <= 0) {
                        more = false;
                        break;
                    }
                    held = std::size_t(n);
                    at = 0;
                }
                std::size_t take = std::min(out.size() - got, held - at);
                std::memcpy(out.data() + got, buffer.data() + at, take);
                got += take;
                at += take;
            }
            benchmark::DoNotOptimize(out.data());
        }
        ::close(fd);
    }
    state.SetBytesProcessed(std::int64_t(state.iterations() * kTotal));
}

// Each is run several times and the ratios are taken between the medians,
// so that a moment when other work loads the machine moves no ratio.
constexpr int kRepetitions = 5;
// 64 and 1000 are below the buffer size and 65536 is four buffers; 1000 does not divide 16384, so
// its pieces cross the edges of refills and flushes.
BENCHMARK(BM_QorFileWrite)->Arg(64)->Arg(1000)->Arg(65536)->Repetitions(kRepetitions);
BENCHMARK(BM_PlainWrite)->Arg(64)->Arg(1000)->Arg(65536)->Repetitions(kRepetitions);
BENCHMARK(BM_QorFileRead)->Arg(64)->Arg(1000)->Arg(65536)->Repetitions(kRepetitions);
BENCHMARK(BM_PlainRead)->Arg(64)->Arg(1000)->Arg(65536)->Repetitions(kRepetitions);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\nratio (Qor::File / plain read-write with a 16384-byte buffer, medians of %d runs):\n",
                kRepetitions);
    // The median rows are named like "BM_QorFileWrite/64/repeats:5_median", the keys the reporter
    // stored their times under.
    const std::string median = "/repeats:" + std::to_string(kRepetitions) + "_median";
    for (std::string piece : {"64", "1000", "65536"}) {
        reporter.PrintRatio("write in pieces of " + piece, "BM_QorFileWrite/" + piece + median,
                            "BM_PlainWrite/" + piece + median);
        reporter.PrintRatio("read in pieces of " + piece, "BM_QorFileRead/" + piece + median,
                            "BM_PlainRead/" + piece + median);
    }
    ::unlink(ScratchPath().c_str());
    benchmark::Shutdown();
    return 0;
}
