// Packing folders into "files" containers and extracting them: which files go
// in, the stored form, a round trip through another folder, and hostile
// containers that must write nothing outside their destination and never
// destroy a good file.
#include "ChildProcess.h"
#include "Qor/Tarvik/base/Debugger.h"
#include "Qor/Tarvik/diagnostics/Log.h"
#include "content/packages/FolderPacking.h"
#include "host/FolderListing.h"

#include "DisarmedAtExit.h"
#include "TempFolder.h"
#include "FileBytes.h"

#include "library/content/BinaryTags.h"
#include "library/content/TagText.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace dapplex;

namespace fs = std::filesystem;
using testing_support::TempFolder;

namespace {

using testing_support::writeFile;

using testing_support::fileBytes;

std::vector<std::string> sortedNames(const TDBContainer& c)
{
    std::vector<std::string> out;
    for (unsigned i = 0; i < c.Count(); ++i)
        out.push_back(c.GetName(i).Text());
    std::sort(out.begin(), out.end());
    return out;
}

using tagtest::str;

const Qor::PString LZSS("LZSS");

Ref<MKBRawDataCore> block(const std::string& bytes)
{
    return MKBRawDataCore::CreateCopy(bytes.data(), std::uint32_t(bytes.size()));
}

std::string le32(std::uint32_t v) { return {char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; }

TEST(FolderPacking, PacksPackableFilesAndRoundTrips)
{
    TempFolder dir;
    std::string big;
    for (int i = 0; i < 3000; ++i)
        big += "mesh-table line " + std::to_string(i % 17) + "\n";
    writeFile(dir / "asset/Main.BMP", "BM pretend bitmap");
    writeFile(dir / "asset/notes.doc", "not packed");
    writeFile(dir / "asset/config.txt", big);
    writeFile(dir / "asset/empty.txt", "");
    writeFile(dir / "asset/Sub/a.txt", "inner");
    fs::create_symlink(dir / "asset/config.txt", dir / "asset/link.txt");
    writeFile(dir / "outside/secret.txt", "secret");
    fs::create_directory_symlink(dir / "outside", dir / "asset/linked");

    TDBContainer files;
    EXPECT_EQ(str(AddFolderToContainer(files, (dir / "asset").c_str(), LZSS)), "");
    EXPECT_EQ(sortedNames(files), (std::vector<std::string>{"config.txt", "empty.txt", "main.bmp", "sub"}));
    Ref<MKBRawDataCore> empty = files.GetData(Qor::PString("empty.txt"));
    ASSERT_TRUE(empty);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(empty->Data()), empty->Size()), std::string("\0\0\0\0\0", 5));
    Ref<MKBRawDataCore> config = files.GetData(Qor::PString("config.txt"));
    ASSERT_TRUE(config);
    EXPECT_LT(config->Size(), big.size() / 4);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(config->Data()), 4), le32(std::uint32_t(big.size())));

    EXPECT_EQ(str(ExtractContainerToFolder(files, (dir / "copy").c_str(), LZSS, nullptr)), "");
    EXPECT_EQ(fileBytes(dir / "copy/config.txt"), big);
    EXPECT_EQ(fileBytes(dir / "copy/main.bmp"), "BM pretend bitmap");
    EXPECT_EQ(fileBytes(dir / "copy/sub/a.txt"), "inner");
    EXPECT_TRUE(fs::exists(dir / "copy/empty.txt"));
    EXPECT_EQ(fs::file_size(dir / "copy/empty.txt"), 0u);
    EXPECT_FALSE(fs::exists(dir / "copy/notes.doc"));

    // Stored without compression, and with a compression nobody knows.
    TDBContainer plain;
    EXPECT_EQ(str(AddFolderToContainer(plain, (dir / "asset/Sub").c_str(), Qor::PString(""))), "");
    Ref<MKBRawDataCore> a = plain.GetData(Qor::PString("a.txt"));
    ASSERT_TRUE(a);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(a->Data()), a->Size()), "inner");
    TDBContainer unknown;
    EXPECT_EQ(str(AddFolderToContainer(unknown, (dir / "asset/Sub").c_str(), Qor::PString("lzss"))),
              "Internal error: Unknown compression algorithm requested");
}

