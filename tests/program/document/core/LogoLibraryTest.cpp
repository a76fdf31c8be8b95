// The logo library's names, tree grouping, decode-once cache and file
// changes, on folders of the test's own.
#include "document/core/LogoLibrary.h"

#include "TempFolder.h"

#include "host/AtomicFile.h"
#include "host/Bmp.h"
#include "FileBytes.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

using testing_support::foundFileBytes;

using namespace document;


// Writes the bytes as given, with no bitmap encoding, so tests can put truncated or non-bitmap
// files into the library.
void writeBytes(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

// Node texts of a tree, groups as "Group[child,child]".
std::string shape(const std::vector<LogoNode>& nodes)
{
    std::string out;
    // Top-level texts are separated by blanks, and only one level of children is shown.
    for (const LogoNode& n : nodes) {
        if (!out.empty())
            out += " ";
        out += n.text;
        if (n.group) {
            out += "[";
            for (std::size_t i = 0; i < n.children.size(); ++i)
                out += (i ? "," : "") + n.children[i].text;
            out += "]";
        }
    }
    return out;
}

// Names with blanks and dots pass. Refused: the empty name, "..", either path separator, a drive
// colon, and control characters such as tab, NUL and DEL. logoFilePath gives an empty path for a
// refused name instead of joining it to the folder.
TEST(LogoNames, OnlyPlainNamesAreLogoNames)
{
    for (const char* good : {"Star 1", "Dapplex Rail", "a", "x.y"})
        EXPECT_TRUE(isSafeLogoName(good)) << good;
    for (const std::string& bad : {std::string(), std::string("../evil"), std::string(".."), std::string("a/b"),
                                  std::string("a\\b"), std::string("c:x"), std::string("tab\there"), std::string("nul\0x", 5),
                                  std::string("del\x7f")})
        EXPECT_FALSE(isSafeLogoName(bad)) << bad;
    EXPECT_EQ(logoFilePath("/tmp/logos", "../secret"), "");
}

TEST(LogoTree, VariantsAreGroupedAndKeysStayUnique)
{
    struct Case {
        std::vector<std::string> files;
        std::string tree;
    };
    // "Star 2" and "Star 1" share the stem "Star" followed by a blank and a variant, so they sit
    // under a "Star" group in sorted order even though listed the other way. Names with no variant
    // stay plain nodes.
    const Case cases[] = {
        {{"Arrow.bmp", "Flag.b.bmp", "Star 2.bmp", "Star 1.bmp"}, "Arrow Flag Star[Star 1,Star 2]"},
        // No blank: the group node alone stands for the logo.
        {{"Logo9.bmp"}, "Logo9[]"},
        // A capital A is no variant; a to d are, e is not.
        {{"Plan A.bmp", "Plan d.bmp", "Plan e.bmp"}, "Plan A Plan[Plan d] Plan e"},
        // A logo named like a group made before is not listed again.
        {{"Wing 1.bmp", "Wing.bmp"}, "Wing[Wing 1]"},
        {{}, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(shape(buildLogoTree(c.files)), c.tree);
}

// Each test gets a fresh logos folder, a second folder outside it and its own cache. TearDown
// disarms the write fault, so a test that stops midway cannot leave the fault armed for the next.
class LogoFiles : public ::testing::Test {
protected:
    std::string logos() const { return folder.path() + "logos/"; }
    void SetUp() override { std::filesystem::create_directories(logos()); }
    void TearDown() override { host::atomicWriteFault().disarm(); }
    testing_support::TempFolder folder, outside;
    LogoCache cache;
};

TEST_F(LogoFiles, EachLogoIsDecodedOncePerPath)
{
    ASSERT_TRUE(host::writeBmp24(logos() + "Star 1.bmp", host::Image(4, 3, 0x00FF00)));
    // The name is asked for in lower case, yet the file written is "Star 1.bmp". decodes() counts
    // real decodes: three gets of one path decode once.
    const std::string path = logoFilePath(logos(), "star 1");
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(cache.get(path).image);
    EXPECT_EQ(cache.decodes(), 1);
    EXPECT_EQ(cache.get(path).image->width, 4);
}

TEST_F(LogoFiles, BrokenBitmapsAreRefusedWithAReason)
{
    const std::string good = host::encodeBmp24(host::Image(8, 8, 0x123456));
    std::string zero = good, huge = good;
    // Bytes 18 to 21 of a BMP file hold the little-endian width. A zero width, an oversized one, a
    // truncated file and plain text are each refused with no image and a non-empty error.
    zero.replace(18, 4, std::string("\0\0\0\0", 4));
    huge.replace(18, 4, std::string("\x21\x4e\0\0", 4)); // 20001 wide
    const std::pair<std::string, std::string> files[] = {
        {"truncated", good.substr(0, good.size() - 20)}, {"zero", zero}, {"huge", huge}, {"text", "not a bitmap"}};
    for (const auto& [name, bytes] : files) {
        writeBytes(logos() + name + ".bmp", bytes);
        const DecodedLogo& decoded = cache.get(logoFilePath(logos(), name));
        EXPECT_FALSE(decoded.image) << name;
        EXPECT_FALSE(decoded.error.empty()) << name;
    }
}

TEST_F(LogoFiles, AddingTheLibrarysOwnFileLeavesItWhole)
{
    // Adding the very file already in the library returns its logo name, sets no error, and leaves
    // its bytes as they were.
    const std::string own = logos() + "Star 1.bmp";
    ASSERT_TRUE(host::writeBmp24(own, host::Image(5, 5, 0x0000FF)));
    const std::string before = foundFileBytes(own);
    std::string error;
    EXPECT_EQ(addLogoFile(own, logos(), cache, error), "Star 1");
    EXPECT_EQ(error, "");
    EXPECT_EQ(foundFileBytes(own), before);
}

TEST_F(LogoFiles, AReplacingCopyThatFailsLeavesTheOldLogo)
{
    const std::string old = logos() + "Flag.bmp";
    ASSERT_TRUE(host::writeBmp24(old, host::Image(5, 5, 0x0000FF)));
    const std::string before = foundFileBytes(old);
    ASSERT_TRUE(host::writeBmp24(outside.path() + "Flag.bmp", host::Image(40, 40, 0x00FF00)));
    // The armed fault fails the atomic write once 100 bytes are written, and the 40 x 40
    // replacement is larger, so the copy fails partway and the old Flag.bmp keeps its bytes.
    // Disarmed, the same add succeeds and the library copy matches the source.
    host::atomicWriteFault().arm([](std::size_t written) { return written >= 100; });
    std::string error;
    EXPECT_FALSE(addLogoFile(outside.path() + "Flag.bmp", logos(), cache, error));
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(foundFileBytes(old), before);
    host::atomicWriteFault().disarm();
    EXPECT_EQ(addLogoFile(outside.path() + "Flag.bmp", logos(), cache, error), "Flag");
    EXPECT_EQ(foundFileBytes(old), foundFileBytes(outside.path() + "Flag.bmp"));
    // The folder holds the logo alone, no temporary left behind.
    EXPECT_EQ(listLogoFiles(logos()), std::vector<std::string>{"Flag.bmp"});
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(logos()), {}), 1);
}

TEST_F(LogoFiles, RefusedSourcesWriteNothing)
{
    // Three sources are refused: a name holding a control character, a file too short to be a
    // bitmap, and a path that does not exist. Each returns false with an error, and the library
    // folder stays empty.
    const std::string badName = outside.path() + "lo\x01go.bmp";
    ASSERT_TRUE(host::writeBmp24(badName, host::Image(5, 5, 0)));
    writeBytes(outside.path() + "Broken.bmp", "BM too short");
    for (const std::string& source : {badName, outside.path() + "Broken.bmp", outside.path() + "Missing.bmp"}) {
        std::string error;
        EXPECT_FALSE(addLogoFile(source, logos(), cache, error)) << source;
        EXPECT_FALSE(error.empty()) << source;
    }
    EXPECT_TRUE(std::filesystem::is_empty(logos()));
}

TEST_F(LogoFiles, DeletingStaysInsideTheFolder)
{
    const std::string victim = outside.path() + "victim.bmp";
    ASSERT_TRUE(host::writeBmp24(victim, host::Image(2, 2, 0)));
    ASSERT_TRUE(host::writeBmp24(logos() + "Arrow.bmp", host::Image(2, 2, 0)));
    // The name climbs out of the logos folder towards the file in the outside folder. Both it and
    // the empty name are refused, and that file survives. The plain name "arrow", in lower case,
    // removes Arrow.bmp.
    const std::string hostile = "../../" + std::filesystem::path(outside.path()).parent_path().filename().string() + "/victim";
    EXPECT_FALSE(deleteLogoFile(logos(), hostile, cache));
    EXPECT_FALSE(deleteLogoFile(logos(), "", cache));
    EXPECT_TRUE(std::filesystem::exists(victim));
    EXPECT_TRUE(deleteLogoFile(logos(), "arrow", cache));
    EXPECT_FALSE(std::filesystem::exists(logos() + "Arrow.bmp"));
}

} // namespace
