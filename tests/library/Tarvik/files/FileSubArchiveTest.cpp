// Archive layers: the bytes of a new archive and of each kind of member,
// round trips through a substitution (write, append, reopen, read, search),
// opens, exists and stamps of the first member a name or pattern matches,
// damaged archives read as far as they are sound, an append killed half way
// and members appended behind it by a layer that held the archive open,
// failed member writes (a full disk), appends of several processes at once
// and of processes that inherited one layer across fork, an opener killed
// inside an append while its child lives,
// an archive made by several processes at once and an empty file where an
// archive should be, the temporaries, the cut of a torn tail, names at the
// length limit, and the warnings only where the log takes them.
#include "Qor/Tarvik/packing/CompressedBlocks.h"
#include "ChildProcess.h"
#include "Qor/Tarvik/base/Debugger.h"
#include "Qor/Tarvik/diagnostics/Exception.h"
#include "Qor/Tarvik/diagnostics/Log.h"
#include "Qor/Tarvik/files/File.h"
#include "Qor/Tarvik/files/FileSubArchive.h"
#include "Qor/Tarvik/packing/Crc.h"
#include "SubstitutionTestSupport.h"
#include "TempFolder.h"
#include "host/Paths.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <sched.h>
#include <set>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>

using Qor::File;
using Qor::FileSubArchive;
using testing_support::fileBytes;
using substitution_test::readThrough;
using substitution_test::ScopedSubst;
using substitution_test::writeDisk;
using substitution_test::writeThrough;
using testing_support::TempFolder;
namespace fs = std::filesystem;

namespace {

std::string le32(std::uint32_t v)
{
    std::string out(4, '\0');
    for (int i = 0; i < 4; ++i)
        out[std::size_t(i)] = char(v >> (8 * i));
    return out;
}

std::string archiveStart(std::uint32_t version = 0xF102)
{
    return "ARCH" + std::string("INFO") + le32(32) + le32(0x41524330) + le32(version) + std::string(24, '\0');
}

// A member chunk as a writer lays it out; `chunkLength` and the entry's
// fields may be given wrong on purpose.
struct Chunk {
    std::string name;
    std::string data;
    std::uint32_t plainSize = 0xFFFFFFFF; // all ones: the data's size
    std::uint16_t attributes = 0;
    long long chunkLength = -1;           // -1: 288 + data
    bool nameWithoutEnd = false;
    std::string id = "FIL ";
    std::uint32_t modified = 0;

