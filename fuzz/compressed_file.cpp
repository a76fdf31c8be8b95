// Files from outside read through Qor::File with the detecting mode, as the
// asset search reads downloaded "config.txt" files: whatever the bytes, every
// read, seek, line, string and block either works or throws Qor::FileEx, and
// never touches memory outside the file's own areas.
#include "Qor/Tarvik/diagnostics/Exception.h"
#include "Qor/Tarvik/files/File.h"
#include "Qor/Tarvik/text/String.h"
#include "FuzzScratch.h"

#include <cstdint>
#include <string>

namespace {

const std::string& scratchPath()
{
    static const std::string path = [] {
        return fuzz_support::scratchPath("cfil");
    }();
    return path;
}

void exercise(Qor::File& f, const std::uint8_t* data, std::size_t size)
{
    static std::uint8_t out[70000];
    f.Read(out, sizeof out, 1);
    // Seeks to places the input names, each followed by a short read.
    for (std::size_t i = 0; i + 4 <= size && i < 64; i += 4) {
        const long target = long(data[i] | data[i + 1] << 8 | (data[i + 2] & 0x01) << 16);
        f.SeekSet(target);
        f.Read(out, 1 + data[i + 3] * 64u, 1);
    }
    f.SeekSet(0);
    char line[512];
    for (int i = 0; i < 8 && f.ReadLine(line, sizeof line); ++i) {
    }
    f.SeekSet(0);
    Qor::String text;
    f.Read(text);
    f.SeekSet(0);
    f.ReadBlock("INFO", out, 32);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string& path = scratchPath();
    if (!fuzz_support::writeInput(path, data, size))
        return 0;
    for (unsigned long mode : {0x10ul, 0x30ul}) {
        Qor::File f;
        if (f.Open(path.c_str(), mode).Failed())
            continue;
        try {
            exercise(f, data, size);
        } catch (const Qor::FileEx&) {
            // Damage is reported, which is all a reader owes.
        }
        f.Close();
    }
    return 0;
}
