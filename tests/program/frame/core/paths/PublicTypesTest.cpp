// The shared path and text functions: their edge cases by table, and the
// folder functions against a temporary folder.
#include "frame/core/paths/mdlPublicTypes.h"

#include "TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

struct PathCase {
    const char* input;
    const char* fileName;
    const char* parent;
};

TEST(PublicTypes, PathPieces)
{
    // A path ending in "/" has no file name and is its own parent, and "/a//" gives "/a/". A name
    // with no "/" in it gives empty text for both.
    const PathCase cases[] = {
        {"/a/b.bmp", "b.bmp", "/a/"},
        {"/a/", "", "/a/"},
        {"b.bmp", "", ""},
        {"/a/b/", "", "/a/b/"},
        {"/", "", "/"},
        {"/a//", "", "/a/"},
        {"", "", ""},
    };
    for (const PathCase& c : cases) {
        SCOPED_TRACE(c.input);
        EXPECT_EQ(frame::GetFileName(c.input), c.fileName);
        EXPECT_EQ(frame::GetParentFolder(c.input), c.parent);
    }
}

TEST(PublicTypes, SplitTokenCutsAtTheFirstSeparator)
{
    struct Case { const char* text; const char* separator; const char* token; const char* rest; };
    const Case cases[] = {
        {"x.y.z", ".", "x", "y.z"},
        {"xyz", ".", "xyz", ""},
        {".y", ".", "", "y"},
        {"a::b::c", "::", "a", "b::c"},
        {"abc", "", "abc", ""}, // an empty separator never loops a caller forever
    };
    for (const Case& c : cases) {
        std::string text = c.text;
        // SplitToken returns the text before the first separator and leaves the rest, without the
        // separator, in its argument. When no separator is found, the whole text is returned and
        // the argument is emptied.
        EXPECT_EQ(frame::SplitToken(text, c.separator), c.token) << c.text;
        EXPECT_EQ(text, c.rest) << c.text;
    }
}

TEST(PublicTypes, TrimAtNullAndTextAfterPrefix)
{
    // The string is built with an explicit length so that it really holds the NUL; TrimAtNull cuts
    // at that NUL in place and also returns the result.
    std::string text("abc\0def", 7);
    EXPECT_EQ(frame::TrimAtNull(text), "abc");
    EXPECT_EQ(text, "abc");
    std::string plain = "abc";
    EXPECT_EQ(frame::TrimAtNull(plain), "abc");

    EXPECT_EQ(frame::TextAfterPrefix("/base/", "/base/x/y.txt"), "x/y.txt");
    // A prefix longer than the text gives empty text instead of failing.
    EXPECT_EQ(frame::TextAfterPrefix("/longer/than/it/", "/short"), "");
    EXPECT_FALSE(frame::IsInDevelopmentEnvironment());
}

TEST(PublicTypes, MakeFolderPathCreatesEachLevelAndReusesCaseVariants)
{
    testing_support::TempFolder temp;
    frame::MakeFolderPath(temp / "a/b");
    EXPECT_TRUE(std::filesystem::is_directory(temp / "a/b"));

    std::filesystem::create_directories(temp / "world/custom");
    // Each level that already exists in another case is reused, so the new folder lands under
    // world/custom and no World folder is made.
    frame::MakeFolderTree(temp / "World/Custom/Trains/");
    EXPECT_TRUE(std::filesystem::is_directory(temp / "world/custom/Trains"));
    EXPECT_FALSE(std::filesystem::exists(temp / "World"));

    // A file in the way is not an error the caller hears of.
    std::ofstream(temp / "file") << "x";
    // A file blocks the path: the call neither throws nor creates anything.
    frame::MakeFolderPath(temp / "file/sub/");
    EXPECT_FALSE(std::filesystem::exists(temp / "file/sub"));
}

} // namespace
