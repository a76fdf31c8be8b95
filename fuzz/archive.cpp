// Archive files from outside, as a substitution layer sees them: whatever the
// bytes, the walk over the chunks, searches, opening and reading every member
// and appending a member to a writable copy either work or throw Qor::FileEx,
// never read a member past its own stored bytes, and an appended member always
// reads back whole.
#include "Qor/Tarvik/diagnostics/Exception.h"
#include "Qor/Tarvik/files/File.h"
#include "Qor/Tarvik/files/FileSubArchive.h"
#include "Qor/Tarvik/text/PString.h"
#include "FuzzScratch.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <unistd.h>

namespace {

const std::string& scratchPath()
{
    static const std::string path = [] {
        return fuzz_support::scratchPath("arch", ".qa");
    }();
    return path;
}

void readAll(const char* name, unsigned long mode, std::uint64_t archiveSize)
{
    Qor::File f;
    if (f.Open(name, mode).Failed())
        return;
    static std::uint8_t out[1 << 16];
    std::uint64_t total = 0;
    try {
        for (unsigned long got; (got = f.Read(out, sizeof out, 1)) > 0 && total < (1u << 20);)
            total += got;
    } catch (const Qor::FileEx&) {
    }
    // Read as stored, a member is never longer than the archive that holds it.
    if ((mode & 0xF0) == 0x20 && total > archiveSize)
        __builtin_trap();
    f.Close();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > 1 << 18)
        return 0;
    const std::string& path = scratchPath();
    if (!fuzz_support::writeInput(path, data, size))
        return 0;

    const Qor::PString subst("fuzzarc");
    Qor::File::Subst(subst, path.c_str(), true);
    {
        Qor::File::Find find;
        for (bool more = find.Open("fuzzarc:*"); more; more = find.Next()) {
        }
    }
    {
        Qor::FileSubArchive layer(path.c_str(), true);
        const int cursor = layer.TakeCursor();
        Qor::File::Entry entry;
        for (const char* pattern : {"*", "*/*", "*/*/*"}) {
            const int each = layer.TakeCursor();
            for (int n = 0; n < 64 && layer.NextMatch(each, pattern, entry); ++n) {
                if (entry.IsDir())
                    continue;
                const std::string name = std::string("fuzzarc:") + entry.name;
                readAll(name.c_str(), 0x10, size);
                readAll(name.c_str(), 0x20, size);
            }
            layer.ReleaseCursor(each);
        }
        layer.ReleaseCursor(cursor);
    }
    Qor::File::Subst(subst, nullptr, false);

    // A writable layer cuts a torn tail (or refuses a damaged archive) and
    // appends behind the rest.
    bool had = false;
    {
        Qor::FileSubArchive layer(path.c_str(), true);
        Qor::PString none;
        had = layer.Exists(none, "appended.bin");
    }
    try {
        Qor::File::Subst(subst, path.c_str(), false);
        Qor::File f;
        if (f.Open("fuzzarc:appended.bin", 0x101).Succeeded()) {
            f.Write("appended member", 15, 1);
            if (f.Close().Succeeded()) {
                Qor::File back;
                char text[32] = {};
                // The first member of that name may come from the input.
                if (back.Open("fuzzarc:appended.bin", 0x20).Succeeded()) {
                    unsigned long got = 0;
                    try {
                        got = back.Read(text, sizeof text, 1);
                    } catch (const Qor::FileEx&) {
                    }
                    back.Close();
                    if (!had && (got != 15 || std::memcmp(text, "appended member", 15) != 0))
                        __builtin_trap();
                }
            }
        }
    } catch (const Qor::FileEx&) {
    }
    Qor::File::Subst(subst, nullptr, false);
    ::unlink(path.c_str());
    return 0;
}
