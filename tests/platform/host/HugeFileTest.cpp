// Files larger than their readers take: refused by their size, with a cause,
// before anything of them is held; and the line and trim rules the readers
// share.
#include "host/AtomicFile.h"
#include "host/BoundedRead.h"
#include "host/DeferredCopies.h"
#include "host/Registry.h"
#include "host/Text.h"

#include "HugeFile.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <sys/stat.h>

namespace {

using testing_support::exitWhereNoAllocationFails;
using testing_support::kHugeFileSize;
using testing_support::putSparseFile;

TEST(HugeFile, AFileBeyondTheBoundIsRefusedBeforeAnyOfItIsHeld)
{
    testing_support::TempFolder temp;
    const std::string huge = temp / "huge.txt";
    // Without a size, putSparseFile gives the file its head bytes and a size of kHugeFileSize, as
    // the stat check in the hive test confirms.
    ASSERT_TRUE(putSparseFile(huge, "BM head\n"));
    // The check must give 0. The lambda returns true only when every refusal and the head read
    // came out as expected.
    EXPECT_EQ(exitWhereNoAllocationFails([&] {
        // Starting from "old" shows that a refused read clears the string.
        std::string bytes = "old";
        int cause = 0;
        bool consumed = false;
        const bool whole = host::readWholeFile(huge, bytes, 1 << 20, &cause);
        // The cause is copied before readFileChunks writes its own into the same variable.
        const int wholeCause = cause;
        const bool chunks = host::readFileChunks(
            huge, [&](std::string_view) { return consumed = true; }, &cause, 1 << 20);
        std::string head;
        // readFileHead still takes the first two bytes of the same huge file, so head reads are
        // not refused by size.
        return !whole && wholeCause == EFBIG && bytes.empty() && !chunks && cause == EFBIG && !consumed &&
               host::readFileHead(huge, head, 2) && head == "BM";
    }), 0);

    // The bound itself is the most that reads.
    const std::string edge = temp / "edge.txt";
    ASSERT_TRUE(putSparseFile(edge, "", 1000));
    std::string bytes;
    int cause = 0;
    // The bound is inclusive: a 1000-byte file reads in full under a bound of 1000 and is refused
    // with EFBIG under 999.
    EXPECT_TRUE(host::readWholeFile(edge, bytes, 1000, &cause));
    EXPECT_EQ(bytes.size(), 1000u);
    EXPECT_FALSE(host::readWholeFile(edge, bytes, 999, &cause));
    EXPECT_EQ(cause, EFBIG);
    EXPECT_TRUE(host::readFileChunks(edge, [](std::string_view) { return true; }, &cause, 1000));

    // A file whose size the system does not tell (0), or that grows while it
    // is read, ends at the bound all the same.
    EXPECT_FALSE(host::readWholeFile("/proc/self/maps", bytes, 16, &cause));
    EXPECT_EQ(cause, EFBIG);
    EXPECT_TRUE(bytes.empty());
}

TEST(HugeFile, ACopyOfASourceBeyondTheBoundIsRefusedBeforeAnythingIsWritten)
{
    testing_support::TempFolder temp;
    struct Road {
        const char* name;
        std::function<bool(const std::string& source, const std::string& target, int& cause)> copy;
    };
    const Road roads[] = {
        {"copyFileReplacing", [](const std::string& source, const std::string& target, int& cause) {
             return host::copyFileReplacing(source, target, &cause);
         }},
        {"DeferredCopies at once", [](const std::string& source, const std::string& target, int& cause) {
             // Going by the route labels, a predicate answering false makes copy do the work at
             // once; the one answering true defers it to finish, which also reports the cause.
             host::DeferredCopies copies([](std::string_view) { return false; });
             return copies.copy(source, target, &cause);
         }},
        {"DeferredCopies put off", [](const std::string& source, const std::string& target, int& cause) {
             host::DeferredCopies copies([](std::string_view) { return true; });
             return copies.copy(source, target, &cause) && copies.finish(nullptr, &cause);
         }},
    };
    // One byte past kMostCopiedFileBytes checks the edge of the copy bound; kHugeFileSize is the
    // sparse size used throughout.
    const off_t sizes[] = {off_t(host::kMostCopiedFileBytes) + 1, kHugeFileSize};
    int n = 0;
    for (const Road& road : roads)
        for (const off_t size : sizes) {
            const std::string source = temp / ("source" + std::to_string(n) + ".bmp");
            const std::string folder = temp / ("target" + std::to_string(n++));
            ASSERT_TRUE(putSparseFile(source, "BM", size));
            std::filesystem::create_directories(folder);
            EXPECT_EQ(exitWhereNoAllocationFails([&] {
                int cause = 0;
                return !road.copy(source, folder + "/copy.bmp", cause) && cause == EFBIG;
            }, 20), 0) << road.name << " " << size;
            // The empty target folder shows that nothing was left behind, not even a partial or
            // temporary file.
            EXPECT_TRUE(std::filesystem::is_empty(folder)) << road.name << " " << size;
            std::filesystem::remove_all(folder);
        }
}

TEST(HugeFile, AHugeHiveReadsAsEmptyAndIsNotReplaced)
{
    testing_support::TempFolder temp;
    ::setenv("DAPPLEX_REGISTRY_DIR", (temp / "Registry").c_str(), 1);
    ASSERT_TRUE(putSparseFile(temp / "Registry/user.reg", "REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\A]\r\n\"v\"=\"1\"\r\n"));
    EXPECT_EQ(exitWhereNoAllocationFails([] {
        int cause = 0;
        // Under an oversized hive, a value reads as absent and a write is refused with EFBIG.
        return !host::Registry::getString(host::Hive::CurrentUser, "A", "v") &&
               !host::Registry::setString(host::Hive::CurrentUser, "A", "v", "2", &cause) && cause == EFBIG;
    }), 0);
    struct stat st{};
    ASSERT_EQ(::stat((temp / "Registry/user.reg").c_str(), &st), 0);
    // The hive keeps its full sparse size, so the refused write did not replace it.
    EXPECT_EQ(st.st_size, kHugeFileSize);
    ::unsetenv("DAPPLEX_REGISTRY_DIR");
}

TEST(TextLines, ALineEndsAtLfWithoutItsCr)
{
    struct Case {
        std::string_view text;
        std::vector<std::string_view> lines;
    };
    const Case cases[] = {
        {"", {}},
        {"a", {"a"}},
        {"a\n", {"a"}},
        {"a\r\nb\r\n", {"a", "b"}},
        {"a\n\nb", {"a", "", "b"}},
        {"a\rb\r", {"a\rb"}},  // a lone CR inside a line stays
        {"\r\n\n", {"", ""}},
    };
    for (const Case& c : cases) {
        std::string_view rest = c.text;
        std::vector<std::string_view> lines;
        // takeLine yields lines until it returns nullopt. An empty text yields none, and a final
        // LF adds no empty line.
        while (const auto line = host::takeLine(rest))
            lines.push_back(*line);
        EXPECT_EQ(lines, c.lines) << c.text;
    }
    // A text that goes on later keeps its last line until its end is there.
    std::string_view rest = "a\r\nb\r";
    // Passed false, takeLine treats the text as unfinished: the trailing "b\r" has no LF yet, so
    // it stays in rest, CR included.
    EXPECT_EQ(host::takeLine(rest, false), "a");
    EXPECT_EQ(host::takeLine(rest, false), std::nullopt);
    EXPECT_EQ(rest, "b\r");
}

TEST(TextTrims, BlanksWithTabsAndSpacesAlone)
{
    // trimBlanks strips spaces and tabs from both ends; trimSpaces strips spaces alone and stops
    // at the first tab.
    EXPECT_EQ(host::trimBlanks(" \t a\tb \t "), "a\tb");
    EXPECT_EQ(host::trimSpaces(" \t a\tb \t "), "\t a\tb \t");
    EXPECT_EQ(host::trimSpaces("   "), "");
    EXPECT_EQ(host::trimSpaces(""), "");
}

} // namespace