    std::string bytes() const
    {
        std::string entry(288, '\0');
        std::memcpy(entry.data(), name.data(), std::min<std::size_t>(name.size(), 260));
        if (nameWithoutEnd)
            std::memset(entry.data() + name.size(), 'x', 260 - name.size());
        entry.replace(260, 4, le32(std::uint32_t(data.size())));
        entry.replace(264, 4, le32(std::uint32_t(Qor::Crc::Calc(data.data(), data.size(), 0))));
        entry.replace(276, 4, le32(modified));
        entry[280] = char(attributes);
        entry.replace(284, 4, le32(plainSize == 0xFFFFFFFF ? std::uint32_t(data.size()) : plainSize));
        std::string body = entry + data;
        const std::uint32_t length = chunkLength < 0 ? std::uint32_t(body.size()) : std::uint32_t(chunkLength);
        if (length < body.size())
            body.resize(length); // a chunk that really is that short
        return id + le32(length) + body;
    }
};

std::string pattern(std::size_t n, unsigned seed)
{
    std::string out;
    const char* words[] = {"kuid ", "<kuid:523:1000>\n", "mesh-table ", "asset-filename "};
    while (out.size() < n)
        out += words[(seed = seed * 1103515245 + 12345) >> 16 & 3];
    out.resize(n);
    return out;
}

std::set<std::string> search(const std::string& pattern, std::set<std::string>* folders = nullptr)
{
    std::set<std::string> found;
    File::Find find;
    for (bool more = find.Open(pattern.c_str()); more; more = find.Next()) {
        found.insert(find.GetEntry().name);
        if (folders && (find.GetEntry().attributes & 0x11) == 0x11)
            folders->insert(find.GetEntry().name);
    }
    return found;
}

TEST(FileSubArchive, ANewArchiveIsItsHeaderAndNothingMore)
{
    TempFolder dir;
    {
        FileSubArchive made((dir / "new.qa").c_str(), false);
        EXPECT_TRUE(made.IsOpen());
        EXPECT_EQ(made.Version(), 0xF102);
    }
    EXPECT_EQ(fileBytes(dir / "new.qa"), archiveStart());

    FileSubArchive readOnly((dir / "none.qa").c_str(), true);
    EXPECT_FALSE(readOnly.IsOpen());
    EXPECT_EQ(readOnly.Version(), 0);
    EXPECT_FALSE(fs::exists(dir / "none.qa"));

    // A file that is no archive stays as it is, even for a writable layer.
    writeDisk(dir / "text.qa", "not an archive at all");
    FileSubArchive text((dir / "text.qa").c_str(), false);
    EXPECT_FALSE(text.IsOpen());
    EXPECT_EQ(fileBytes(dir / "text.qa"), "not an archive at all");
    writeDisk(dir / "v3.qa", archiveStart(0xF103));
    EXPECT_FALSE(FileSubArchive((dir / "v3.qa").c_str(), true).IsOpen());

    // No folder to make it in: a writable layer cannot exist.
    EXPECT_THROW(FileSubArchive((dir / "missing/x.qa").c_str(), false), Qor::FileEx);
}

TEST(FileSubArchive, MembersAreStoredAsTheFormatLaysThemOut)
{
    TempFolder dir;
    ScopedSubst arc("arc-layout");
    arc.Add(dir / "a.qa");
    const std::string plain = "plain bytes";
    const std::string big = pattern(2 * 16384 + 100, 1);
    ASSERT_TRUE(writeThrough(arc("p.txt"), plain, 0x101));
    ASSERT_TRUE(writeThrough(arc("dir/big.bin"), big, 0x102));

    const std::string bytes = fileBytes(dir / "a.qa");
    const Chunk expected{"p.txt", plain};
    ASSERT_GE(bytes.size(), 44 + expected.bytes().size());
    EXPECT_EQ(bytes.substr(44, expected.bytes().size()), expected.bytes());

    const std::size_t second = 44 + expected.bytes().size();
    const std::string entry = bytes.substr(second + 8, 288);
    EXPECT_EQ(std::string(entry.c_str()), "dir/big.bin");
    EXPECT_EQ(std::uint8_t(entry[280]), 0x80);
    EXPECT_EQ(entry.substr(284, 4), le32(std::uint32_t(big.size())));
    EXPECT_EQ(entry.substr(264, 4), le32(std::uint32_t(Qor::Crc::Calc(big.data(), big.size(), 0))));
    const std::string data = bytes.substr(second + 8 + 288);
    EXPECT_EQ(bytes.substr(second + 4, 4), le32(std::uint32_t(288 + data.size())));
    EXPECT_EQ(entry.substr(260, 4), le32(std::uint32_t(data.size())));
    EXPECT_EQ(data.substr(0, 12), "CFIL" + le32(0xF101) + le32(std::uint32_t(big.size())));
    // Three blocks, the last for 100 bytes.
    std::size_t at = 12, blocks = 0;
    std::uint32_t lastCover = 0;
    while (at + 2 <= data.size()) {
        const std::uint16_t word = std::uint16_t(std::uint8_t(data[at]) | std::uint8_t(data[at + 1]) << 8);
        lastCover = word & 0x8000 ? word & 0x7FFF : 0;
        at += 2 + (word & 0x7FFF);
        ++blocks;
    }
    EXPECT_EQ(at, data.size());
    EXPECT_EQ(blocks, 3u);
    EXPECT_TRUE(lastCover == 0 || lastCover == 100);

    EXPECT_EQ(readThrough(arc("dir/big.bin")), big);
    EXPECT_EQ(readThrough(arc("p.txt")), plain);
}

TEST(FileSubArchive, RoundTripsThroughWriteAppendAndReopen)
{
    TempFolder dir;
    const std::string big = pattern(40000, 2);
    {
        ScopedSubst arc("arc-trip");
        arc.Add(dir / "t.qa");
        ASSERT_TRUE(writeThrough(arc("one.txt"), "first"));
        ASSERT_TRUE(writeThrough(arc("sub/two.bin"), big, 0x102));
        ASSERT_TRUE(writeThrough(arc("empty"), ""));
        // Written under a name that exists: the first chunk still answers.
        ASSERT_TRUE(writeThrough(arc("one.txt"), "second"));
        EXPECT_EQ(readThrough(arc("one.txt")), "first");
        EXPECT_EQ(readThrough(arc("sub/two.bin")), big);
    }
    {
        ScopedSubst arc("arc-trip");
        arc.Add(dir / "t.qa");
        ASSERT_TRUE(writeThrough(arc("three.txt"), pattern(20000, 3), 0x102));
        EXPECT_EQ(readThrough(arc("one.txt")), "first");
        EXPECT_EQ(readThrough(arc("sub/two.bin")), big);
        EXPECT_EQ(readThrough(arc("empty")), "");
        EXPECT_EQ(readThrough(arc("three.txt")), pattern(20000, 3));
        EXPECT_EQ(readThrough(arc("sub/two.bin"), 0x20).substr(0, 4), "CFIL");
    }
    // A read-only layer reads the same and writes nothing.
    ScopedSubst ro("arc-trip-ro");
    ro.Add(dir / "t.qa", true);
    EXPECT_EQ(readThrough(ro("three.txt")), pattern(20000, 3));
    const std::string before = fileBytes(dir / "t.qa");
    File f;
    EXPECT_EQ(f.Open(ro("new.txt").c_str(), 0x101), File::RES_FILENOTFOUND);
    EXPECT_EQ(fileBytes(dir / "t.qa"), before);
}

TEST(FileSubArchive, OpensExistsAndStampsTakeTheFirstMemberTheNameMatches)
{
    // Each member with a stamp of its own, so that the stamp tells which
    // member answered.
    TempFolder dir;
    writeDisk(dir / "m.qa", archiveStart() + Chunk{.name = "sub/One.txt", .data = "one", .modified = 101}.bytes()
                                + Chunk{.name = "sub/Two.txt", .data = "two", .modified = 202}.bytes()
                                + Chunk{.name = "Top.txt", .data = "top", .modified = 303}.bytes());
    ScopedSubst arc("arc-match");
    arc.Add(dir / "m.qa", true);
    struct Case {
        const char* name;
        std::int32_t stamp; // 0: nothing the name matches
        const char* content; // what an open reads; nullptr: the open fails
        const char* opened;  // the opened file's name
    };
    const Case cases[] = {
        {"sub/One.txt", 101, "one", "sub/One.txt"},
        {"SUB\\one.TXT", 101, "one", "sub/One.txt"},
        {"/sub/One.txt", 101, "one", "sub/One.txt"},
        {"sub/*.txt", 101, "one", "sub/One.txt"}, // several match: the first in the file
        {"sub/T*", 202, "two", "sub/Two.txt"},
        {"sub/On?.txt", 101, "one", "sub/One.txt"},
        {"Sub\\T?o.txt;x", 202, "two", "sub/Two.txt"},
        {"*.txt", 303, "top", "Top.txt"}, // '*' never crosses a separator
        // A folder is a member's path up to a separator: it exists, with the
        // stamp of the first member below it, but opens as no file; an open
        // goes on to the first member that the name matches whole.
        {"sub", 101, nullptr, nullptr},
        {"SUB/", 101, nullptr, nullptr},
        {"*", 101, "top", "Top.txt"},
        {"su", 0, nullptr, nullptr},
        {"sub/One", 0, nullptr, nullptr},
        {"One.txt", 0, nullptr, nullptr},
        {"sub/*.bin", 0, nullptr, nullptr},
        {"sub/One.txt/x", 0, nullptr, nullptr},
    };
    for (const Case& c : cases) {
        const std::string path = arc(c.name);
        File::Time stamp(-1);
        EXPECT_EQ(File::GetStamp(stamp, path.c_str()), c.stamp != 0) << c.name;
        if (c.stamp != 0) {
            EXPECT_EQ(stamp.Seconds(), c.stamp) << c.name;
        }
        EXPECT_EQ(File::Exists(path.c_str()), c.stamp != 0 ? File::RES_OK : File::RES_FILENOTFOUND) << c.name;
        File f;
        const bool opened = f.Open(path.c_str(), 0x10).Succeeded();
        EXPECT_EQ(opened, c.content != nullptr) << c.name;
        if (!opened || !c.content)
            continue;
        EXPECT_STREQ(f.Name(), c.opened) << c.name;
        std::string content(f.Size(), '\0');
        content.resize(f.Read(content.data(), content.size(), 1));
        EXPECT_EQ(content, c.content) << c.name;
    }
}

TEST(FileSubArchive, SearchesListMembersAndFoldersOnce)
{
    TempFolder dir;
    writeDisk(dir / "folder/a.txt", "from the folder");
    ScopedSubst arc("arc-find");
    arc.Add(dir / "folder/");
    arc.Add(dir / "f.qa");
    for (const char* name : {"sub/a.txt", "sub/deep/b.txt", "sub/deep/c.txt", "top.txt", "a.txt", "x.bin"})
        ASSERT_TRUE(writeThrough(arc(name), name));

    std::set<std::string> folders;
    EXPECT_EQ(search(arc("sub/*"), &folders), (std::set<std::string>{"a.txt", "deep"}));
    EXPECT_EQ(folders, std::set<std::string>{"deep"});
    EXPECT_EQ(search(arc("*.txt")), (std::set<std::string>{"top.txt", "a.txt"}));
    EXPECT_EQ(search(arc("sub/deep/?.txt")), (std::set<std::string>{"b.txt", "c.txt"}));
    EXPECT_EQ(search(arc("*")), (std::set<std::string>{"sub", "top.txt", "a.txt", "x.bin"}));

    // a.txt is in both layers: the oldest layer, the folder, is searched first.
    File::Find find;
    ASSERT_TRUE(find.Open("a.txt", arc.name));
    EXPECT_EQ(find.GetEntry().size, 15u);
    EXPECT_FALSE(find.Next());
}

TEST(FileSubArchive, ArchiveTargetsOfSubstitutions)
{
    TempFolder dir;
    fs::create_directories(dir / "ro");
    writeDisk(dir / "ro/old.txt", "old");
    ScopedSubst data("arc-subst");
    data.Add(dir / "ro/", true);
    data.Add(dir / "w.qa");
    ASSERT_TRUE(fs::exists(dir / "w.qa"));
    ASSERT_TRUE(writeThrough(data("x.bin"), "into the archive"));
    EXPECT_FALSE(fs::exists(dir / "ro/x.bin"));
    EXPECT_EQ(readThrough(data("x.bin")), "into the archive");
    EXPECT_EQ(readThrough(data("old.txt")), "old");

    // Md through the archive answers true and makes nothing.
    EXPECT_TRUE(File::Md(data("x/y").c_str()));
    EXPECT_FALSE(fs::exists(dir / "ro/x"));

    ScopedSubst both("arc-subst-ro");
    both.Add(dir / "ro/", true);
    both.Add(dir / "w.qa", true);
    File f;
    EXPECT_EQ(f.Open(both("new.bin").c_str(), 0x101), File::RES_FILENOTFOUND);
    EXPECT_EQ(readThrough(both("x.bin")), "into the archive");

    // A writable archive that cannot be made: the substitution stays.
    ScopedSubst failing("arc-subst-fail");
    EXPECT_THROW(failing.Add(dir / "none/x.qa"), Qor::FileEx);
    EXPECT_EQ(File::SubstExists(failing.name), File::RES_OK);
}

TEST(FileSubArchive, DamagedMembersAreSkippedAndTheRestStaysReadable)
{
    struct Case {
        const char* what;
        Chunk bad;
        bool laterReadable;
    };
    const Case cases[] = {
        {"chunk shorter than an entry", {"bad", "xyz", 0xFFFFFFFF, 0, 100}, true},
        {"plain size above stored size", {"bad", "xyz", 4}, true},
        {"name without its end", {"bad", "xyz", 0xFFFFFFFF, 0, -1, true}, true},
        {"chunk past the end of the file", {"bad", "xyz", 0xFFFFFFFF, 0, 100000}, false},
        // Long enough to swallow the chunk of "last" (8 + 288 + 5 bytes).
        {"chunk length running over the next chunk", {"bad", "xyz", 0xFFFFFFFF, 0, 288 + 3 + 301}, false},
    };
    for (const Case& c : cases) {
        TempFolder dir;
        const std::string other = Chunk{"unknown", "zz", 0xFFFFFFFF, 0, -1, false, "XTRA"}.bytes();
        writeDisk(dir / "d.qa", archiveStart() + Chunk{"first", "one"}.bytes() + other + c.bad.bytes()
                                    + Chunk{"last", "three"}.bytes());
        {
            FileSubArchive layer((dir / "d.qa").c_str(), true);
            Qor::PString none;
            EXPECT_TRUE(layer.Exists(none, "first")) << c.what;
            EXPECT_FALSE(layer.Exists(none, "bad")) << c.what;
            EXPECT_FALSE(layer.Exists(none, "unknown")) << c.what;
            EXPECT_EQ(layer.Exists(none, "last"), c.laterReadable) << c.what;
            EXPECT_EQ(layer.SkippedMembers(), 1u) << c.what; // reported once, however often walked
        }
        ScopedSubst arc("arc-damage");
        arc.Add(dir / "d.qa", true);
        EXPECT_EQ(readThrough(arc("first")), "one") << c.what;
        EXPECT_EQ(readThrough(arc("last")), c.laterReadable ? "three" : "<none>") << c.what;
        EXPECT_EQ(search(arc("*")).count("first"), 1u) << c.what;
    }
}

TEST(FileSubArchive, AMemberNeverReadsIntoTheNextChunk)
{
    TempFolder dir;
    // "C" followed by the next chunk's "FIL " would spell the magic.
    Chunk packed{"packed", "CFIL" + le32(0xF101) + le32(100000) + std::string("\x10\x80", 2) + "abc", 100000, 0x80};
    writeDisk(dir / "m.qa", archiveStart() + Chunk{"c", "C"}.bytes() + packed.bytes() + Chunk{"next", std::string(20000, 'n')}.bytes());
    ScopedSubst arc("arc-bounds");
    arc.Add(dir / "m.qa", true);
    EXPECT_EQ(readThrough(arc("c")), "C");
    EXPECT_EQ(readThrough(arc("c"), 0x20), "C");
    // Read as stored bytes, a compressed member is its stored bytes only.
    EXPECT_EQ(readThrough(arc("packed"), 0x20).size(), packed.data.size());
    File f;
    ASSERT_TRUE(f.Open(arc("packed").c_str(), 0x10).Succeeded());
    std::string out(100000, '\0');
    EXPECT_THROW(f.Read(out.data(), out.size(), 1), Qor::FileEx);
}

TEST(FileSubArchive, OlderArchivesCarryTheShortHeader)
{
    TempFolder dir;
    const std::string text = pattern(30000, 4);
    std::vector<std::uint8_t> file = Qor::CompressedBlocks::EncodeFile({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
    const std::string blocks(file.begin() + 12, file.end());
    writeDisk(dir / "old.qa", archiveStart(0xF101) + Chunk{"old.txt", "CFIL" + blocks, std::uint32_t(text.size()), 0x80}.bytes());
    ScopedSubst arc("arc-old");
    arc.Add(dir / "old.qa");
    EXPECT_EQ(readThrough(arc("old.txt")), text);
    // What this library appends to such an archive reads back the same way.
    ASSERT_TRUE(writeThrough(arc("new.txt"), text, 0x102));
    EXPECT_EQ(readThrough(arc("new.txt")), text);
}

// Appends `bytes` as `member` of `archive` from a process of its own, through
// a layer of its own, and kills that process once the first block of the
// member reached the archive; true when it died so.
bool appendKilledHalfWay(const std::string& archive, const std::string& member, const std::string& bytes)
{
    const pid_t child = fork();
    if (child < 0)
        return false;
    if (child == 0) {
        File::SetCallBack([](std::uint32_t, std::uint32_t) -> bool { ::kill(::getpid(), SIGKILL); return true; });
        File::Subst(Qor::PString("arc-killed-writer"), archive.c_str(), false);
        writeThrough("arc-killed-writer:" + member, bytes);
        ::_exit(0);
    }
    int status = 0;
    return waitpid(child, &status, 0) == child && WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

TEST(FileSubArchive, AnAppendKilledHalfWayLeavesEveryEarlierMember)
{
    TempFolder dir;
    {
        ScopedSubst arc("arc-kill");
        arc.Add(dir / "k.qa");
        ASSERT_TRUE(writeThrough(arc("a.txt"), "alpha"));
        ASSERT_TRUE(writeThrough(arc("b.bin"), pattern(20000, 5), 0x102));
    }
    const std::string before = fileBytes(dir / "k.qa");
    ASSERT_TRUE(appendKilledHalfWay(dir / "k.qa", "c.txt", std::string(3 * 16384, 'c')));
    const std::string torn = fileBytes(dir / "k.qa");
    ASSERT_GT(torn.size(), before.size());
    EXPECT_EQ(torn.substr(0, before.size()), before);

    {
        ScopedSubst ro("arc-kill-ro");
        ro.Add(dir / "k.qa", true);
        EXPECT_EQ(readThrough(ro("a.txt")), "alpha");
        EXPECT_EQ(readThrough(ro("b.bin")), pattern(20000, 5));
        EXPECT_EQ(readThrough(ro("c.txt")), "<none>");
        EXPECT_EQ(fileBytes(dir / "k.qa"), torn);
    }
    // Opened for writing, the torn tail goes and new members are reachable.
    ScopedSubst arc("arc-kill");
    arc.Add(dir / "k.qa");
    EXPECT_EQ(fileBytes(dir / "k.qa"), before);
    ASSERT_TRUE(writeThrough(arc("d.txt"), "delta"));
    EXPECT_EQ(readThrough(arc("d.txt")), "delta");
    EXPECT_EQ(readThrough(arc("a.txt")), "alpha");
}

TEST(FileSubArchive, MembersAppendedBehindAnotherProcesssTornAppendAreKept)
{
    auto name = [](int i) { return "m" + std::to_string(i) + ".txt"; };
    auto content = [](int i) { return pattern(4000, unsigned(i)); };
    // The torn chunk claims 32 KB more than the file holds of it: behind two
    // members of 4000 bytes the file still ends inside that claim, behind
    // twelve it has grown past it.
    for (const int count : {2, 12}) {
        TempFolder dir;
        const std::string archive = dir / "behind.qa";
        // This layer holds the archive open for writing throughout.
        ScopedSubst arc("arc-behind");
        arc.Add(archive);
        ASSERT_TRUE(writeThrough(arc("a.txt"), "alpha"));
        ASSERT_TRUE(appendKilledHalfWay(archive, "torn.bin", std::string(3 * 16384, 't')));
        for (int i = 0; i < count; ++i)
            ASSERT_TRUE(writeThrough(arc(name(i).c_str()), content(i))) << i;
        {
            ScopedSubst fresh("arc-behind-fresh");
            fresh.Add(archive, true);
            int lostToTheWriter = 0, lostToAFreshReader = 0;
            for (int i = 0; i < count; ++i) {
                lostToTheWriter += readThrough(arc(name(i).c_str())) != content(i);
                lostToAFreshReader += readThrough(fresh(name(i).c_str())) != content(i);
            }
            EXPECT_EQ(lostToTheWriter, 0) << "of " << count << " members";
            EXPECT_EQ(lostToAFreshReader, 0) << "of " << count << " members";
            EXPECT_TRUE(readThrough(fresh("torn.bin")) == "<none>") << "behind " << count << " members";
            EXPECT_EQ(readThrough(fresh("a.txt")), "alpha");
        }
        // The next writable open finds nothing to cut and takes the archive.
        const std::string bytes = fileBytes(archive);
        {
            FileSubArchive again(archive.c_str(), false);
            EXPECT_TRUE(again.IsOpen()) << count << " members";
        }
        EXPECT_EQ(fileBytes(archive).size(), bytes.size()) << count << " members";
        FileSubArchive reader(archive.c_str(), true);
        Qor::PString none;
        EXPECT_FALSE(reader.Exists(none, "none"));
        EXPECT_EQ(reader.SkippedMembers(), 0u) << count << " members";
    }
}

TEST(FileSubArchive, AFailedReadOfTheTemporaryFailsTheClose)
{
    TempFolder dir;
    ScopedSubst arc("arc-shortread");
    arc.Add(dir / "s.qa");
    ASSERT_TRUE(writeThrough(arc("a.txt"), "alpha"));
    const std::string before = fileBytes(dir / "s.qa");
    static std::string folder;
    folder = dir.path();
    // After the first block is copied, the temporary loses its tail.
    File::SetCallBack([](std::uint32_t, std::uint32_t) -> bool {
        for (const auto& e : fs::directory_iterator(folder))
            if (e.path().filename().string().find(".tmp-") != std::string::npos)
                fs::resize_file(e.path(), 100);
        return true;
    });
    EXPECT_FALSE(writeThrough(arc("b.txt"), std::string(3 * 16384, 'b')));
    File::SetCallBack(nullptr);
    EXPECT_EQ(fileBytes(dir / "s.qa"), before);
    EXPECT_EQ(readThrough(arc("b.txt")), "<none>");
    EXPECT_EQ(readThrough(arc("a.txt")), "alpha");
    for (const auto& e : fs::directory_iterator(dir.path()))
        EXPECT_EQ(e.path().filename().string().find(".tmp-"), std::string::npos) << "temporary left behind";
}

std::vector<std::string> temporariesIn(const std::string& folder)
{
    std::vector<std::string> found;
    for (const auto& e : fs::directory_iterator(folder))
        if (e.path().filename().string().find(".tmp-") != std::string::npos)
            found.push_back(e.path().filename().string());
    return found;
}

// A member write that fails where `failWrites` makes it fail: the close
// fails, the archive stays byte for byte, and a later write of the same
// name is the one read. 0 when all holds, else the number of the check.
int failedWriteLeavesTheArchive(const std::string& folder, const std::function<void()>& failWrites,
                                const std::function<void()>& mend)
{
    ScopedSubst arc("arc-full");
    arc.Add(folder + "f.qa");
    if (!writeThrough(arc("a.txt"), "alpha"))
        return 1;
    const std::string before = fileBytes(folder + "f.qa");
    File f;
    if (f.Open(arc("b.bin").c_str(), 0x101).Failed())
        return 2;
    failWrites();
    try {
        f.Write(pattern(64 * 1024, 9).data(), 64 * 1024, 1);
    } catch (const Qor::FileEx&) {
    }
    if (f.Close().Succeeded())
        return 3;
    if (fileBytes(folder + "f.qa") != before)
        return 4;
    if (readThrough(arc("b.bin")) != "<none>")
        return 5;
    mend();
    if (!writeThrough(arc("b.bin"), "written again") || readThrough(arc("b.bin")) != "written again")
        return 6;
    if (readThrough(arc("a.txt")) != "alpha" || !temporariesIn(folder).empty())
        return 7;
    return 0;
}

TEST(FileSubArchive, AMemberWhoseWritesFailedIsNeverAppended)
{
    // The member's temporary stops taking bytes: its descriptor is swapped
    // for one that cannot write.
    TempFolder dir;
    int readOnly = -1;
    EXPECT_EQ(failedWriteLeavesTheArchive(
                  dir.path(),
                  [&] {
                      for (const auto& e : fs::directory_iterator("/proc/self/fd")) {
                          std::error_code ignored;
                          const std::string target = fs::read_symlink(e.path(), ignored).string();
                          if (target.find(".tmp-") == std::string::npos)
                              continue;
                          readOnly = ::open(target.c_str(), O_RDONLY | O_CLOEXEC);
                          ::dup2(readOnly, std::stoi(e.path().filename().string()));
                          return;
                      }
                  },
                  [] {}),
              0);
    if (readOnly >= 0)
        ::close(readOnly);

    // A disk that is really full: a small memory file system of a mount
    // namespace of the child's own, where the system allows one.
    TempFolder mounted;
    const int full = testing_support::runInChild([&] {
        const uid_t uid = ::getuid();
        const gid_t gid = ::getgid();
        if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0)
            return 77;
        std::ofstream("/proc/self/setgroups") << "deny";
        std::ofstream("/proc/self/uid_map") << "0 " << uid << " 1";
        std::ofstream("/proc/self/gid_map") << "0 " << gid << " 1";
        if (::mount("none", mounted.path().c_str(), "tmpfs", 0, "size=128k") != 0)
            return 77;
        const std::string filler = mounted / "filler";
        if (!std::ofstream(filler).good())
            return 77; // mounted, but no file can be made there
        ::unlink(filler.c_str());
        return failedWriteLeavesTheArchive(
            mounted.path(),
            [&] {
                std::ofstream out(filler, std::ios::binary);
                const std::string block(4096, 'f');
                while (out.write(block.data(), block.size()) && out.flush()) {
                }
            },
            [&] { ::unlink(filler.c_str()); });
    });
    if (full == 77)
        std::printf("no memory file system could be mounted here: the full disk is not tried\n");
    else
        EXPECT_EQ(full, 0);
}

TEST(FileSubArchive, AppendsOfSeveralProcessesNeverOverlap)
{
    constexpr int kProcesses = 4;
    constexpr int kAppends = 40;
    TempFolder dir;
    const std::string archive = dir / "shared.qa";
    { FileSubArchive made(archive.c_str(), false); }
    auto member = [](int p, int a) { return "p" + std::to_string(p) + "/m" + std::to_string(a) + ".bin"; };
    auto content = [](int p, int a) { return pattern(std::size_t(3000 + 997 * ((p * 7 + a) % 23)), unsigned(p * 100 + a)); };

    testing_support::StartGate gate;
    ASSERT_TRUE(gate.made());
    std::vector<pid_t> children;
    for (int p = 0; p < kProcesses; ++p)
        children.push_back(testing_support::startInChild([&, p] {
            if (!gate.waitForStart()) // all start together
                return 2;
            // Each process has a layer, and so a descriptor, of its own.
            File::Subst(Qor::PString("arc-many"), archive.c_str(), false);
            bool ok = true;
            for (int a = 0; a < kAppends; ++a)
                ok = writeThrough("arc-many:" + member(p, a), content(p, a), a % 3 == 0 ? 0x102 : 0x101) && ok;
            return ok ? 0 : 1;
        }));
    ASSERT_TRUE(gate.start(kProcesses));
    for (const pid_t child : children)
        EXPECT_EQ(testing_support::waitForChild(child, 120), 0);

    ScopedSubst arc("arc-many-read");
    arc.Add(archive, true);
    int wrong = 0;
    for (int p = 0; p < kProcesses; ++p)
        for (int a = 0; a < kAppends; ++a)
            wrong += readThrough(arc(member(p, a).c_str())) != content(p, a);
    EXPECT_EQ(wrong, 0) << "of " << kProcesses * kAppends << " members";
    FileSubArchive layer(archive.c_str(), true);
    Qor::PString none;
    EXPECT_FALSE(layer.Exists(none, "none"));
    EXPECT_EQ(layer.SkippedMembers(), 0u);
}

// A layer added before its process forks, appended to through it by the
// parent and its children at once: every member whose close succeeded reads
// back whole, nothing is skipped, and a writable layer opened afterwards
// finds the archive sound.
TEST(FileSubArchive, ALayerInheritedAcrossForkAppendsForEveryProcess)
{
    constexpr int kChildren = 4;
    constexpr int kAppends = 15;
    TempFolder dir;
    const std::string archive = dir / "inherited.qa";
    ScopedSubst arc("arc-inherited");
    arc.Add(archive);
    ASSERT_TRUE(writeThrough(arc("before.txt"), "written before the fork"));
    auto member = [](int p, int a) { return "p" + std::to_string(p) + "/m" + std::to_string(a) + ".bin"; };
    auto content = [](int p, int a) { return pattern(std::size_t(2000 + 991 * ((p * 5 + a) % 17)), unsigned(p * 100 + a)); };
    // Process p writes its members in turn; one byte per member comes back,
    // whether its close succeeded. The parent is process kChildren.
    auto appendAll = [&](int p, int out) {
        for (int a = 0; a < kAppends; ++a) {
            const char closed = writeThrough(arc(member(p, a).c_str()), content(p, a), a % 3 == 0 ? 0x102 : 0x101);
            if (::write(out, &closed, 1) != 1)
                return false;
        }
        return true;
    };
    testing_support::StartGate gate;
    ASSERT_TRUE(gate.made());
    int results[2];
    ASSERT_EQ(::pipe(results), 0);
    std::vector<pid_t> children;
    for (int p = 0; p < kChildren; ++p)
        children.push_back(testing_support::startInChild([&, p] {
            ::close(results[0]);
            if (!gate.waitForStart())
                return 1;
            // Each child's bytes go back as one write, after all its members.
            int mine[2];
            if (::pipe(mine) != 0 || !appendAll(p, mine[1]))
                return 2;
            char closed[kAppends];
            return ::read(mine[0], closed, kAppends) == kAppends && ::write(results[1], &p, 1) == 1
                           && ::write(results[1], closed, kAppends) == kAppends
                       ? 0
                       : 3;
        }));
    ::close(results[1]);
    ASSERT_TRUE(gate.start(kChildren));
    std::vector<std::string> closed(kChildren + 1);
    int parentOut[2];
    ASSERT_EQ(::pipe(parentOut), 0);
    ASSERT_TRUE(appendAll(kChildren, parentOut[1]));
    closed[kChildren].resize(kAppends);
    ASSERT_EQ(::read(parentOut[0], closed[kChildren].data(), kAppends), kAppends);
    for (const pid_t child : children)
        EXPECT_EQ(testing_support::waitForChild(child), 0);
    for (int p = 0; p < kChildren; ++p) {
        char who = -1;
        std::string bytes(kAppends, '\0');
        ASSERT_EQ(::read(results[0], &who, 1), 1);
        ASSERT_TRUE(who >= 0 && who < kChildren);
        ASSERT_EQ(::read(results[0], bytes.data(), kAppends), kAppends);
        closed[std::size_t(who)] = bytes;
    }
    for (int fd : {results[0], parentOut[0], parentOut[1]})
        ::close(fd);

    ScopedSubst reader("arc-inherited-read");
    reader.Add(archive, true);
    int succeeded = 0, lost = 0;
    for (int p = 0; p <= kChildren; ++p)
        for (int a = 0; a < kAppends; ++a) {
            if (!closed[std::size_t(p)][std::size_t(a)])
                continue;
            ++succeeded;
            lost += readThrough(reader(member(p, a).c_str())) != content(p, a);
        }
    EXPECT_EQ(succeeded, (kChildren + 1) * kAppends) << "closes that succeeded";
    EXPECT_EQ(lost, 0) << "of " << succeeded << " members whose close succeeded";
    EXPECT_EQ(readThrough(reader("before.txt")), "written before the fork");

    FileSubArchive fresh(archive.c_str(), false);
    EXPECT_FALSE(fresh.IsReadOnly()) << "a fresh writable layer found the archive damaged";
    Qor::PString none;
    EXPECT_FALSE(fresh.Exists(none, "none"));
    EXPECT_EQ(fresh.SkippedMembers(), 0u);
}

// The opener of a layer, killed inside an append while a child it forked
// after the open lives on: the archive's lock goes with the opener, so that
// a writable open of another process goes ahead at once and cuts the torn
// tail, and the child's next append goes on behind it. Every wait is
// bounded: a lock held for good fails the test.
TEST(FileSubArchive, AnOpenerKilledInAnAppendLeavesNoLockToItsChild)
{
    TempFolder dir;
    const std::string archive = dir / "opener.qa";
    {
        ScopedSubst arc("arc-opener-start");
        arc.Add(archive);
        ASSERT_TRUE(writeThrough(arc("a.txt"), "alpha"));
    }
    const std::string before = fileBytes(archive);
    int go[2], done[2];
    ASSERT_EQ(::pipe(go), 0);
    ASSERT_EQ(::pipe(done), 0);
    const pid_t opener = ::fork();
    ASSERT_GE(opener, 0);
    if (opener == 0) {
        File::Subst(Qor::PString("arc-opener"), archive.c_str(), false);
        if (::fork() == 0) {
            // The child waits to be told to append, and for a few seconds
            // at most in all.
            ::alarm(5);
            char step;
            char appended = ::read(go[0], &step, 1) == 1 && writeThrough("arc-opener:c.txt", "gamma");
            ::_exit(::write(done[1], &appended, 1) == 1 ? 0 : 1);
        }
        File::SetCallBack([](std::uint32_t, std::uint32_t) -> bool { ::kill(::getpid(), SIGKILL); return true; });
        writeThrough("arc-opener:b.bin", std::string(3 * 16384, 'b'));
        ::_exit(0);
    }
    ::close(go[0]);
    ::close(done[1]);
    ASSERT_EQ(testing_support::waitForChild(opener, 5), -1) << "the opener was not killed";
    ASSERT_GT(fileBytes(archive).size(), before.size()) << "the opener was not killed inside its append";

    const int other = testing_support::runInChild(
        [&] {
            FileSubArchive layer(archive.c_str(), false);
            return layer.IsOpen() && !layer.IsReadOnly() ? 0 : 1;
        },
        3);
    EXPECT_EQ(other, 0) << "a writable open of another process (-1: still waiting after 3 s)";
    EXPECT_EQ(fileBytes(archive).size(), before.size()) << "the torn tail was not cut";

    ASSERT_EQ(::write(go[1], "g", 1), 1);
    pollfd answer{done[0], POLLIN, 0};
    char appended = 0;
    const bool answered = ::poll(&answer, 1, 3000) == 1 && ::read(done[0], &appended, 1) == 1;
    EXPECT_TRUE(answered) << "the child's append still waited after 3 s";
    EXPECT_TRUE(appended) << "the child's append failed";
    ::close(go[1]);
    ::close(done[0]);

    FileSubArchive reader(archive.c_str(), true);
    ScopedSubst ro("arc-opener-read");
    ro.Add(archive, true);
    EXPECT_EQ(readThrough(ro("a.txt")), "alpha");
    EXPECT_EQ(readThrough(ro("b.bin")), "<none>");
    EXPECT_EQ(readThrough(ro("c.txt")), answered && appended ? "gamma" : "<none>");
    Qor::PString none;
    EXPECT_FALSE(reader.Exists(none, "none"));
    EXPECT_EQ(reader.SkippedMembers(), 0u);
}

// Processes that add one missing archive as a writable layer at the same
// moment, each appending a member: every layer opens, nothing throws, and
// every member is kept. The processes live through all rounds, each round
// a new archive that they start on together.
TEST(FileSubArchive, ProcessesThatCreateOneArchiveAtOnceAllAppendToIt)
{
    constexpr int kRounds = 25;
    constexpr int kProcesses = 6;
    enum Outcome : char { Appended, Threw, WriteFailed };
    TempFolder dir;
    auto archive = [&](int round) { return dir / ("made" + std::to_string(round) + ".qa"); };
    auto member = [](int p) { return "p" + std::to_string(p) + ".txt"; };
    // A start signal of its own for each process, so that none takes two
    // of one round; one pipe back for the outcomes. Each side closes the
    // other's ends, so that either reads the end of its pipe once the other
    // has gone.
    struct Pipes {
        int go[kProcesses][2];
        int done[2] = {-1, -1};
        Pipes() { std::fill(&go[0][0], &go[0][0] + 2 * kProcesses, -1); }
        static void shut(int& fd) { ::close(std::exchange(fd, -1)); }
        void closeParentEnds()
        {
            for (auto& pipe : go)
                shut(pipe[1]);
            shut(done[0]);
        }
        void closeChildEnds()
        {
            for (auto& pipe : go)
                shut(pipe[0]);
            shut(done[1]);
        }
        ~Pipes() { closeParentEnds(), closeChildEnds(); }
    } pipes;
    for (auto& pipe : pipes.go)
        ASSERT_EQ(::pipe(pipe), 0);
    ASSERT_EQ(::pipe(pipes.done), 0);
    auto& go = pipes.go;
    auto& done = pipes.done;
    std::vector<pid_t> children;
    for (int p = 0; p < kProcesses; ++p)
        children.push_back(testing_support::startInChild([&, p] {
            pipes.closeParentEnds();
            for (int round = 0; round < kRounds; ++round) {
                char start;
                if (::read(go[p][0], &start, 1) != 1)
                    return 1;
                const Qor::PString name(("arc-made" + std::to_string(round)).c_str());
                char outcome = Appended;
                try {
                    File::Subst(name, archive(round).c_str(), false);
                    if (!writeThrough(std::string(name.Text()) + ":" + member(p), member(p)))
                        outcome = WriteFailed;
                } catch (const Qor::FileEx&) {
                    outcome = Threw;
                }
                File::Subst(name, nullptr, false);
                if (::write(done[1], &outcome, 1) != 1)
                    return 1;
            }
            return 0;
        }));
    pipes.closeChildEnds();
    int outcomes[3] = {};
    int membersLost = 0;
    for (int round = 0; round < kRounds; ++round) {
        for (auto& pipe : go)
            ASSERT_EQ(::write(pipe[1], "", 1), 1);
        for (int p = 0; p < kProcesses; ++p) {
            char outcome = -1;
            ASSERT_EQ(::read(done[0], &outcome, 1), 1);
            ASSERT_TRUE(outcome >= Appended && outcome <= WriteFailed);
            ++outcomes[int(outcome)];
        }
        FileSubArchive reader(archive(round).c_str(), true);
        ASSERT_TRUE(reader.IsOpen()) << "round " << round;
        for (int p = 0; p < kProcesses; ++p) {
            Qor::PString found;
            membersLost += !reader.Exists(found, member(p).c_str());
        }
        EXPECT_EQ(reader.SkippedMembers(), 0u) << "round " << round;
    }
    pipes.closeParentEnds();
    for (const pid_t child : children)
        EXPECT_EQ(testing_support::waitForChild(child), 0);
    const int all = kRounds * kProcesses;
    EXPECT_EQ(outcomes[Threw], 0) << "of " << all << " layers";
    EXPECT_EQ(outcomes[WriteFailed], 0) << "of " << all << " member writes";
    EXPECT_EQ(membersLost, 0) << "of " << all << " members";
}

// An empty file at the archive's path is what a creator leaves when it dies
// before its header is out: a writable layer takes it as a new archive,
// under the archive file's lock, so that a layer that finds it while another
// holder of the lock makes it an archive waits for that and writes nothing.
// A read-only layer has nothing to read there; a file that holds only part
// of a header is no archive and stays as it is.
TEST(FileSubArchive, AnEmptyFileAtTheArchivesPathIsANewArchive)
{
    TempFolder dir;
    const std::string archive = dir / "empty.qa";
    writeDisk(archive, "");
    EXPECT_FALSE(FileSubArchive(archive.c_str(), true).IsOpen());
    EXPECT_EQ(fileBytes(archive), "");
    {
        ScopedSubst arc("arc-empty");
        arc.Add(archive);
        ASSERT_TRUE(writeThrough(arc("a.txt"), "alpha"));
        EXPECT_EQ(readThrough(arc("a.txt")), "alpha");
    }
    EXPECT_EQ(fileBytes(archive).substr(0, 44), archiveStart());

    // Another holder of the lock makes the empty file an archive with a
    // member while a layer opens it.
    const std::string held = dir / "held.qa";
    writeDisk(held, "");
    const int fd = ::open(held.c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::flock(fd, LOCK_EX), 0);
    const pid_t child = testing_support::startInChild([&] {
        FileSubArchive layer(held.c_str(), false);
        Qor::PString found;
        return layer.IsOpen() && layer.Exists(found, "first") ? 0 : 1;
    });
    ::usleep(200 * 1000); // time for the layer to reach its open (a later one finds the archive made)
    const std::string made = archiveStart() + Chunk{"first", "one"}.bytes();
    ASSERT_EQ(::pwrite(fd, made.data(), made.size(), 0), ssize_t(made.size()));
    ::flock(fd, LOCK_UN);
    ::close(fd);
    EXPECT_EQ(testing_support::waitForChild(child), 0);
    EXPECT_EQ(fileBytes(held), made);

    writeDisk(dir / "part.qa", "ARCH");
    EXPECT_FALSE(FileSubArchive((dir / "part.qa").c_str(), false).IsOpen());
    EXPECT_EQ(fileBytes(dir / "part.qa"), "ARCH");
}

TEST(FileSubArchive, AWritableLayerThatCannotWriteTheStartOfAnArchiveThrows)
{
    // A file size limit of a few bytes cuts the write of the start short,
    // as a full disk does, both for an empty file at the path and for an
    // archive still to be made.
    TempFolder dir;
    const std::string empty = dir / "empty.qa";
    const std::string missing = dir / "missing.qa";
    writeDisk(empty, "");
    const int thrown = testing_support::runInChild([&] {
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{10, 10};
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0)
            return 100;
        int count = 0;
        for (const std::string& path : {empty, missing}) {
            try {
                FileSubArchive layer(path.c_str(), false);
            } catch (const Qor::FileEx&) {
                ++count;
            }
        }
        return count;
    });
    EXPECT_EQ(thrown, 2);
    EXPECT_EQ(fileBytes(empty), "");
    EXPECT_FALSE(fs::exists(missing));
}

TEST(FileSubArchive, TemporariesAreFreshNamesAndLeftoversGo)
{
    TempFolder dir;
    writeDisk(dir / "victim.txt", "keep me");
    // Links planted under every name a writer of this process could once
    // have chosen lead nowhere now.
    for (unsigned n = 0; n < 256; ++n) {
        char name[32];
        std::snprintf(name, sizeof name, ".%08lX.T%02X", (unsigned long)::getpid() & 0xFFFFFFFFul, n);
        fs::create_symlink(dir / "victim.txt", dir / name);
    }
    {
        ScopedSubst arc("arc-temp");
        arc.Add(dir / "t.qa");
        ASSERT_TRUE(writeThrough(arc("a.txt"), "alpha"));
        EXPECT_EQ(fileBytes(dir / "victim.txt"), "keep me");
    }
    // A writer killed while its member is in the temporary leaves it...
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        File::Subst(Qor::PString("arc-temp-kill"), (dir / "t.qa").c_str(), false);
        File f;
        if (f.Open("arc-temp-kill:b.txt", 0x101).Succeeded())
            f.Write("half", 4, 1), f.Commit();
        ::kill(::getpid(), SIGKILL);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_EQ(temporariesIn(dir.path()).size(), 1u);
    // ...and the next write removes it.
    ScopedSubst arc("arc-temp");
    arc.Add(dir / "t.qa");
    ASSERT_TRUE(writeThrough(arc("c.txt"), "gamma"));
    EXPECT_TRUE(temporariesIn(dir.path()).empty());
    EXPECT_EQ(readThrough(arc("c.txt")), "gamma");
    EXPECT_EQ(readThrough(arc("b.txt")), "<none>");
}

TEST(FileSubArchive, AWritableOpenCutsOnlyATornMemberChunkAtTheEnd)
{
    const std::string whole = archiveStart() + Chunk{"first", "one"}.bytes();
    std::string badInfo = whole;
    badInfo.replace(8, 4, le32(0x7FFFFFF0)); // the information record reaches past the end
    std::string infoPastEnd = archiveStart();
    infoPastEnd.replace(8, 4, le32(33));
    struct Case {
        const char* what;
        std::string bytes;
        std::string afterOpen; // what a writable open leaves
        bool appendable;
        const char* first;     // what the member "first" reads as through a writable layer
        bool open = true;
    };
    // An append killed half way leaves its chunk head with the length its
    // entry gives; a chunk whose length disagrees with its entry is damage.
    // Damage keeps the archive readable up to it, and nothing is appended.
    const std::string torn = Chunk{"torn", std::string(5000, 't')}.bytes();
    const std::string wrongLength = Chunk{"torn", "xyz", 0xFFFFFFFF, 0, 5000}.bytes();
    const std::string damagedMiddle = whole + Chunk{"second", "two", 0xFFFFFFFF, 0, 1 << 20}.bytes() + Chunk{"third", pattern(5000, 2)}.bytes();
    const std::string wraps = "ARCHXTRA" + le32(0xFFFFFFF8) + whole.substr(4);
    const Case cases[] = {
        {"torn member chunk", whole + torn.substr(0, 8 + 288 + 100), whole, true, "one"},
        {"torn member chunk before its entry is whole", whole + torn.substr(0, 8 + 100), whole, true, "one"},
        {"part of a chunk head", whole + "FIL", whole, true, "one"},
        {"a chunk past the end whose length disagrees with its entry", whole + wrongLength, whole + wrongLength, false, "one"},
        {"a chunk in the middle whose length reaches past the end", damagedMiddle, damagedMiddle, false, "one"},
        {"damaged information record", badInfo, badInfo, false, "<none>"},
        {"information record one byte past the end", infoPastEnd, infoPastEnd, false, "<none>"},
        {"a chunk of another kind past the end", whole + "XTRA" + le32(5000) + "abc", whole + "XTRA" + le32(5000) + "abc",
         false, "one"},
        {"a length that wraps before the information record", wraps, wraps, false, "<none>", false},
    };
    for (const Case& c : cases) {
        TempFolder dir;
        writeDisk(dir / "c.qa", c.bytes);
        {
            FileSubArchive layer((dir / "c.qa").c_str(), false);
            EXPECT_EQ(layer.IsOpen(), c.open) << c.what;
        }
        EXPECT_EQ(fileBytes(dir / "c.qa"), c.afterOpen) << c.what;
        ScopedSubst arc("arc-cut");
        arc.Add(dir / "c.qa");
        EXPECT_EQ(readThrough(arc("first")), c.first) << c.what;
        EXPECT_EQ(writeThrough(arc("new.txt"), "new"), c.appendable) << c.what;
        EXPECT_EQ(readThrough(arc("new.txt")), c.appendable ? "new" : "<none>") << c.what;
        if (!c.appendable) {
            EXPECT_EQ(fileBytes(dir / "c.qa"), c.afterOpen) << c.what;
        }
    }
}

// A writable open that cannot take the archive file's lock (its file cannot
// be opened again for it: here /proc is covered by an empty file system in
// a mount namespace of the child's own) cannot tell a torn tail from another
// process's append in progress, nor an empty file from one another holder
// is starting: it changes nothing. An archive opens read-only; an empty
// file is refused as one that cannot be given its header.
TEST(FileSubArchive, AWritableOpenThatCannotLockChangesNothing)
{
    enum Outcome { Writable = 1, ReadOnly, Closed, Threw, NoNamespace = 77 };
    const std::string whole = archiveStart() + Chunk{"first", "one"}.bytes();
    const std::string inAppend = whole + Chunk{"second", std::string(5000, 's')}.bytes().substr(0, 8 + 288 + 100);
    const struct {
        const char* what;
        std::string bytes;
        Outcome outcome;
    } cases[] = {
        {"an append in progress at the end", inAppend, ReadOnly},
        {"a whole archive", whole, ReadOnly},
        {"an empty file", "", Threw},
    };
    for (const auto& c : cases) {
        TempFolder dir;
        const std::string archive = dir / "c.qa";
        writeDisk(archive, c.bytes);
        const int outcome = testing_support::runInChild([&] {
            const uid_t uid = ::getuid();
            const gid_t gid = ::getgid();
            if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0)
                return int(NoNamespace);
            std::ofstream("/proc/self/setgroups") << "deny";
            std::ofstream("/proc/self/uid_map") << "0 " << uid << " 1";
            std::ofstream("/proc/self/gid_map") << "0 " << gid << " 1";
            if (::mount("none", "/proc", "tmpfs", 0, "size=4k") != 0)
                return int(NoNamespace);
            try {
                FileSubArchive layer(archive.c_str(), false);
                return int(!layer.IsOpen() ? Closed : layer.IsReadOnly() ? ReadOnly : Writable);
            } catch (const Qor::FileEx&) {
                return int(Threw);
            }
        });
        if (outcome == NoNamespace) {
            std::printf("/proc could not be covered here: a writable open without the lock is not tried\n");
            return;
        }
        EXPECT_EQ(outcome, c.outcome) << c.what;
        EXPECT_EQ(fileBytes(archive), c.bytes) << c.what;
    }
}

// The lines the debugger output gets while a writable layer opens an
// archive damaged at its end and reads past its sound member, and another
// layer appends to an archive damaged behind its back after it opened: one
// warning for each.
std::vector<std::string> archiveWarningLines()
{
    std::vector<std::string> lines;
    Qor::Debugger::SetSink([](const char* line, void* into) { static_cast<std::vector<std::string>*>(into)->push_back(line); },
                           &lines);
    TempFolder dir;
    const std::string whole = archiveStart() + Chunk{"first", "one"}.bytes();
    writeDisk(dir / "damaged.qa", whole + Chunk{"torn", "xyz", 0xFFFFFFFF, 0, 5000}.bytes());
    writeDisk(dir / "sound.qa", whole);
    {
        ScopedSubst damaged("arc-warn-damaged");
        damaged.Add(dir / "damaged.qa");
        EXPECT_EQ(readThrough(damaged("missing")), "<none>");
        ScopedSubst sound("arc-warn-sound");
        sound.Add(dir / "sound.qa");
        std::ofstream(dir / "sound.qa", std::ios::binary | std::ios::app) << "XTRA" + le32(5000) + "abc";
        EXPECT_FALSE(writeThrough(sound("new.txt"), "new"));
    }
    Qor::Debugger::SetSink(nullptr, nullptr);
    return lines;
}

TEST(FileSubArchive, WarningsGoOutOnlyWhereTheLogTakesThem)
{
    Qor::LogClient* channel = Qor::Log::GetClient("Archive");
    const unsigned level = channel->level;
    const std::vector<std::string> lines = archiveWarningLines();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_NE(lines[0].find("not opened for writing"), std::string::npos) << lines[0];
    EXPECT_NE(lines[1].find("skipped: the chunk reaches past the end"), std::string::npos) << lines[1];
    EXPECT_NE(lines[2].find("new.txt not appended"), std::string::npos) << lines[2];
    for (const std::string& line : lines)
        EXPECT_EQ(line.rfind("? ", 0), 0u) << "a warning: " << line;

    channel->level = Qor::LogClient::LevelNone;
    EXPECT_EQ(archiveWarningLines(), std::vector<std::string>{}) << "the channel at level None";
    channel->level = Qor::LogClient::LevelErr;
    EXPECT_EQ(archiveWarningLines(), std::vector<std::string>{}) << "the channel taking errors only";
    channel->level = level;
    Qor::LogClient::disabled = true;
    EXPECT_EQ(archiveWarningLines(), std::vector<std::string>{}) << "logging switched off";
    Qor::LogClient::disabled = false;
}

TEST(FileSubArchive, NamesAtAndPastTheLengthLimit)
{
    TempFolder dir;
    ScopedSubst arc("arc-long");
    arc.Add(dir / "l.qa");
    const std::string longest(259, 'n');
    ASSERT_TRUE(writeThrough(arc(longest.c_str()), "fits"));
    EXPECT_EQ(readThrough(arc(longest.c_str())), "fits");
    const std::string tooLong(260, 'n');
    File f;
    EXPECT_EQ(f.Open(arc(tooLong.c_str()).c_str(), 0x101), File::RES_FILENOTFOUND);
    EXPECT_EQ(File::Exists(arc(tooLong.c_str()).c_str()), File::RES_FILENOTFOUND);
    EXPECT_EQ(search(arc("*")), std::set<std::string>{longest});

    const std::string longPath = dir / (std::string(300, 'p') + ".qa");
    EXPECT_THROW(FileSubArchive(longPath.c_str(), false), Qor::FileEx);
    EXPECT_FALSE(FileSubArchive(longPath.c_str(), true).IsOpen());
}

} // namespace