// A folder that cannot be searched fails; one that yields no file packs to
// an empty container without an error.
TEST(FolderPacking, FoldersThatYieldNothingPackToAnEmptyContainer)
{
    TempFolder dir;
    writeFile(dir / "only-docs/a.doc", "x");
    fs::create_directories(dir / "empty");
    writeFile(dir / "a/b/pkg/file.txt", "found");
    TDBContainer files;
    EXPECT_EQ(str(AddFolderToContainer(files, (dir / "missing").c_str(), LZSS)), "Unable to read from specified folder");
    for (const char* folder : {"only-docs", "empty"}) {
        TDBContainer nothing;
        EXPECT_EQ(str(AddFolderToContainer(nothing, (dir / folder).c_str(), LZSS)), "") << folder;
        EXPECT_FALSE(nothing.IsNull()) << folder;
        EXPECT_EQ(nothing.Count(), 0u) << folder;
    }
    // A folder that cannot be read is no empty one: a path that is a
    // file, and folders whose listing fails at the top or further down.
    writeFile(dir / "plain.txt", "x");
    EXPECT_EQ(str(AddFolderToContainer(files, (dir / "plain.txt").c_str(), LZSS)), "Unable to read from specified folder");
    for (std::size_t failing : {0u, 2u}) {
        SCOPED_TRACE("listing " + std::to_string(failing) + " fails");
        testing_support::DisarmedAtExit disarm(host::folderListingFault());
        std::size_t listed = 0;
        host::folderListingFault().arm([failing, &listed](std::size_t) {
            errno = EACCES;
            return listed++ == failing;
        });
        TDBContainer unreadable;
        EXPECT_EQ(str(AddFolderToContainer(unreadable, (dir / "a").c_str(), LZSS)), "Unable to read from specified folder");
        // What was read above the failing folder is kept, the failing one
        // packs as empty.
        EXPECT_FALSE(unreadable.IsNull());
        EXPECT_EQ(listed, failing + 1);
        EXPECT_EQ(sortedNames(unreadable), failing == 0 ? std::vector<std::string>{} : std::vector<std::string>{"b"});
    }
    // Dot-dot steps above the packed folder are the caller's business.
    TDBContainer dotted;
    EXPECT_EQ(str(AddFolderToContainer(dotted, (dir / "a/b/../b/pkg").c_str(), LZSS)), "");
    EXPECT_EQ(sortedNames(dotted), std::vector<std::string>{"file.txt"});

    EXPECT_TRUE(IsPackablePath("a/b.TXT"));
    EXPECT_FALSE(IsPackablePath("a/b.doc"));
    for (const char* refused : {"/a.txt", "a//b.txt", "./a.txt", "a/../b.txt", ".../a.txt"})
        EXPECT_FALSE(IsPackablePath(refused)) << refused;
    EXPECT_TRUE(IsPackablePath("a\\..\\b.txt")); // '\' is part of a name here
}

TEST(FolderPacking, HostileContainersWriteNothingOutsideTheirDestination)
{
    TempFolder dir;
    Ref<MKBRawDataCore> packed;
    writeFile(dir / "source.txt", "evil bytes");
    ASSERT_EQ(str(PackFileData((dir / "source.txt").c_str(), LZSS, packed)), "");
    fs::create_directories(dir / "dest");
    fs::create_directories(dir / "outside");
    fs::create_directory_symlink(dir / "outside", dir / "dest/linked");
    fs::create_symlink(dir / "outside/target.txt", dir / "dest/pointer.txt");

    for (const char* name : {"..", "...", "", "..\\evil.txt", "/abs.txt", "a/b.txt", "c:evil.txt", "tab\tx.txt",
                             "pointer.txt"}) {
        TDBContainer files;
        files.EnsureCreated();
        files.GetRoot()->Add(Qor::PString(name), files.GetRoot()->Create(kMKBRaw, packed));
        EXPECT_NE(str(ExtractContainerToFolder(files, (dir / "dest").c_str(), LZSS, nullptr)), "") << name;
    }
    for (const char* name : {"..", "linked"}) {
        TDBContainer inner;
        inner.EnsureCreated();
        inner.SetData(Qor::PString("evil.txt"), packed);
        TDBContainer files;
        files.EnsureCreated();
        files.GetRoot()->Add(Qor::PString(name), inner.GetChunk());
        EXPECT_NE(str(ExtractContainerToFolder(files, (dir / "dest").c_str(), LZSS, nullptr)), "") << name;
    }
    std::vector<std::string> outside;
    for (const auto& e : fs::recursive_directory_iterator(dir / "outside"))
        outside.push_back(e.path().string());
    EXPECT_TRUE(outside.empty());
    EXPECT_FALSE(fs::exists(dir / "evil.txt"));
    EXPECT_FALSE(fs::exists(dir / "abs.txt"));
}

