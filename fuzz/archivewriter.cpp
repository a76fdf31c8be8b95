// The writable open of archive files from outside: whatever the bytes, the
// open either leaves the file byte for byte and the layer closed, or cuts no
// more than a tail of the file (an empty file becomes a new archive); every member a reader found before is found
// after with the same bytes, and a member appended then reads back whole.
// Then a writer of another process is killed half way through a member,
// and every member that a layer opened before appends behind it and closes
// with success reads back whole.
#include "Qor/Tarvik/diagnostics/Exception.h"
#include "Qor/Tarvik/files/File.h"
#include "Qor/Tarvik/files/FileSubArchive.h"
#include "Qor/Tarvik/text/PString.h"
#include "FuzzScratch.h"

#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

const std::string& scratchPath()
{
    // In a folder of its own, which the temporaries beside the archive
    // share: one of a writer killed half way stays until the next write.
    static const std::string path = [] {
        const std::string folder = fuzz_support::scratchPath("archw");
        std::filesystem::create_directories(folder);
        return folder + "/a.qa";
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

// The whole content of `name` read through Qor::File, or nullopt.
std::optional<std::string> readWhole(const std::string& name)
{
    Qor::File f;
    if (f.Open(name.c_str(), 0x10).Failed())
        return std::nullopt;
    std::string bytes(f.Size(), '\0');
    try {
        bytes.resize(f.Read(bytes.data(), bytes.size(), 1));
    } catch (const Qor::FileEx&) {
        bytes = "<unreadable>";
    }
    f.Close();
    return bytes;
}

bool writeWhole(const std::string& name, const std::string& bytes, unsigned long mode)
{
    Qor::File f;
    if (f.Open(name.c_str(), mode).Failed())
        return false;
    try {
        f.Write(bytes.data(), bytes.size(), 1);
    } catch (const Qor::FileEx&) {
    }
    return f.Close().Succeeded();
}

// A layer holds the archive open for writing while a writer of another
// process, with a layer of its own, is killed once one to three blocks of
// its member reached the archive; then the first layer appends members.
// Each one whose close succeeded must read back whole through a fresh
// reader. The sizes, counts and the block of the kill come from `seed`.
void appendBehindAKilledWriter(const std::string& path, std::uint32_t seed)
{
    // Names the archive holds already answer with their first chunk.
    std::map<std::string, std::string> wanted;
    {
        Qor::FileSubArchive before(path.c_str(), true);
        Qor::PString none;
        const int count = 1 + int(seed >> 8) % 14;
        for (int i = 0; i < count; ++i) {
            const std::string name = "behind the killed writer " + std::to_string(i);
            if (!before.Exists(none, name.c_str()))
                wanted[name] = std::string(1 + ((seed >> 12) * unsigned(i + 1)) % 4000, char('a' + i));
        }
    }
    const Qor::PString held("fuzzarcw-held");
    Qor::File::Subst(held, path.c_str(), false);
    static int blocksLeft;
    blocksLeft = 1 + int(seed % 3);
    const std::size_t killedSize = std::size_t(blocksLeft) * 16384 + (seed >> 4) % 16384;
    const pid_t child = ::fork();
    if (child == 0) {
        Qor::File::Subst(Qor::PString("fuzzarcw-killed"), path.c_str(), false);
        Qor::File::SetCallBack([](std::uint32_t, std::uint32_t) -> bool {
            if (--blocksLeft == 0)
                ::kill(::getpid(), SIGKILL);
            return true;
        });
        writeWhole("fuzzarcw-killed:killed half way", std::string(killedSize, 'k'), 0x101);
        ::_exit(0);
    }
    // The fuzzer's timer signal may interrupt the wait: it is taken up again.
    int status = 0;
    pid_t waited = -1;
    if (child >= 0) {
        do
            waited = ::waitpid(child, &status, 0);
        while (waited < 0 && errno == EINTR);
    }
    if (waited != child)
        __builtin_trap();
    // Killed, or refused by an archive nothing may be appended to.
    if (!(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) && !(WIFEXITED(status) && WEXITSTATUS(status) == 0))
        __builtin_trap();
    std::map<std::string, std::string> closed;
    int i = 0;
    for (const auto& [name, bytes] : wanted)
        if (writeWhole("fuzzarcw-held:" + name, bytes, ++i % 4 ? 0x101 : 0x102))
            closed[name] = bytes;
    Qor::File::Subst(held, nullptr, false);

    const Qor::PString fresh("fuzzarcw-fresh");
    Qor::File::Subst(fresh, path.c_str(), true);
    for (const auto& [name, bytes] : closed)
        if (readWhole("fuzzarcw-fresh:" + name) != bytes)
            __builtin_trap();
    Qor::File::Subst(fresh, nullptr, false);
}

// The bytes of an archive without members.
std::string newArchive()
{
    std::string bytes = "ARCHINFO";
    for (const std::uint32_t word : {Qor::FileSubArchive::InfoSize, Qor::FileSubArchive::InfoMagic, std::uint32_t(Qor::FileSubArchive::VersionCurrent)})
        for (int i = 0; i < 4; ++i)
            bytes += char(word >> (8 * i));
    return bytes + std::string(24, '\0');
}

std::uint32_t hashOf(const std::string& bytes)
{
    std::uint32_t h = 2166136261u;
    for (unsigned char c : bytes)
        h = (h ^ c) * 16777619u;
    return h;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > 1 << 18)
        return 0;
    const std::string& path = scratchPath();
    const std::string input(reinterpret_cast<const char*>(data), size);
    if (!fuzz_support::writeInput(path, data, size))
        return 0;
    const std::map<std::string, std::string> before = members(path);

    bool opened = false;
    try {
        Qor::FileSubArchive layer(path.c_str(), false);
        opened = layer.IsOpen();
    } catch (const Qor::FileEx&) {
    }
    const std::string after = readDisk(path);
    // Untouched when refused; a tail cut at most when taken, and an empty
    // file taken as a new archive.
    if (input.empty() ? !opened || after != newArchive()
        : !opened     ? after != input
                      : after.size() > input.size() || input.compare(0, after.size(), after) != 0)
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
        const bool written = writeWhole("fuzzarcw-add:appended by the fuzzer", "appended member", 0x101);
        Qor::File::Subst(subst, nullptr, false);
        if (written && !listed.count("appended by the fuzzer")) {
            const std::map<std::string, std::string> grown = members(path);
            auto at = grown.find("appended by the fuzzer");
            if (at == grown.end() || at->second != "appended member")
                __builtin_trap();
        }
        // A process of its own costs a fork: one input in four takes it.
        if (const std::uint32_t seed = hashOf(input); seed >> 30 == 0)
            appendBehindAKilledWriter(path, seed);
    }
    ::unlink(path.c_str());
    return 0;
}
