// Blocks of memory from outside parsed through Qor::MemoryFile, as a file
// read into memory in one go is: whatever the bytes, a walk of typed reads,
// pooled-string records and seeks that the input itself steers never reads
// outside the block and always ends.
#include "Qor/Mondrel/files/MemoryFile.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > 0xFFFFFFu)
        return 0;
    Qor::MemoryFile f;
    f.Open(static_cast<const void*>(data), unsigned(size));
    Qor::PString text;
    std::uint8_t buffer[64];
    // Each step reads at least one byte or ends at the block's end, so the
    // walk is bounded by the input's length.
    for (unsigned steps = 0; !f.Eof() && steps <= size; ++steps) {
        const unsigned before = f.Tell();
        switch (f.Readubyte() % 8) {
        case 0: f.Read(text); break;
        case 1: f.Readudword(); break;
        case 2: f.Readsword(); break;
        case 3: f.Readfloat(); break;
        case 4: f.Read(buffer, 1 + f.Peek() % 16, 4); break;
        case 5: f.SeekCur(long(f.Readsbyte())); break;
        case 6: {
            unsigned long v = 0;
            f.Read(v);
            break;
        }
        default: f.SeekEnd(long(f.Readubyte())); break;
        }
        if (f.Tell() > f.Size())
            __builtin_trap();
        if (f.Tell() <= before)
            f.SeekSet(long(before) + 1);
    }
    return 0;
}
