// Block text files from outside read through Qor::BlockReader: whatever the
// bytes, a walk that enters every block (to a bounded depth) and reads the
// values of every entry stays within the shared line and token buffers,
// ends, and frees every nested reader.
#include "Qor/Mondrel/files/BlockReader.h"
#include "Qor/Tarvik/diagnostics/Exception.h"
#include "FuzzScratch.h"

#include <cstdint>
#include <string>

namespace {

const std::string& scratchPath()
{
    static const std::string path = [] {
        return fuzz_support::scratchPath("blkr");
    }();
    return path;
}

void Walk(Qor::BlockReader& r, int depth, unsigned& budget)
{
    Qor::PString name;
    while (budget > 0 && r.Next(name)) {
        --budget;
        int ints[4];
        float floats[4];
        Qor::PString strings[2];
        char small[5];
        bool flag;
        switch (name.Length() % 4) {
        case 0: r.ReadIntv(ints, 4); break;
        case 1: r.ReadFloatv(floats, 4); break;
        case 2: r.ReadStringv(strings, 2); break;
        default:
            r.ReadString(small, sizeof small);
            r.ReadBool(flag);
            break;
        }
        // Every other block is left unread, to exercise the skipping.
        if (depth < 40 && (budget & 1))
            if (Qor::BlockReader* inner = r.Begin()) {
                Walk(*inner, depth + 1, budget);
                r.End();
            }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string& path = scratchPath();
    if (!fuzz_support::writeInput(path, data, size))
        return 0;
    Qor::File f;
    if (f.Open(path.c_str(), 0x10ul).Failed())
        return 0;
    try {
        Qor::BlockReader reader(f);
        unsigned budget = 4096;
        Walk(reader, 0, budget);
    } catch (const Qor::FileEx&) {
    }
    f.Close();
    return 0;
}
