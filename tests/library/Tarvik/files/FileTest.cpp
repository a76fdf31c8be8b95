// Qor::File: open modes and their results, buffered transfer against a model
// of the file's bytes, typed values, lines, stored strings, tagged blocks and
// compressed files.
#include "Qor/Tarvik/packing/CompressedBlocks.h"
#include "ChildProcess.h"
#include "Qor/Tarvik/diagnostics/Exception.h"
#include "Qor/Tarvik/files/File.h"
#include "Qor/Tarvik/text/PString.h"
#include "Qor/Tarvik/text/String.h"
#include "TempFolder.h"
#include "host/AtomicFile.h"
#include "FileBytes.h"
#include "Utf16Text.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <string>
#include <type_traits>
#include <unistd.h>
#include <vector>

using Qor::File;
using testing_support::TempFolder;

namespace {

// A compile-time check that File can be neither copy-constructed nor copy-assigned.
static_assert(!std::is_copy_constructible_v<File> && !std::is_copy_assignable_v<File>);

using testing_support::fileBytes;

// Writes the bytes in binary mode and replaces any earlier content. Its own stream errors are not
// checked.
void writeDisk(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

std::string readAll(File& f)
{
    std::string out(f.Size(), '\0');
    out.resize(f.Read(out.data(), out.size(), 1));
    return out;
}

// Runs action and returns the Reason of any FileEx it throws, or "(no exception)". Other exception
// types pass through.
std::string reasonOf(const std::function<void()>& action)
{
    try {
        action();
    } catch (const Qor::FileEx& e) {
        return e.Reason();
    }
    return "(no exception)";
}

TEST(File, OpenModesGiveTheirResults)
{
    TempFolder dir;
    writeDisk(dir / "x.txt", "plain");
    writeDisk(dir / "short", "CFI");
    std::filesystem::create_directory(dir / "folder");
    // This 200-character folder exists, so the last case fails because of its length, not because
    // a folder is missing.
    std::filesystem::create_directory(dir / std::string(200, 'd'));

    struct Case {
        std::string name;
        unsigned long mode;
        File::Results result;
    };
    const Case cases[] = {
        {"missing.txt", 0x020, File::RES_FILENOTFOUND},
        {"x.txt", 0x1020, File::RES_MODENOTSUPPORTED},
        {"x.txt", 0x2020, File::RES_OK},
        {"x.txt", 0x301, File::RES_FILEALREADYEXISTS},
        {"X.TXT", 0x301, File::RES_FILEALREADYEXISTS},
        {"x.txt", 0x030, File::RES_NOTCOMPRESSED},
        {"short", 0x030, File::RES_NOTCOMPRESSED},
        {"short", 0x010, File::RES_OK},
        {"new.bin", 0x202, File::RES_MODENOTSUPPORTED},
        {"folder", 0x020, File::RES_FILENOTFOUND},
        {"nofolder/x.txt", 0x101, File::RES_FILENOTFOUND},
        {"", 0x020, File::RES_FILENOTFOUND},
        {std::string(200, 'd') + "/" + std::string(100, 'n'), 0x101, File::RES_FILENOTFOUND}, // past 259 bytes
    };
    for (const Case& c : cases) {
        File f;
        // dir.path() is joined to the name by plain concatenation, so it must already end with a
        // separator.
        File::Result r = f.Open((dir.path() + c.name).c_str(), c.mode);
        EXPECT_EQ(r.Code(), std::uint32_t(c.result)) << c.name << " mode " << std::hex << c.mode << ": " << r.Name();
        // A failed open must never leave the file open, and a successful one must.
        EXPECT_EQ(f.IsOpen(), r.Succeeded());
    }
    // The unsupported mode 0x202 creates nothing on disk.
    EXPECT_FALSE(std::filesystem::exists(dir / "new.bin"));

    File f;
    ASSERT_TRUE(f.Open((dir / "x.txt").c_str(), 0x20).Succeeded());
    // A second Open on a file that is already open reports RES_ALREADYOPEN. A Result compares
    // equal to a plain Results code.
    EXPECT_EQ(f.Open((dir / "x.txt").c_str(), 0x20), File::RES_ALREADYOPEN);
    EXPECT_STREQ(File::Result(File::RES_MODENOTSUPPORTED).Name(), "RES_MODENOTSUPPORTED");
    EXPECT_STREQ(File::Result(File::RES_FILEALREADYEXISTS).Text(), "File already exists");
}

TEST(File, AFifoOrDeviceWhereAFileIsExpectedIsRefusedAtOnce)
{
    TempFolder dir;
    ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0666), 0);
    const std::string pipe = dir / "pipe";
    // Each open in a child of its own: one that waits for a writer never ends.
    const std::pair<std::string, unsigned long> opens[] = {
        {pipe, File::ReadStored},
        {pipe, File::ReadDetect},
        {dir / "PIPE", File::ReadDetect}, // found through the resolver
        {pipe, File::WritePlain | File::ReadStored},
        {pipe, File::WritePlain | File::CreateTruncate},
        {pipe, File::WritePlain | File::CreateAppend},
        {"/dev/zero", File::ReadStored},
    };
    for (const auto& open : opens) {
        const std::string& name = open.first;
        const unsigned long mode = open.second;
        // The child returns 0 only when Open reports not found and leaves the file closed. Any
        // other result, or a child that never returns, fails the case.
        const int refused = testing_support::runInChild([&] {
            File f;
            return f.Open(name.c_str(), mode) == File::RES_FILENOTFOUND && !f.IsOpen() ? 0 : 1;
        });
        EXPECT_EQ(refused, 0) << name << " mode " << std::hex << mode;
    }
    // Even the write modes leave the fifo a fifo, not replaced by a regular file.
    struct stat st;
    ASSERT_EQ(::stat(pipe.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

TEST(File, ResultCodesCarryTheirNamesAndTexts)
{
    struct Row {
        File::Results code;
        const char* name;
        const char* text;
    };
    const Row rows[] = {
        {File::RES_OK, "", ""},
        {File::RES_UNKNOWN, "RES_UNKNOWN", "Unknown file error"},
        {File::RES_FILENOTFOUND, "RES_FILENOTFOUND", "File not found"},
        {File::RES_ALREADYOPEN, "RES_ALREADYOPEN", "File is already open"},
        {File::RES_MODENOTSUPPORTED, "RES_MODENOTSUPPORTED", "Open mode not supported"},
        {File::RES_CANTWRITECOMPRESSED, "RES_CANTWRITECOMPRESSED", "Can't write to a compressed file"},
        {File::RES_NOTCOMPRESSED, "RES_NOTCOMPRESSED", "Can't open non-compressed as read compressed file"},
        {File::RES_SUBSTNOTFOUND, "RES_SUBSTNOTFOUND", "Subst not found"},
        {File::RES_FILEALREADYEXISTS, "RES_FILEALREADYEXISTS", "File already exists"},
    };
    // Each row's index must equal its code, so the table lists the codes in the order of their
    // values, from 0 to 8.
    for (std::uint32_t k = 0; k < std::size(rows); ++k) {
        const File::Result r(rows[k].code);
        EXPECT_EQ(r.Code(), k) << rows[k].name;
        EXPECT_STREQ(r.Name(), rows[k].name);
        EXPECT_STREQ(r.Text(), rows[k].text);
    }
    // Code 9 lies past the last row and has an empty text.
    EXPECT_STREQ(File::Result(static_cast<File::Results>(9)).Text(), "") << "past the table";
}

TEST(File, NamesResolveWithoutRegardToCase)
{
    TempFolder dir;
    std::filesystem::create_directories(dir / "World/Custom");
    writeDisk(dir / "World/Custom/Config.txt", "kuid");

    File f;
    // Backslashes act as separators, and every part matches its disk name in any case.
    ASSERT_TRUE(f.Open((dir.path() + "world\\custom\\CONFIG.TXT").c_str(), 0x10).Succeeded());
    EXPECT_EQ(readAll(f), "kuid");
    EXPECT_EQ(std::string(f.Name()), dir / "World/Custom/Config.txt");
    f.Close();

    // Creation reuses the folders' spelling on disk.
    ASSERT_TRUE(f.Open((dir.path() + "WORLD/custom/new.txt").c_str(), 0x101).Succeeded());
    f.Close();
    EXPECT_TRUE(std::filesystem::exists(dir / "World/Custom/new.txt"));
}

// Inside a folder scope a file opens from the folder's descriptor, yet every
// path names what it names without one: a rest that begins with "/", a file
// in another case, a file outside the folder, a missing file.
TEST(File, AFolderScopeOpensWhatThePathNames)
{
    TempFolder dir;
    std::filesystem::create_directories(dir / "Root/Item");
    std::filesystem::create_directories(dir / "Other");
    writeDisk(dir / "Root/Item/config.txt", "inside");
    writeDisk(dir / "Root/Item/Mixed.TXT", "mixed");
    writeDisk(dir / "Other/x.txt", "other");
    std::filesystem::create_directories(dir / "Root/etc");
    writeDisk(dir / "Root/etc/x.txt", "under root");

    // This outer scope uses a backslash separator. Its file is still found through a plain full
    // path while the inner Root scope is active.
    const File::FolderScope outer((dir.path() + "Other\\").c_str());
    const File::FolderScope scope((dir.path() + "Root/").c_str());
    const struct {
        std::string path;
        const char* bytes; // null: not found
        std::string name;
    } cases[] = {
        {dir.path() + "Root/Item/config.txt", "inside", dir / "Root/Item/config.txt"},
        {dir.path() + "Root\\Item\\config.txt", "inside", dir / "Root/Item/config.txt"},
        {dir.path() + "Root/item/MIXED.txt", "mixed", dir / "Root/Item/Mixed.TXT"},
        {dir.path() + "Root//etc/x.txt", "under root", dir / "Root//etc/x.txt"},
        {dir.path() + "Root/Item/../etc/x.txt", "under root", dir / "Root/Item/../etc/x.txt"},
        {dir.path() + "Other/x.txt", "other", dir / "Other/x.txt"},
        {dir.path() + "Root/Item/missing.txt", nullptr, ""},
        // Read from the folder, the rest would name Other/x.txt.
        {dir.path() + "Root/" + dir.path() + "Other/x.txt", nullptr, ""},
        {dir.path() + "Root/", nullptr, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        File f;
        // This asserts the outcome, so a case that opens when it should not, or the reverse, stops
        // the test at once.
        const bool opened = f.Open(c.path.c_str(), 0x10).Succeeded();
        ASSERT_EQ(opened, c.bytes != nullptr);
        if (!opened)
            continue;
        EXPECT_EQ(readAll(f), c.bytes);
        // Name() reports the case as it is on disk, but keeps a doubled slash or ".." as the path
        // gave it.
        EXPECT_EQ(std::string(f.Name()), c.name);
    }
}

// A relative folder makes a scope that changes nothing, and the scope ends
// with its life.
TEST(File, AFolderScopeIsOnlyAPlaceToStartFrom)
{
    TempFolder dir;
    writeDisk(dir / "a.txt", "a");
    {
        // Neither a relative folder nor a missing one stops a full path from opening.
        const File::FolderScope relative("relative/");
        const File::FolderScope missing((dir.path() + "missing/").c_str());
        File f;
        ASSERT_TRUE(f.Open((dir.path() + "a.txt").c_str(), 0x10).Succeeded());
        EXPECT_EQ(readAll(f), "a");
    }
    {
        const File::FolderScope scope(dir.path().c_str());
        // The file is renamed after the scope is made. The old name must then fail and the new one
        // open, so the scope does not keep the listing it saw at its start.
        std::filesystem::rename(dir / "a.txt", dir / "b.txt");
        File f;
        EXPECT_TRUE(f.Open((dir.path() + "a.txt").c_str(), 0x10).Failed());
        ASSERT_TRUE(f.Open((dir.path() + "b.txt").c_str(), 0x10).Succeeded());
        EXPECT_EQ(readAll(f), "a");
    }
}

TEST(File, APrefixThatNamesNoSubstitutionIsPartOfADiskPath)
{
    TempFolder dir;
    writeDisk(dir / "x.txt", "the other file");
    writeDisk(dir / "data:x.txt", "here");
    char here[4096];
    ASSERT_TRUE(::getcwd(here, sizeof here));
    ASSERT_EQ(::chdir(dir.path().c_str()), 0);
    File f;
    File::Result r = f.Open("data:x.txt", 0x20);
    std::string content = r.Succeeded() ? readAll(f) : "";
    f.Close();
    File::Result missing = f.Open("data:y.txt", 0x20);
    ASSERT_EQ(::chdir(here), 0);
    EXPECT_TRUE(r.Succeeded());
    EXPECT_EQ(content, "here");
    EXPECT_EQ(missing, File::RES_FILENOTFOUND);
}

TEST(File, AppendingStartsAtTheEnd)
{
    TempFolder dir;
    writeDisk(dir / "log.txt", "one\n");
    File f;
    // Opened with 0x221, the position is already at the end: 4 is the length of "one\n".
    ASSERT_TRUE(f.Open((dir / "log.txt").c_str(), 0x221).Succeeded());
    EXPECT_EQ(f.Tell(), 4u);
    f.WriteLine("two\n");
    f.Close();
    EXPECT_EQ(fileBytes(dir / "log.txt"), "one\ntwo\n");
}

// Random reads, writes, seeks and commits, each checked against a plain
// byte vector; reopening in between shows what reached the disk.
TEST(File, MixedTransfersAgreeWithAModelOfTheBytes)
{
    TempFolder dir;
    const std::string path = dir / "model.bin";
    // A fixed seed makes every run take the same steps.
    std::mt19937 rng(20240601);
    std::vector<std::uint8_t> model;
    // pos is where the file's position must be. It may lie past model's end after a seek.
    std::uint32_t pos = 0;
    // As one block: the tests compile unoptimised, and the model grows to
    // megabytes.
    auto modelBytes = [&] { return std::string(reinterpret_cast<const char*>(model.data()), model.size()); };
    // Each size class is chosen with chance 1/4: under 8, under 600, under 20000, or from 16384 to
    // 56383.
    auto sizeOf = [&] {
        switch (rng() % 4) {
        case 0: return std::size_t(rng() % 8);
        case 1: return std::size_t(rng() % 600);
        case 2: return std::size_t(rng() % 20000);
        default: return std::size_t(16384 + rng() % 40000);
        }
    };

    File f;
    ASSERT_TRUE(f.Open(path.c_str(), 0x121).Succeeded());
    for (int step = 0; step < 3000; ++step) {
        // Of the nine choices, three write, three read, one seeks, one commits, and one may close
        // and reopen.
        switch (rng() % 9) {
        case 0:
        case 1:
        case 2: { // write
            // The four bytes of each draw in turn.
            std::vector<std::uint8_t> data(sizeOf());
            std::uint32_t bits = 0;
            for (std::size_t i = 0; i < data.size(); ++i) {
                if (i % 4 == 0)
                    bits = rng();
                // Byte i takes the (i % 4)-th byte of the current draw, low byte first, and a new
                // draw is taken every fourth byte.
                data[i] = std::uint8_t(bits >> (8 * (i % 4)));
            }
            ASSERT_EQ(f.Write(data.data(), data.size(), 1), data.size());
            // A write past the end grows the model. After a seek beyond the end, resize fills the
            // gap with zeros.
            if (model.size() < pos + data.size())
                model.resize(pos + data.size());
            std::copy(data.begin(), data.end(), model.begin() + pos);
            pos += std::uint32_t(data.size());
            break;
        }
        case 3:
        case 4:
        case 5: { // read
            std::vector<std::uint8_t> got(sizeOf());
            // The expected count runs from pos to the end, capped by the request, and is 0 when
            // pos is at or past the end.
            std::size_t expect = pos < model.size() ? std::min(got.size(), model.size() - pos) : 0;
            ASSERT_EQ(f.Read(got.data(), got.size(), 1), expect) << "step " << step;
            ASSERT_TRUE(std::equal(got.begin(), got.begin() + long(expect), model.begin() + pos)) << "step " << step;
            pos += std::uint32_t(expect);
            break;
        }
        case 6: { // seek, sometimes past the end
            // The target reaches up to 99 bytes past the end, so some seeks leave the file behind.
            std::uint32_t target = std::uint32_t(rng() % (model.size() + 100));
            switch (rng() % 3) {
            case 0: ASSERT_EQ(f.SeekSet(long(target)), target); break;
            case 1: ASSERT_EQ(f.SeekCur(long(target) - long(pos)), target); break;
            default:
                if (target <= model.size()) {
                    // SeekEnd takes a distance back from the end. A target past the end has no
                    // such distance, so that branch uses SeekSet instead.
                    ASSERT_EQ(f.SeekEnd(long(model.size() - target)), target);
                } else {
                    ASSERT_EQ(f.SeekSet(long(target)), target);
                }
            }
            pos = target;
            break;
        }
        case 7:
            f.Commit();
            break;
        default:
            // One in four of these steps closes the file, compares the disk bytes with the model,
            // and reopens with 0x021 at position 0.
            if (rng() % 4 == 0) {
                ASSERT_TRUE(f.Close().Succeeded());
                ASSERT_EQ(fileBytes(path), modelBytes()) << "step " << step;
                ASSERT_TRUE(f.Open(path.c_str(), 0x021).Succeeded());
                pos = 0;
            }
        }
        // The position is checked after every step. The size is checked too, so a seek alone must
        // not grow the file.
        ASSERT_EQ(f.Tell(), pos);
        // Writing past the end after a seek leaves zeros in between.
        ASSERT_EQ(f.Size(), std::max<std::size_t>(model.size(), 0));
    }
    f.Close();
    EXPECT_EQ(fileBytes(path), modelBytes());
}

TEST(File, SeeksAndShortReads)
{
    TempFolder dir;
    writeDisk(dir / "ten", "0123456789");
    File f;
    ASSERT_TRUE(f.Open((dir / "ten").c_str(), 0x20).Succeeded());
    // On 10 bytes, SeekEnd(4) lands at 10 - 4 = 6.
    EXPECT_EQ(f.SeekEnd(4), 6u);
    // Both an unknown seek kind and a target before the start (6 - 7 = -1) fail with kSeekFailed
    // and leave the position at 6.
    EXPECT_EQ(f.Seek(0, Qor::FileSeek(3)), File::kSeekFailed);
    EXPECT_EQ(f.SeekCur(-7), File::kSeekFailed);
    EXPECT_EQ(f.Tell(), 6u);
    f.SeekSet(0);
    char words[12];
    // Read takes the count first and the element size second. Three 4-byte elements are asked for,
    // 10 bytes hold two whole ones, and the read leaves the file at its end.
    EXPECT_EQ(f.Read(words, 3, 4), 2u); // 10 bytes make two whole 4-byte elements
    EXPECT_TRUE(f.Eof());
    EXPECT_EQ(f.Read(words, 0, 4), 0u);
    // SafeRead throws where Read would return less, and each misuse gives its own reason: a write
    // to a file open only for reading, then a read or a write after Close.
    EXPECT_EQ(reasonOf([&] { f.SafeRead(words, 1, 1); }), "SafeRead(buffer,1,1) failed to read all data");
    EXPECT_EQ(reasonOf([&] { f.Write("x", 1, 1); }), "Write() File not open for writing");
    f.Close();
    EXPECT_EQ(reasonOf([&] { f.Read(words, 1, 1); }), "Read() File is not open");
    EXPECT_EQ(reasonOf([&] { f.Write("x", 1, 1); }), "Write() File not open");

    ASSERT_TRUE(f.Open((dir / "ten").c_str(), 0x01).Succeeded());
    // A file opened with 0x01 refuses reads with a reason of its own.
    EXPECT_EQ(reasonOf([&] { f.Read(words, 1, 1); }), "Read() File not open for reading");
}

TEST(File, FilesInTurnAndSideBySideEachReadTheirOwnBytes)
{
    // Files made one after another on a thread reuse one buffer; files that
    // live at the same time must never share it.
    TempFolder dir;
    // Five bytes more than one buffer, so outer must refill its buffer after inner and later have
    // run.
    writeDisk(dir / "a", std::string(File::kBufferSize + 5, 'a'));
    writeDisk(dir / "b", "bbbb");
    for (int round = 0; round < 2; ++round) {
        auto outer = std::make_unique<File>();
        ASSERT_TRUE(outer->Open((dir / "a").c_str(), 0x10).Succeeded());
        char first[3];
        // outer reads 3 bytes, then 841 reads kBufferSize + 2 more, which is exactly the
        // kBufferSize + 5 bytes in the file.
        ASSERT_EQ(outer->Read(first, 3, 1), 3u);
        {
            File inner;
            ASSERT_TRUE(inner.Open((dir / "b").c_str(), 0x10).Succeeded());
            EXPECT_EQ(readAll(inner), "bbbb");
        }
        File later;
        ASSERT_TRUE(later.Open((dir / "b").c_str(), 0x10).Succeeded());
        std::string rest(File::kBufferSize + 2, '\0');
        EXPECT_EQ(outer->Read(rest.data(), rest.size(), 1), rest.size());
        EXPECT_EQ(rest, std::string(File::kBufferSize + 2, 'a'));
        // outer is released before later reads, so later's bytes must not depend on outer's life.
        outer.reset();
        EXPECT_EQ(readAll(later), "bbbb");
    }
}

TEST(File, TypedValuesAreLittleEndianWithFourByteLongs)
{
    TempFolder dir;
    const std::string path = dir / "typed.bin";
    {
        File f;
        ASSERT_TRUE(f.Open(path.c_str(), 0x101).Succeeded());
        EXPECT_TRUE(f.Write(char('c')));
        EXPECT_TRUE(f.Write(static_cast<signed char>(-2)));
        EXPECT_TRUE(f.Write(static_cast<unsigned char>(0xFE)));
        EXPECT_TRUE(f.Write(short(-300)));
        EXPECT_TRUE(f.Write(static_cast<unsigned short>(0xBEEF)));
        EXPECT_TRUE(f.Write(long(-5)));
        EXPECT_TRUE(f.Write(0xDEADBEEFul));
        EXPECT_TRUE(f.Write(2.5f));
        EXPECT_TRUE(f.Write32(-7));
        EXPECT_TRUE(f.Write32(7u));
    } // the destructor writes out what is pending
    const std::string bytes = fileBytes(path);
    // The size is 27: three chars, two shorts and five four-byte values, with long and unsigned
    // long taking four bytes each.
    ASSERT_EQ(bytes.size(), 1u + 1 + 1 + 2 + 2 + 4 + 4 + 4 + 4 + 4);
    // Offset 7 is 1 + 1 + 1 + 2 + 2. The eight bytes there are long(-5) and 0xDEADBEEF, each low
    // byte first.
    EXPECT_EQ(bytes.substr(7, 8), std::string("\xFB\xFF\xFF\xFF\xEF\xBE\xAD\xDE", 8));

    File f;
    ASSERT_TRUE(f.Open(path.c_str(), 0x20).Succeeded());
    char c;
    signed char sc;
    unsigned char uc;
    short s;
    unsigned short us;
    long l;
    unsigned long ul;
    float fl;
    int i = 1;
    unsigned u = 1;
    ASSERT_TRUE(f.Read(c) && f.Read(sc) && f.Read(uc) && f.Read(s) && f.Read(us) && f.Read(l) && f.Read(ul)
                && f.Read(fl) && f.Read32(i) && f.Read32(u));
    EXPECT_EQ(c, 'c');
    EXPECT_EQ(sc, -2);
    EXPECT_EQ(uc, 0xFE);
    EXPECT_EQ(s, -300);
    EXPECT_EQ(us, 0xBEEF);
    EXPECT_EQ(l, -5);
    EXPECT_EQ(ul, 0xDEADBEEFul);
    EXPECT_EQ(fl, 2.5f);
    EXPECT_EQ(i, -7);
    EXPECT_EQ(u, 7u);
    EXPECT_FALSE(f.Read32(i));
    EXPECT_EQ(i, 0);
}

TEST(File, LinesInBothEncodings)
{
    TempFolder dir;
    writeDisk(dir / "lines.txt", "abcdefghij\nxy\r\nlast");
    File f;
    ASSERT_TRUE(f.Open((dir / "lines.txt").c_str(), 0x20).Succeeded());
    char line[8];
    // With an 8-byte buffer the first line is cut to 6 characters. The next call returns "xy\r\n",
    // so the rest of the cut line is skipped, not returned.
    EXPECT_EQ(f.ReadLine(line, sizeof line), 6u);
    EXPECT_STREQ(line, "abcdef");
    EXPECT_EQ(f.ReadLine(line, sizeof line), 4u);
    EXPECT_STREQ(line, "xy\r\n");
    EXPECT_EQ(f.ReadLine(line, sizeof line), 4u);
    EXPECT_STREQ(line, "last");
    // At the end, or with a one-byte buffer, ReadLine returns 0.
    EXPECT_EQ(f.ReadLine(line, sizeof line), 0u);
    EXPECT_EQ(f.ReadLine(line, 1), 0u);
    f.Close();

    const std::string path = dir / "wide.txt";
    ASSERT_TRUE(f.Open(path.c_str(), 0x121).Succeeded());
    EXPECT_EQ(f.WriteLine(""), 0u);
    // These two bytes are written raw before the encoded lines, for DetectEncoding to find at
    // offset 0.
    f.Write("\xFF\xFE", 2, 1);
    // In encoding 2 each of the five characters takes two bytes, so 10 bytes are written for a
    // UTF-8 text of 7 bytes.
    EXPECT_EQ(f.WriteLine("Gr\xC3\xBC\xC3\x9F\n", 2), 10u); // four characters and the line feed
    EXPECT_EQ(f.WriteLine("zwei", 2), 8u);
    f.SeekSet(0);
    f.DetectEncoding();
    EXPECT_EQ(f.GetEncoding(), 2);
    char wide[64];
    // The line comes back as UTF-8, and ReadLine returns its UTF-8 length, 7.
    EXPECT_EQ(f.ReadLine(wide, sizeof wide), 7u);
    EXPECT_STREQ(wide, "Gr\xC3\xBC\xC3\x9F\n");
    EXPECT_EQ(f.ReadLine(wide, 4), 1u); // "zw" read, cut to what fits whole
    EXPECT_EQ(f.ReadLine(wide, sizeof wide), 0u);
    // Detecting from offset 2, past the two raw bytes, gives encoding 1, and DetectEncoding does
    // not move the position.
    f.SeekSet(2);
    f.DetectEncoding();
    EXPECT_EQ(f.GetEncoding(), 1);
    EXPECT_EQ(f.Tell(), 2u);
}

// A UTF-16 line cut by the buffer between the halves of a pair ends before
// the pair; a line with an unpaired surrogate reads whole, a '?' for each
// unit that does not convert (ReadTextLine tells it as unconverted). Either
// way the line is consumed and the next one read.
TEST(File, Utf16LinesAreCutAtWholeCharactersAndBrokenOnesKept)
{
    using Read = File::LineRead;
    const std::u16string lone = testing_support::kLoneSurrogate;
    const std::u16string low(1, char16_t(0xDC00));
    struct Case {
        std::u16string line;
        unsigned long size;
        Read read;
        std::string text;
    } cases[] = {
        {u"ab\U0001F600\n", 64, Read::Line, "ab\xF0\x9F\x98\x80\n"},
        {u"ab\U0001F600cd\n", 8, Read::Line, "ab"},   // three units fit: the cut falls inside the pair
        {u"abc\U0001F600\n", 8, Read::Line, "abc"},    // the pair lies beyond the cut
        {u"ab" + lone + u"x\n", 8, Read::Unconverted, "ab?"}, // no pair at the cut: broken
        {u"ab" + lone + u"c\n", 64, Read::Unconverted, "ab?c\n"},
        {u"ab" + low + u"\n", 64, Read::Unconverted, "ab?\n"},
        {lone + u"\n", 64, Read::Unconverted, "?\n"},
        {u"{" + lone + lone + u"}\n", 64, Read::Unconverted, "{??}\n"},
        {u";c" + lone + u"\U0001F600\n", 64, Read::Unconverted, ";c?\xF0\x9F\x98\x80\n"},
    };
    TempFolder dir;
    const std::string path = dir / "wide.txt";
    for (const Case& c : cases) {
        // Each case line is followed by "next\n", which must read whole after the case line,
        // however the case line was cut.
        writeDisk(path, testing_support::utf16File(c.line + u"next\n"));
        // Each case runs twice, through ReadLine (byte count) and through ReadTextLine (kind of
        // read), on a file opened afresh.
        for (bool text : {false, true}) {
            File f;
            ASSERT_TRUE(f.Open(path.c_str(), File::ReadDetect).Succeeded());
            f.DetectEncoding();
            char line[64];
            if (text) {
                EXPECT_EQ(f.ReadTextLine(line, c.size), c.read) << c.text;
                EXPECT_EQ(std::string(line), c.text);
            } else {
                EXPECT_EQ(f.ReadLine(line, c.size), c.text.size()) << c.text;
                EXPECT_EQ(std::string(line), c.text);
            }
            // After either call the next line reads whole, and the call after it reports End.
            EXPECT_EQ(f.ReadTextLine(line, sizeof line), Read::Line);
            EXPECT_STREQ(line, "next\n");
            EXPECT_EQ(f.ReadTextLine(line, sizeof line), Read::End);
        }
    }
}

// A text that is not UTF-8 past its first byte writes nothing in UTF-16 and
// leaves the file as it was, at its start and further on, whether the file
// or the call asks for UTF-16.
TEST(File, AUtf16LineThatIsNotUtf8WritesNothing)
{
    TempFolder dir;
    const std::string path = dir / "wide.txt";
    for (const char* text : {"Gr\xFC\xDF", "caf\xE9", "a\xC3", "\xE9t\xE9", "ok\xF0\x9F\x98"}) {
        for (bool fileEncoding : {false, true}) {
            for (bool atStart : {false, true}) {
                File f;
                // The file is given encoding 2 and the call 0, or the file 0 and the call 2, so
                // UTF-16 is asked for from either side.
                ASSERT_TRUE(f.Open(path.c_str(), 0x121, fileEncoding ? 2 : 0).Succeeded());
                const int encoding = fileEncoding ? 0 : 2;
                // When not at the start, "ab" is written first as four bytes, two for each
                // character.
                const std::string before = atStart ? "" : std::string("a\0b\0", 4);
                if (!atStart) {
                    EXPECT_EQ(f.WriteLine("ab", encoding), 4u);
                }
                EXPECT_EQ(f.WriteLine(text, encoding), 0u) << text;
                // The refused line adds nothing, not even the part that converts.
                EXPECT_EQ(f.Size(), before.size());
                EXPECT_TRUE(f.Close().Succeeded());
                EXPECT_EQ(testing_support::fileBytes(path), before) << text;
            }
        }
    }
}

// A write that would run past the largest offset fails before it writes a
// byte, however far into the file it starts.
TEST(File, AWritePastTheLargestOffsetFailsWhereverItStarts)
{
    TempFolder dir;
    const std::string path = dir / "far.bin";
    const char bytes[16] = "0123456789abcde";
    // The write that must fail starts after 0, 2 or 20000 bytes of lead. The Commit puts the lead
    // on disk first, so file_size shows what the failed write left.
    for (unsigned long start : {0ul, 2ul, 20000ul}) {
        File f;
        ASSERT_TRUE(f.Open(path.c_str(), 0x121).Succeeded());
        const std::string lead(start, 'l');
        f.Write(lead.data(), lead.size(), 1);
        f.Commit();
        // The request of ~0ul - 1 bytes is refused with this reason, and the disk still holds only
        // the lead.
        EXPECT_EQ(reasonOf([&] { f.Write(bytes, ~0ul - 1, 1); }), "WriteBuffer() Write failed") << start;
        EXPECT_EQ(std::filesystem::file_size(path), start);
    }
}

TEST(File, StoredStrings)
{
    TempFolder dir;
    const std::string path = dir / "strings.bin";
    File f;
    ASSERT_TRUE(f.Open(path.c_str(), 0x121).Succeeded());
    f.Write(Qor::PString("pooled"));
    f.Write(Qor::String("plain"));
    f.Write(Qor::PString());
    f.Write(Qor::PString(""));
    // UTF-16 with bit 30: 6 bytes, three characters; and none.
    f.Write("\x06\x00\x00\x40" "a\0b\0c\0", 10, 1);
    f.Write("\x00\x00\x00\x40", 4, 1);
    // A length that claims more than the file holds.
    f.Write("\xFF\x00\x00\x00" "tail", 8, 1);
    f.SeekSet(0);

    Qor::PString p;
    Qor::String s;
    // A stored text of length 0, plain or UTF-16, reads as the null handle.
    Qor::PString null("x"), emptyNode("x"), noUnits("x");
    Qor::String wide;
    Qor::String tail;
    Qor::String past("x");
    EXPECT_TRUE(f.Read(p) && f.Read(s) && f.Read(null) && f.Read(emptyNode) && f.Read(wide) && f.Read(noUnits)
                && f.Read(tail) && f.Read(past));
    EXPECT_STREQ(p.Text(), "pooled");
    EXPECT_STREQ(s, "plain");
    EXPECT_TRUE(null.IsNull());
    EXPECT_TRUE(emptyNode.IsNull());
    EXPECT_TRUE(noUnits.IsNull());
    EXPECT_STREQ(wide, "abc");
    EXPECT_STREQ(tail, "tail");
    EXPECT_EQ(past.Length(), 0u);
}

// A stored UTF-16 text with units that make no character keeps the rest of
// its text, a '?' standing in for each of them, as String and as PString.
TEST(File, StoredUtf16TextsThatDoNotConvertKeepTheirText)
{
    TempFolder dir;
    const std::string path = dir / "broken.bin";
    // The length 12 with bit 30 covers six two-byte units. The record is written twice, to be read
    // once as String and once as PString.
    const std::string record = std::string("\x0C\x00\x00\x40", 4)
                               + std::string("{\0\x00\xD8" "a\0\x00\xDC" "}\0\xFC\0", 12);
    writeDisk(path, record + record);
    File f;
    ASSERT_TRUE(f.Open(path.c_str(), File::ReadDetect).Succeeded());
    Qor::String plain;
    Qor::PString pooled;
    EXPECT_TRUE(f.Read(plain) && f.Read(pooled));
    EXPECT_STREQ(plain, "{?a?}\xC3\xBC");
    EXPECT_STREQ(pooled.Text(), "{?a?}\xC3\xBC");
}

TEST(File, TaggedBlocks)
{
    TempFolder dir;
    File f;
    ASSERT_TRUE(f.Open((dir / "blocks.bin").c_str(), 0x121).Succeeded());
    EXPECT_EQ(f.WriteBlock("HEAD", "0123456789", 10), 10u);
    EXPECT_EQ(f.WriteBlock("DATA", "abcdef", 6), 6u);
    EXPECT_EQ(f.WriteBlock("INFO", "xyz", 3), 3u);
    f.SeekSet(0);

    char small[4] = {};
    // A buffer smaller than the block gets only what fits (4 of 6 bytes), and ReadBlock returns
    // that count.
    EXPECT_EQ(f.ReadBlock("DATA", small, sizeof small), 4u);
    EXPECT_EQ(std::string(small, 4), "abcd");
    char info[8] = {};
    EXPECT_EQ(f.ReadBlock("INFO", info, sizeof info), 3u);
    EXPECT_STREQ(info, "xyz");
    // The block search runs forward only. HEAD lies before the current position, so ReadBlock
    // returns 0.
    EXPECT_EQ(f.ReadBlock("HEAD", info, sizeof info), 0u); // behind us now
    f.SeekSet(0);
    // With no buffer, ReadBlock returns the block's full size, 6, and leaves the position at the
    // block's data.
    EXPECT_EQ(f.ReadBlock("DATA", nullptr, 0), 6u);
    EXPECT_EQ(f.Read(info, 6, 1), 6u); // the position stands behind the head
    EXPECT_EQ(std::string(info, 6), "abcdef");
}

TEST(File, StampsOfTheOpenFile)
{
    TempFolder dir;
    File f;
    ASSERT_TRUE(f.Open((dir / "stamp").c_str(), 0x101).Succeeded());
    f.Write("pending", 7, 1);
    File::Time stamp(1000000000);
    EXPECT_TRUE(f.SetStamp(stamp));
    File::Time read;
    EXPECT_TRUE(f.GetStamp(read));
    EXPECT_EQ(read, stamp);
    f.Close();
    EXPECT_TRUE(File::GetStamp(read, (dir / "stamp").c_str()));
    EXPECT_EQ(read.Seconds(), 1000000000);
}

// Writes plain through a file opened with 0x102 and returns the disk bytes after Close. It uses
// EXPECT, because gtest's ASSERT only works in functions that return void.
std::string compressedOf(const std::string& path, const std::string& plain)
{
    File f;
    EXPECT_TRUE(f.Open(path.c_str(), 0x102).Succeeded());
    EXPECT_TRUE(f.IsCompressed());
    f.Write(plain.data(), plain.size(), 1);
    EXPECT_TRUE(f.Close().Succeeded());
    return fileBytes(path);
}

TEST(File, CompressOnCloseAndReadBack)
{
    TempFolder dir;
    const std::string path = dir / "zeros.bin";
    // 32769 is two blocks of 16384 and one byte.
    const std::string zeros(32769, '\0');
    const std::string stored = compressedOf(path, zeros);
    EXPECT_EQ(stored.substr(0, 12), std::string("CFIL\x01\xF1\0\0\x01\x80\0\0", 12));
    // Two packed blocks and a last one of one byte stored as it is.
    EXPECT_EQ(stored.substr(stored.size() - 3), std::string("\x01\x80\0", 3));
    EXPECT_LT(stored.size(), 2000u);

    File f;
    ASSERT_TRUE(f.Open(path.c_str(), 0x10).Succeeded());
    EXPECT_TRUE(f.IsCompressed());
    EXPECT_EQ(f.Mode() & File::ReadMask, 0x30u);
    EXPECT_EQ(f.Size(), 32769u);
    EXPECT_EQ(readAll(f), zeros);
    f.Close();

    // Opened with 0x20, the same file reads as its raw disk bytes and does not count as
    // compressed.
    ASSERT_TRUE(f.Open(path.c_str(), 0x20).Succeeded());
    EXPECT_FALSE(f.IsCompressed());
    EXPECT_EQ(readAll(f), stored);
    f.Close();

    EXPECT_EQ(f.Open(path.c_str(), 0x11), File::RES_CANTWRITECOMPRESSED);
    EXPECT_FALSE(f.IsOpen());
    // The temporary left nothing behind.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
}

TEST(File, SeeksInCompressedContentDecodeTheBlockThatHoldsTheTarget)
{
    TempFolder dir;
    const std::string path = dir / "text.bin";
    std::string plain;
    std::mt19937 rng(7);
    while (plain.size() < 70000)
        plain += "block " + std::to_string(rng() % 50) + (rng() % 3 ? " " : "\n");
    compressedOf(path, plain);

    File f;
    ASSERT_TRUE(f.Open(path.c_str(), 0x30).Succeeded());
    // The targets cross the boundaries at 16383/16384 and 32768, jump back to 100 after 69999, and
    // visit 100 twice.
    for (std::uint32_t target : {40000u, 100u, 16384u, 16383u, 69999u, 100u, 32768u}) {
        ASSERT_EQ(f.SeekSet(long(target)), target);
        char got[300];
        std::size_t n = f.Read(got, sizeof got, 1);
        // Near the end, substr trims the expected text to what is left. From 69999 one byte
        // remains.
        ASSERT_EQ(std::string(got, n), plain.substr(target, sizeof got)) << "at " << target;
    }
    EXPECT_EQ(f.SeekEnd(0), plain.size());
    char none;
    EXPECT_EQ(f.Read(&none, 1, 1), 0u);
}

TEST(File, AFailedCompressionKeepsThePlainFileAndSaysSo)
{
    TempFolder dir;
    const std::string path = dir / "keep.txt";
    File f;
    ASSERT_TRUE(f.Open(path.c_str(), 0x102).Succeeded());
    const std::string plain(50000, 'k');
    f.Write(plain.data(), plain.size(), 1);
    // From 100 bytes on the atomic writer fails, so the compressed copy cannot replace the file.
    // It is disarmed right after Close, so no later test is affected.
    host::atomicWriteFault().arm([](std::size_t written) { return written >= 100; });
    File::Result r = f.Close();
    host::atomicWriteFault().disarm();
    // Close reports RES_UNKNOWN and still closes the file, and only the plain file is left in the
    // folder.
    EXPECT_EQ(r, File::RES_UNKNOWN);
    EXPECT_FALSE(f.IsOpen());
    EXPECT_EQ(fileBytes(path), plain);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
}

TEST(File, AFileWhoseWriteFailedDoesNotCloseAsWritten)
{
    // The disk takes 8 KB of the file and no more.
    TempFolder dir;
    for (unsigned long mode : {0x101ul, 0x102ul}) {
        const int closed = testing_support::runInChild([&] {
            ::signal(SIGXFSZ, SIG_IGN);
            const rlimit limit{8192, 8192};
            ::setrlimit(RLIMIT_FSIZE, &limit);
            File f;
            if (f.Open((dir / "big.bin").c_str(), mode).Failed())
                return 2;
            const std::string bytes(64 * 1024, 'b');
            // The failure may show up in Write or only in Close, so a throw from Write is caught
            // and Close still decides the result.
            try {
                f.Write(bytes.data(), bytes.size(), 1);
            } catch (const Qor::FileEx&) {
            }
            return f.Close().Succeeded() ? 1 : 0;
        });
        EXPECT_EQ(closed, 0) << std::hex << mode;
    }
}

TEST(File, DamagedCompressedFilesFailTheRead)
{
    namespace cb = Qor::CompressedBlocks;
    TempFolder dir;
    const std::vector<std::uint8_t> zeros(16384, 0);
    const std::vector<std::uint8_t> valid = cb::EncodeFile(zeros);
    const std::vector<std::uint8_t> letters = cb::EncodeFile(std::vector<std::uint8_t>(100, 'a'));
    // Copies valid, or base when given, and overwrites the four bytes at offset 8 with length, low
    // byte first.
    auto withLength = [&](std::uint32_t length, const std::vector<std::uint8_t>* base = nullptr) {
        std::vector<std::uint8_t> bytes = base ? *base : valid;
        for (int i = 0; i < 4; ++i)
            bytes[8 + i] = std::uint8_t(length >> (8 * i));
        return std::string(bytes.begin(), bytes.end());
    };
    struct Case {
        const char* what;
        std::string bytes;
        const char* reason;
    };
    const Case cases[] = {
        {"packed block longer than its place", withLength(10000), "ReadNext() Damaged compressed block: packed block is damaged"},
        {"packed block shorter than its place", withLength(200, &letters), "ReadNext() Damaged compressed block: packed block does not unpack to its size"},
        {"blocks end before the length", withLength(20000), "ReadNext() Failed to read block size"},
        {"stored block past 16384", withLength(30000).substr(0, 12) + std::string("\xFF\xFF", 2) + std::string(32767, 'x'),
         "ReadNext() Damaged compressed block: stored block longer than the data it belongs to"},
        {"stored block cut short", withLength(100).substr(0, 12) + std::string("\x64\x80", 2) + "abc",
         "ReadNext() Failed to read uncompressed block"},
        {"packed block cut short", withLength(100).substr(0, 12) + std::string("\x64\x00", 2) + "abc",
         "ReadNext() Failed to read compressed block"},
    };
    for (const Case& c : cases) {
        writeDisk(dir / "bad", c.bytes);
        File f;
        // Open accepts each damaged file. The damage only shows in the read, which asks for 40000
        // bytes so that it runs through every block.
        ASSERT_TRUE(f.Open((dir / "bad").c_str(), 0x10).Succeeded()) << c.what;
        std::vector<char> out(40000);
        EXPECT_EQ(reasonOf([&] { f.Read(out.data(), out.size(), 1); }), c.reason) << c.what;
    }
}

} // namespace
