// The writable open of archive files from outside: whatever the bytes, the
// open either leaves the file byte for byte and the layer closed, or cuts no
// more than a tail of the file; every member a reader found before is found
// after with the same bytes, and a member appended then reads back whole.
#include "Qor/Tarvik/diagnostics/Exception.h"
#include "Qor/Tarvik/files/File.h"
#include "Qor/Tarvik/files/FileSubArchive.h"
#include "Qor/Tarvik/text/PString.h"

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <unistd.h>

namespace {

const std::string& scratchPath()
{
    static const std::string path = [] {
        const char* folder = ::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
        return std::string(folder) + "/dapplex-fuzz-archw-" + std::to_string(::getpid()) + ".qa";
    }();
    return path;
}

std::string readDisk(const std::string& path)
{
    std::string bytes;
    if (FILE* in = std::fopen(path.c_str(), "rb")) {
        char block[4096];
        for (std::size_t n; (n = std::fread(block, 1, sizeof block, in)) > 0;)
            bytes.append(block, n);
        std::fclose(in);
    }
    return bytes;
}

// The readable members of the archive at `path` by name (the first chunk of
// a name answers), with their stored bytes; `listed`, when given, gets every
// name the search lists, folder entries and unreadable members too, in the
// lower case the archive's names compare in.
std::map<std::string, std::string> members(const std::string& path, std::set<std::string>* listed = nullptr)
{
    std::map<std::string, std::string> found;
    const Qor::PString subst("fuzzarcw");
    Qor::File::Subst(subst, path.c_str(), true);
    {
        Qor::FileSubArchive layer(path.c_str(), true);
        const int cursor = layer.TakeCursor();
        Qor::File::Entry entry;
        for (int n = 0; n < 64 && layer.NextMatch(cursor, "*", entry); ++n) {
            if (listed) {
                std::string folded = entry.name;
                for (char& c : folded)
                    c = char(std::tolower(static_cast<unsigned char>(c)));
                listed->insert(folded);
            }
            if (entry.IsDir() || found.count(entry.name))
                continue;
            Qor::File f;
            const std::string name = std::string("fuzzarcw:") + entry.name;
            if (f.Open(name.c_str(), 0x20).Failed())
                continue;
            std::string bytes(std::min<unsigned long>(f.Size(), 1u << 18), '\0');
            try {
                bytes.resize(f.Read(bytes.data(), bytes.size(), 1));
                found[entry.name] = bytes;
            } catch (const Qor::FileEx&) {
            }
            f.Close();
        }
        layer.ReleaseCursor(cursor);
    }
    Qor::File::Subst(subst, nullptr, false);
    return found;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > 1 << 18)
        return 0;
    const std::string& path = scratchPath();
    const std::string input(reinterpret_cast<const char*>(data), size);
    if (FILE* out = std::fopen(path.c_str(), "wb")) {
        std::fwrite(input.data(), 1, input.size(), out);
        std::fclose(out);
    } else {
        return 0;
    }
    const std::map<std::string, std::string> before = members(path);

    bool opened = false;
    try {
        Qor::FileSubArchive layer(path.c_str(), false);
        opened = layer.IsOpen();
    } catch (const Qor::FileEx&) {
    }
    const std::string after = readDisk(path);
    // Untouched when refused; a tail cut at most when taken.
    if (!opened ? after != input : after.size() > input.size() || input.compare(0, after.size(), after) != 0)
        __builtin_trap();
    if (opened) {
        std::set<std::string> listed;
        const std::map<std::string, std::string> kept = members(path, &listed);
        for (const auto& [name, bytes] : before) {
            auto at = kept.find(name);
            if (at == kept.end() || at->second != bytes)
                __builtin_trap();
        }
        // Something appended now is found, unless a chunk of that name was
        // there: the first chunk of a name answers, even one that lists as a
        // folder or cannot be read.
        const Qor::PString subst("fuzzarcw-add");
        Qor::File::Subst(subst, path.c_str(), false);
        bool written = false;
        {
            Qor::File f;
            if (f.Open("fuzzarcw-add:appended by the fuzzer", 0x101).Succeeded()) {
                try {
                    f.Write("appended member", 15, 1);
                } catch (const Qor::FileEx&) {
                }
                written = f.Close().Succeeded();
            }
        }
        Qor::File::Subst(subst, nullptr, false);
        if (written && !listed.count("appended by the fuzzer")) {
            const std::map<std::string, std::string> grown = members(path);
            auto at = grown.find("appended by the fuzzer");
            if (at == grown.end() || at->second != "appended member")
                __builtin_trap();
        }
    }
    ::unlink(path.c_str());
    return 0;
}