TEST(FolderPacking, TheExtractionFolderTakesPlainComponentsOnly)
{
    TempFolder dir;
    ExtractionFolder top = ExtractionFolder::OpenTop(dir / "dest");
    ASSERT_TRUE(top.IsOpen());
    const auto noop = [](ExtractionFolder&) {};
    const std::string refused[] = {"", ".", "..", "...", "a/b", "a\\b", "c:x", "tab\tx", "del\x7f", std::string("nul\0x", 5)};
    for (const std::string& name : refused) {
        EXPECT_FALSE(IsExtractionName(name)) << name;
        EXPECT_EQ(top.WithChild(name, noop), ExtractionFolder::Outcome::Failed) << name;
        EXPECT_EQ(top.WriteFile(name, "x"), ExtractionFolder::Outcome::Failed) << name;
    }
    EXPECT_TRUE(fs::is_empty(dir / "dest"));
    // ".." among other characters names a plain entry, as package paths allow.
    for (const char* name : {"a..b", "..a", ".hidden"})
        EXPECT_TRUE(IsExtractionName(name)) << name;
    EXPECT_EQ(top.WithChild("a..b", noop), ExtractionFolder::Outcome::Done);
    EXPECT_EQ(top.WriteFile("..a", "x"), ExtractionFolder::Outcome::Done);
    EXPECT_TRUE(fs::is_directory(dir / "dest/a..b"));
    EXPECT_TRUE(fs::is_regular_file(dir / "dest/..a"));
}

TEST(FolderPacking, DamagedEntriesNeverDestroyAGoodFile)
{
    TempFolder dir;
    writeFile(dir / "dest/good.txt", "good content");
    // A stream of ten bytes stored, claiming other plain sizes.
    const std::string storedTen = std::string(1, '\0') + "0123456789";
    struct Case {
        const char* what;
        std::string bytes;
        const char* compression;
        const char* error;
    };
    const char* damaged = "Failed to decompress data. Content package may be damaged";
    const Case cases[] = {
        {"shorter than the size word", "ab", "LZSS", damaged},
        {"one byte more than its size", le32(9) + storedTen, "LZSS", damaged},
        {"one byte less than its size", le32(11) + storedTen, "LZSS", damaged},
        {"a size of 4 GiB", le32(0xFFFFFFFF) + storedTen, "LZSS", damaged},
        {"a size far beyond its stream", le32(1u << 20) + storedTen, "LZSS", damaged},
        {"a bad distance", le32(8) + std::string("\x15\x04\0\0\0x\x02\0", 8), "LZSS", damaged},
        {"an unknown compression", le32(10) + storedTen, "BZ", "Unknown compression type encountered. Content package may be damaged"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(str(UnpackFileData(block(c.bytes), (dir / "dest/good.txt").c_str(), Qor::PString(c.compression))),
                  c.error) << c.what;
        EXPECT_EQ(fileBytes(dir / "dest/good.txt"), "good content") << c.what;
    }
    EXPECT_EQ(str(UnpackFileData(block(le32(10) + storedTen), (dir / "dest/good.txt").c_str(), LZSS)), "");
    EXPECT_EQ(fileBytes(dir / "dest/good.txt"), "0123456789");
}

TEST(FolderPacking, ProgressCountsTheTopLevelOnly)
{
    TempFolder dir;
    writeFile(dir / "src/a.txt", "a");
    writeFile(dir / "src/b.txt", "b");
    writeFile(dir / "src/c.txt", "c");
    writeFile(dir / "src/sub/d.txt", "d");
    writeFile(dir / "src/sub/e.txt", "e");
    TDBContainer files;
    ASSERT_EQ(str(AddFolderToContainer(files, (dir / "src").c_str(), LZSS)), "");
    std::vector<std::pair<unsigned, long long>> sent;
    ProgressBar bar = [&](unsigned message, std::uintptr_t wParam, std::intptr_t lParam) {
        sent.push_back({message, message == PBM_SETRANGE ? (long long)lParam : (long long)wParam});
    };
    EXPECT_EQ(str(ExtractContainerToFolder(files, (dir / "dst").c_str(), LZSS, &bar)), "");
    EXPECT_EQ(sent, (std::vector<std::pair<unsigned, long long>>{
                        {PBM_SETRANGE, 4 << 16}, {PBM_SETPOS, 1}, {PBM_SETPOS, 2}, {PBM_SETPOS, 3}, {PBM_SETPOS, 4}}));
    EXPECT_EQ(fileBytes(dir / "dst/sub/e.txt"), "e");
}

} // namespace

