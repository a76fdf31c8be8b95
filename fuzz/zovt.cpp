// ZOVT chunk files from outside read through Qor::ZOVTFile: whatever the
// bytes, the header, a walk over nested blocks and their padded strings
// either works or throws Qor::FileEx, and never reads outside the file or
// lets a length word from the file size a buffer.
#include "Qor/Mondrel/files/ZOVTFile.h"
#include "Qor/Tarvik/diagnostics/Exception.h"
#include "FuzzScratch.h"

#include <cstdint>
#include <string>

namespace {

const std::string& scratchPath()
{
    static const std::string path = [] {
        return fuzz_support::scratchPath("zovt");
    }();
    return path;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string& path = scratchPath();
    if (!fuzz_support::writeInput(path, data, size))
        return 0;
    Qor::ZOVTFile f;
    if (f.Open(path.c_str(), 0x10ul).Failed())
        return 0;
    try {
        unsigned length = 0;
        f.ReadHeader(1, length);
        std::uint8_t buffer[32];
        for (int blocks = 0; blocks < 256 && !f.Eof(); ++blocks) {
            const unsigned long before = f.Tell();
            unsigned long id = 0;
            unsigned blockSize = 0;
            f.ReadBlockHeader(id, blockSize);
            if (id % 3 == 0) {
                Qor::PString p;
                f.ReadPadded(p);
                Qor::String s;
                f.ReadPadded(s);
            } else if (id % 3 == 1) {
                f.SeekSet(long(before));
                unsigned capacity = sizeof buffer;
                f.ReadBlock(id, capacity, buffer);
            }
            if (f.Tell() <= before)
                break;
        }
    } catch (const Qor::FileEx&) {
    }
    f.Close();
    return 0;
}
