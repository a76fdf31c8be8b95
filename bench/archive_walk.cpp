// Holds the archive layer's walk over its chunks against a walk that reads
// each chunk head with a read of its own (and asks the file's size for each,
// as the layer once did), on an archive of 2,000,000 empty chunks and one of
// 100,000 small members; then prints each ratio (ours / baseline; below 1 is
// faster) between the medians of repeated runs. The archive's own walk is an
// open and a lookup of a name it does not hold, which reads every chunk.
#include "Qor/Tarvik/files/FileSubArchive.h"
#include "Qor/Tarvik/text/PString.h"
#include "RatioReporter.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string ScratchPath(const char* what)
{
    // A memory-backed folder keeps the disk's own noise out of the ratio.
    return std::string(::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp") + "/dapplex-bench-archive-" + what + "-"
           + std::to_string(::getpid()) + ".qa";
}

void put32(std::string& out, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out += char(v >> (8 * i));
}

// An archive of `chunks` chunks: empty ones of no member, or members of a
// short name and eight bytes.
const std::string& Archive(bool members)
{
    static std::string paths[2];
    std::string& path = paths[members];
    if (!path.empty())
        return path;
    path = ScratchPath(members ? "members" : "empty");
    std::string bytes = "ARCHINFO";
    put32(bytes, 32);
    put32(bytes, Qor::FileSubArchive::InfoMagic);
    put32(bytes, Qor::FileSubArchive::VersionCurrent);
    bytes.append(24, '\0');
    const int chunks = members ? 100000 : 2000000;
    for (int i = 0; i < chunks; ++i) {
        if (!members) {
            bytes += "NONE";
            put32(bytes, 0);
            continue;
        }
        bytes += "FIL ";
        put32(bytes, Qor::FileSubArchive::EntrySize + 8);
        std::string entry(Qor::FileSubArchive::EntrySize, '\0');
        const std::string name = "m" + std::to_string(i);
        std::memcpy(entry.data(), name.data(), name.size());
        entry[260] = entry[284] = 8; // stored and plain size
        bytes += entry + "8 bytes.";
    }
    FILE* out = std::fopen(path.c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), out);
    std::fclose(out);
    return path;
}

void BM_ArchiveWalk(benchmark::State& state)
{
    const std::string& path = Archive(state.range(0) != 0);
    for (auto _ : state) {
        Qor::FileSubArchive layer(path.c_str(), true);
        Qor::PString none;
        benchmark::DoNotOptimize(layer.Exists(none, "not there"));
    }
}

// The walk a chunk at a time: a read of the head and the file's size for
// each chunk.
void BM_ReadPerChunk(benchmark::State& state)
{
    const std::string& path = Archive(state.range(0) != 0);
    for (auto _ : state) {
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        std::uint64_t at = 4, found = 0;
        for (;;) {
            std::uint8_t head[8];
            if (::pread(fd, head, 8, off_t(at)) != 8)
                break;
            struct stat st;
            ::fstat(fd, &st);
            const std::uint32_t length = std::uint32_t(head[4]) | std::uint32_t(head[5]) << 8
                                         | std::uint32_t(head[6]) << 16 | std::uint32_t(head[7]) << 24;
            if (at + 8 + length > std::uint64_t(st.st_size))
                break;
            if (std::memcmp(head, "FIL ", 4) == 0) {
                char entry[Qor::FileSubArchive::EntrySize];
                found += ::pread(fd, entry, sizeof entry, off_t(at + 8)) == ssize_t(sizeof entry);
            }
            at += 8 + length;
        }
        benchmark::DoNotOptimize(found);
        ::close(fd);
    }
}

constexpr int kRepetitions = 5;
BENCHMARK(BM_ArchiveWalk)->Arg(0)->Arg(1)->Repetitions(kRepetitions)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadPerChunk)->Arg(0)->Arg(1)->Repetitions(kRepetitions)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\nratio (archive walk / a read per chunk, medians of %d runs):\n", kRepetitions);
    const std::string median = "/repeats:" + std::to_string(kRepetitions) + "_median";
    reporter.PrintRatio("2,000,000 empty chunks", "BM_ArchiveWalk/0" + median, "BM_ReadPerChunk/0" + median);
    reporter.PrintRatio("100,000 members", "BM_ArchiveWalk/1" + median, "BM_ReadPerChunk/1" + median);
    ::unlink(Archive(false).c_str());
    ::unlink(Archive(true).c_str());
    benchmark::Shutdown();
    return 0;
}