namespace {

TDBContainer filesHolding(std::vector<std::pair<std::string, TDBContainer>> folders,
                          const std::vector<std::string>& files, const Ref<MKBRawDataCore>& packed)
{
    TDBContainer out;
    out.EnsureCreated();
    for (auto& [name, inner] : folders)
        out.SetContainer(Qor::PString(name.c_str()), inner);
    for (const std::string& name : files)
        out.SetData(Qor::PString(name.c_str()), packed);
    return out;
}

TEST(FolderPacking, NoWriteGoesThroughALinkOfAnySpelling)
{
    TempFolder dir;
    Ref<MKBRawDataCore> packed;
    writeFile(dir / "source.txt", "evil bytes");
    ASSERT_EQ(str(PackFileData((dir / "source.txt").c_str(), LZSS, packed)), "");
    writeFile(dir / "outside/victim.txt", "victim");
    writeFile(dir / "outside/inner/deep.txt", "deep victim");
    fs::create_directories(dir / "dest/sub");
    fs::create_symlink(dir / "outside/victim.txt", dir / "dest/Victim.TXT");
    fs::create_directory_symlink(dir / "outside", dir / "dest/LinkDir");
    fs::create_directory_symlink(dir / "outside/inner", dir / "dest/sub/Inner");

    const TDBContainer intoLinkDir = filesHolding({}, {"victim.txt", "new.txt"}, packed);
    const TDBContainer intoInner = filesHolding({}, {"deep.txt"}, packed);
    const TDBContainer sub = filesHolding({{"inner", intoInner}}, {"fine.txt"}, packed);
    const TDBContainer files = filesHolding({{"linkdir", intoLinkDir}, {"sub", sub}}, {"victim.txt", "safe.txt"}, packed);
    const std::string error = str(ExtractContainerToFolder(files, (dir / "dest").c_str(), LZSS, nullptr));
    EXPECT_NE(error.find("refused"), std::string::npos) << error;

    EXPECT_EQ(fileBytes(dir / "outside/victim.txt"), "victim");
    EXPECT_EQ(fileBytes(dir / "outside/inner/deep.txt"), "deep victim");
    EXPECT_FALSE(fs::exists(dir / "outside/new.txt"));
    EXPECT_TRUE(fs::is_symlink(dir / "dest/Victim.TXT"));
    EXPECT_TRUE(fs::is_symlink(dir / "dest/sub/Inner"));
    // The safe entries beside them are written all the same.
    EXPECT_EQ(fileBytes(dir / "dest/safe.txt"), "evil bytes");
    EXPECT_EQ(fileBytes(dir / "dest/sub/fine.txt"), "evil bytes");
    EXPECT_NE(str(UnpackFileData(packed, (dir / "dest/VICTIM.txt").c_str(), LZSS)).find("refused"), std::string::npos);
    EXPECT_EQ(fileBytes(dir / "outside/victim.txt"), "victim");
}

// A package read from its binary file keeps names as stored, so it may
// hold entries whose names differ only in case: each is extracted under its
// own spelling, none over another, a second time too. A name that only a
// file already on disk spells otherwise still replaces that file.
TEST(FolderPacking, EntriesThatDifferOnlyInCaseExtractApart)
{
    TempFolder dir;
    auto member = [&](const char* name, const std::string& text) {
        Ref<MKBRawDataCore> packed;
        writeFile(dir / "source.txt", text);
        EXPECT_EQ(str(PackFileData((dir / "source.txt").c_str(), LZSS, packed)), "");
        return bintest::record(name, kFileRaw, std::string(reinterpret_cast<const char*>(packed->Data()), packed->Size()));
    };
    const std::string bytes = bintest::file(
        bintest::record("Tex", kFileContainer, member("a.txt", "upper folder"))
        + bintest::record("tex", kFileContainer, member("a.txt", "lower folder")) + member("old.txt", "new")
        + member("Main.bmp", "upper") + member("main.bmp", "lower") + member("MAIN.BMP", "shouting"));
    const TDBContainer files = bintest::read(bytes);
    ASSERT_EQ(files.Count(), 6u);
    writeFile(dir / "dest/OLD.txt", "old");
    for (int round = 0; round < 2; ++round) {
        EXPECT_EQ(str(ExtractContainerToFolder(files, (dir / "dest").c_str(), LZSS, nullptr)), "") << round;
        EXPECT_EQ(fileBytes(dir / "dest/Main.bmp"), "upper") << round;
        EXPECT_EQ(fileBytes(dir / "dest/main.bmp"), "lower") << round;
        EXPECT_EQ(fileBytes(dir / "dest/MAIN.BMP"), "shouting") << round;
        EXPECT_EQ(fileBytes(dir / "dest/Tex/a.txt"), "upper folder") << round;
        EXPECT_EQ(fileBytes(dir / "dest/tex/a.txt"), "lower folder") << round;
        EXPECT_EQ(fileBytes(dir / "dest/OLD.txt"), "new") << round;
        EXPECT_FALSE(fs::exists(dir / "dest/old.txt")) << round;
    }
}

// Member names up to the system's limit of 255 bytes extract, into the top
// folder and into a subfolder, a new file and one replaced.
TEST(FolderPacking, MembersOfTheLongestNamesExtract)
{
    TempFolder dir;
    Ref<MKBRawDataCore> packed;
    writeFile(dir / "source.txt", "long named");
    ASSERT_EQ(str(PackFileData((dir / "source.txt").c_str(), LZSS, packed)), "");
    std::vector<std::string> longNames;
    for (std::size_t length : {227u, 228u, 240u, 255u})
        longNames.push_back(std::string(length - 4, 'm') + ".txt");
    const TDBContainer files = filesHolding({{"sub", filesHolding({}, longNames, packed)}}, longNames, packed);
    for (int round = 0; round < 2; ++round) {
        EXPECT_EQ(str(ExtractContainerToFolder(files, (dir / "dest").c_str(), LZSS, nullptr)), "") << round;
        for (const std::string& name : longNames) {
            EXPECT_EQ(fileBytes(dir / ("dest/" + name)), "long named") << name.size();
            EXPECT_EQ(fileBytes(dir / ("dest/sub/" + name)), "long named") << name.size();
        }
    }
}

TEST(FolderPacking, RefusalsAreWarningsOfThePackageChannel)
{
    TempFolder dir;
    std::vector<std::string> lines;
    Qor::Debugger::SetSink([](const char* line, void* into) { static_cast<std::vector<std::string>*>(into)->push_back(line); },
                           &lines);
    Qor::LogClient* channel = Qor::Log::GetClient("Package");
    const unsigned level = channel->level;
    TDBContainer files;
    files.EnsureCreated();
    files.SetData(Qor::PString(".."), block("x"));

    ExtractContainerToFolder(files, (dir / "dest").c_str(), LZSS, nullptr);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("Warn"), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find("'..' refused"), std::string::npos) << lines[0];

