// Binary configuration files from outside read through
// Qor::ConfigData::ReadBin: whatever the bytes, reading ends, allocates no
// more than the file holds, and leaves a tree that can be copied, compared,
// checksummed, written again and destroyed.
#include "Qor/Mondrel/config/ConfigData.h"
#include "Qor/Tarvik/diagnostics/Exception.h"
#include "FuzzScratch.h"

#include <cstdint>
#include <cstdio>
#include <string>

namespace {

using fuzz_support::scratchPath;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const std::string in = scratchPath("cdin"), out = scratchPath("cdout");
    if (FILE* f = std::fopen(in.c_str(), "wb")) {
        std::fwrite(data, 1, size, f);
        std::fclose(f);
    } else {
        return 0;
    }
    try {
        Qor::ConfigData tree;
        tree.ReadBin(in.c_str());
        const Qor::ConfigData copy(tree);
        if (copy.Crc() != tree.Crc() || !copy.CompareData(tree))
            __builtin_trap();
        if (tree.WriteBin(out.c_str())) {
            Qor::ConfigData back;
            if (!back.ReadBin(out.c_str()) || back.Crc() != tree.Crc())
                __builtin_trap();
        }
    } catch (const Qor::FileEx&) {
    }
    return 0;
}