    channel->level = Qor::LogClient::LevelErr; // errors only: no word of a refusal
    ExtractContainerToFolder(files, (dir / "dest").c_str(), LZSS, nullptr);
    channel->level = level;
    Qor::Debugger::SetSink(nullptr, nullptr);
    EXPECT_EQ(lines.size(), 1u);
}

// The tests under an address-space limit, left out of the sanitizer builds:
// a sanitizer's shadow memory does not fit under such a limit.
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
// The exit status of `body` run in a child whose address space may grow by
// only `room` bytes: 0 when it answers true, 1 when false, 2 when an
// allocation did not fit; -1 when the child did not exit.
int exitUnderAddressLimit(rlim_t room, const std::function<bool()>& body)
{
    return testing_support::runInChild([&] {
        testing_support::limitAddressSpaceGrowth(room);
        try {
            return body() ? 0 : 1;
        } catch (...) {
            return 2;
        }
    }, 120);
}

// A stored size of 1 GiB over a stream of 1 MiB that yields 1 MiB: the
// claim passes the expansion bound, but must not be allocated before the
// stream has yielded it. Run in a child whose address space is cut to far
// less than the claim.
TEST(FolderPacking, AClaimedSizeIsNotAllocatedBeforeTheStreamYieldsIt)
{
    TempFolder dir;
    const std::uint32_t claimed = 1u << 30;
    const std::string stream = std::string(1, '\0') + std::string(1 << 20, 'z'); // stored form: header 0
    const Ref<MKBRawDataCore> stored = block(le32(claimed) + stream);
    const std::string target = dir / "big.txt";
    EXPECT_EQ(exitUnderAddressLimit(rlim_t(512) << 20, [&] {
        return str(UnpackFileData(stored, target.c_str(), LZSS))
               == "Failed to decompress data. Content package may be damaged";
    }), 0);

    // A true size far beyond the stream still decodes: 4 MiB of one byte.
    const std::string plain(4 << 20, 'q');
    writeFile(dir / "zeros.txt", plain);
    Ref<MKBRawDataCore> packed;
    ASSERT_EQ(str(PackFileData((dir / "zeros.txt").c_str(), LZSS, packed)), "");
    ASSERT_LT(packed->Size() * 64, plain.size());
    EXPECT_EQ(str(UnpackFileData(packed, (dir / "copy.txt").c_str(), LZSS)), "");
    EXPECT_EQ(fileBytes(dir / "copy.txt"), plain);
}
#endif

// The temporaries that writers left behind in a folder (unlocked: their
// writers died) go before extraction's first write into it, those of files
// the package does not hold too, in one listing rather than one per file;
// a temporary a live writer holds stays, as does a name of another scheme.
TEST(FolderPacking, ExtractionRemovesTheFoldersStaleTemporariesOnce)
{
    TempFolder dir;
    const std::string dest = dir / "dest";
    writeFile(dest + "/.other.txt.tmp-4242-00ff00ff00ff00ff", "stale");
    writeFile(dest + "/.held.txt.tmp-4242-0123456789abcdef", "being written");
    writeFile(dest + "/.notes.tmp-draft", "not a temporary");
    const int held = ::open((dest + "/.held.txt.tmp-4242-0123456789abcdef").c_str(), O_RDONLY);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);

    EXPECT_EQ(str(ExtractContainerToFolder(filesHolding({}, {"a.txt"}, block(std::string(5, '\0'))), dest.c_str(),
                                            LZSS, nullptr)),
              "");
    EXPECT_TRUE(fs::exists(dest + "/a.txt"));
    EXPECT_FALSE(fs::exists(dest + "/.other.txt.tmp-4242-00ff00ff00ff00ff"));
    EXPECT_TRUE(fs::exists(dest + "/.held.txt.tmp-4242-0123456789abcdef"));
    EXPECT_TRUE(fs::exists(dest + "/.notes.tmp-draft"));
    ::close(held);
}

#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
// Walks a chain of folders named `name` below `top` by descriptor (its
// paths pass the longest path) and answers its depth, the innermost holding
// "file.txt"; then takes the chain apart, lifting each inner folder up.
int depthOfChainThenRemove(const std::string& top, const std::string& name)
{
    int depth = 0;
    for (int at = ::open(top.c_str(), O_RDONLY | O_DIRECTORY); at >= 0;) {
        const int inner = ::openat(at, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW);
        if (inner < 0 && ::faccessat(at, "file.txt", F_OK, 0) != 0)
            depth = -1;
        ::close(at);
        at = inner;
        depth += inner >= 0 && depth >= 0;
    }
    const int topFd = ::open(top.c_str(), O_RDONLY | O_DIRECTORY);
    for (bool more = topFd >= 0; more;) {
        const int level = ::openat(topFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW);
        if (level < 0)
            break;
        ::unlinkat(level, "file.txt", 0);
        more = ::renameat(level, name.c_str(), topFd, "up") == 0;
        ::close(level);
        ::unlinkat(topFd, name.c_str(), AT_REMOVEDIR);
        more = more && ::renameat(topFd, "up", topFd, name.c_str()) == 0;
    }
    if (topFd >= 0)
        ::close(topFd);
    return depth;
}

// A chain of 999 folders of 255-character names, a file in the innermost:
// the walk holds every level at once, so anything a level keeps that grows
// with its depth (a copy of its path, some 128 MB in all) would not fit in
// the 48 MB it is given.
TEST(FolderPacking, ADeepChainOfLongNamesExtractsInLittleMemory)
{
    TempFolder dir;
    TDBContainer chain = filesHolding({}, {"file.txt"}, block(std::string(5, '\0')));
    const std::string name(255, 'n');
    for (int level = 1; level < 999; ++level)
        chain = filesHolding({{name, chain}}, {}, nullptr);
    const std::string dest = dir / "dest";
    EXPECT_EQ(exitUnderAddressLimit(rlim_t(48) << 20, [&] {
        return str(ExtractContainerToFolder(chain, dest.c_str(), LZSS, nullptr)).empty();
    }), 0);
    EXPECT_EQ(depthOfChainThenRemove(dest, name), 998);
}
#endif

} // namespace
