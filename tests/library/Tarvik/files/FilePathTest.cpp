// Path editing and the wildcard match, as tables of text in and text out.
#include "Qor/Tarvik/files/File.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

using Path = Qor::File::Path;

namespace {

// One row of the table: the starting text, the edit to apply, and the text expected afterwards.
struct Edit {
    const char* before;
    std::function<void(Path&)> edit;
    const char* after;
};

TEST(FilePath, EditsGiveTheTextsOfTheFileLayer)
{
    // AddPath joins with '/' unless a separator already ends the text, drops separators leading
    // the added part, and takes only the given count of characters. "//abc" with 3 leaves "a".
    // DelName(true) also drops the separator, and SetExt and IsExt look only at the last
    // component. RootDir keeps the drive or root prefix plus the name. ToLower changes ASCII
    // letters only.
    const Edit edits[] = {
        {"dir", [](Path& p) { p.AddPath("x"); }, "dir/x"},
        {"dir\\", [](Path& p) { p.AddPath("x"); }, "dir\\x"},
        {"", [](Path& p) { p.AddPath("x"); }, "x"},
        {"dir", [](Path& p) { p.AddPath("\\x"); }, "dir/x"},
        {"dir", [](Path& p) { p.AddPath(""); }, "dir/"},
        {"dir", [](Path& p) { p.AddPath("//abc", 3); }, "dir/a"},
        {"", [](Path& p) { p.AddSlash(); }, "/"},
        {"C:", [](Path& p) { p.AddSlash(); }, "C:"},
        {"a\\", [](Path& p) { p.DelSlash(); }, "a"},
        {"a\\b\\c", [](Path& p) { p.DelName(true); }, "a\\b"},
        {"a\\b\\c", [](Path& p) { p.DelName(false); }, "a\\b\\"},
        {"C:x", [](Path& p) { p.DelName(true); }, "C:"},
        {"x", [](Path& p) { p.DelName(true); }, ""},
        {"a/b:c/d.txt", [](Path& p) { p.DelPath(); }, "d.txt"},
        {"dir\\name.ext", [](Path& p) { p.DelFileName(); }, "dir\\.ext"},
        {"dir\\name", [](Path& p) { p.DelFileName(); }, "dir\\"},
        {"data:x/y", [](Path& p) { p.DelDrive(); }, "x/y"},
        {"abcdef", [](Path& p) { p.Del(1, 2); }, "adef"},
        {"abcdef", [](Path& p) { p.Del(3, 99); }, "abc"},
        {"a\\b.cfg", [](Path& p) { p.SetExt("txt"); }, "a\\b.txt"},
        {"a.b\\c", [](Path& p) { p.SetExt(".txt"); }, "a.b\\c.txt"},
        {"a.txt", [](Path& p) { p.SetExt(nullptr); }, "a"},
        {"a\\b\\c.txt", [](Path& p) { p.PrevDir(); }, "a\\c.txt"},
        {"c.txt", [](Path& p) { p.PrevDir(); }, "c.txt"},
        {"C:\\a\\b\\c.txt", [](Path& p) { p.RootDir(); }, "C:c.txt"},
        {"\\a\\b\\c.txt", [](Path& p) { p.RootDir(); }, "\\c.txt"},
        {"a\\b\\c.txt", [](Path& p) { p.RootDir(); }, "c.txt"},
        {"/home/u/x", [](Path& p) { p.RootDir(); p.DelName(false); }, "/"},
        {"MiXeD\\Ä", [](Path& p) { p.ToLower(); }, "mixed\\Ä"},
    };
    // The edited Path is compared as C text, so it converts to const char*.
    for (const Edit& e : edits) {
        Path p(e.before);
        e.edit(p);
        EXPECT_STREQ(p, e.after) << "from " << e.before;
    }
}

TEST(FilePath, MakeJoinsFolderAndName)
{
    // A bare folder "data" gets ":/" before the name, unlike "." which gets '/'. A folder text
    // ending in a file name has that name replaced, and an empty folder leaves the name alone.
    const char* cases[][3] = {
        {"C:\\data\\", "x.txt", "C:\\data\\x.txt"},
        {"data", "x.txt", "data:/x.txt"},
        {".", "x.txt", "./x.txt"},
        {"C:", "\\x.txt", "C:/x.txt"},
        {"/games/world/config.txt", "kuid.txt", "/games/world/kuid.txt"},
        {"", "x.txt", "x.txt"},
    };
    for (auto& c : cases) {
        Path p;
        ASSERT_TRUE(p.Make(c[0], c[1]));
        EXPECT_STREQ(p, c[2]) << c[0] << " + " << c[1];
    }
}

TEST(FilePath, ExtractFirstPathSkipsPrefixAndSeparators)
{
    // The "C:\\" prefix is skipped, the first component is returned, and the path keeps only what
    // follows it.
    Path p("C:\\a\\b");
    EXPECT_STREQ(p.ExtractFirstPath(), "a");
    EXPECT_STREQ(p, "b");
    EXPECT_STREQ(p.ExtractFirstPath(), "b");
    EXPECT_STREQ(p, "");
}

TEST(FilePath, QueriesOfTheText)
{
    // The extension is compared without regard to case and only in the last component. nullptr
    // asks for a name with no extension.
    EXPECT_TRUE(Path("x.txt").IsExt(".TXT"));
    EXPECT_FALSE(Path("a.txt\\b").IsExt("txt"));
    EXPECT_TRUE(Path("a.txt\\b").IsExt(nullptr));
    // GetPath drops a leading "name:" prefix and returns text that has none unchanged.
    EXPECT_STREQ(Path::GetPath("data:cars/x"), "cars/x");
    EXPECT_STREQ(Path::GetPath("cars/x"), "cars/x");
    EXPECT_STREQ(Path::GetFileName("a\\b/c.txt"), "c.txt");
    EXPECT_EQ(Path("ab").Last(), 'b');
    EXPECT_EQ(Path().Last(), 0);

    // IsEqual treats '\\' and '/' as the same and accepts the first path as a prefix of the
    // second, but it is case-sensitive. An empty first path equals anything, and nullptr equals
    // only nullptr.
    EXPECT_TRUE(Path::IsEqual("a\\b", "a/b/c"));
    EXPECT_FALSE(Path::IsEqual("A/b", "a/b"));
    EXPECT_TRUE(Path::IsEqual("", "anything"));
    EXPECT_TRUE(Path::IsEqual(nullptr, nullptr));
    EXPECT_FALSE(Path::IsEqual(nullptr, "a"));
    EXPECT_FALSE(Path::IsEqual("a", nullptr));
}

TEST(FilePath, AppendsThatWouldOverflowChangeNothing)
{
    // 259 characters is the longest text a Path holds, and appends that would pass that length
    // leave the text unchanged.
    const std::string long259(259, 'a');
    Path full(long259.c_str());
    ASSERT_EQ(full.Length(), 259u);
    EXPECT_FALSE(full.Add("b"));
    EXPECT_FALSE(full.AddPath("b"));
    EXPECT_FALSE(full.AddSlash());
    EXPECT_FALSE(full.SetExt("txt"));
    EXPECT_STREQ(full, long259.c_str());

    Path nearly(std::string(255, 'a').c_str());
    // 251 + 1 + 8 = 260 characters is one too many, so Make fails and the previous 255 characters
    // stay.
    EXPECT_FALSE(nearly.Make(std::string(251, 'd').append("/").c_str(), "name.txt"));
    EXPECT_EQ(nearly.Length(), 255u);

    const std::string long260(260, 'a');
    Path tooLong(long260.c_str());
    // Text of 260 characters is not taken at all: the Path stays empty and Set reports false.
    EXPECT_STREQ(tooLong, "");
    EXPECT_FALSE(tooLong.Set(long260.c_str()));
}

struct Match {
    const char* name;
    const char* pattern;
    bool matches;
};

TEST(FilePath, WildcardMatch)
{
    const Match cases[] = {
        {"Data\\Cars\\a.TXT", "data/cars/*.txt", true},
        {"Data\\Cars\\a.TXT", "data/*.txt", false},
        {"b.cdp", "*.txt;*.cdp", true},
        {"b.cdp", "*.txt;*.bmp", false},
        {"abc", "a?c", true},
        {"a/c", "a?c", false},
        {"a.bin", "a.*", true},
        {"a", "a*.", true},
        {"ab", "a*.", true},
        {"aXbXc", "*b*c", true},
        {"config.txt", "CONFIG.TXT", true},
        {"config.txt", "config", false},
        {"kuid 1 2", "*", true},
        {"x/y/z.bmp", "x/*/z.bmp", true},
        {"x/y/z.bmp", "*/z.bmp", false},
        {"mississippi", "*sip*", true},
        {"mississippi", "*sipx*", false},
    };
    for (const Match& m : cases)
        EXPECT_EQ(Path::IsMatch(m.name, m.pattern), m.matches) << m.name << " against " << m.pattern;
}

TEST(FilePath, MatchReportsWhereTheLastComponentStoppedShort)
{
    const char* name = "sub\\deep\\x.txt";
    // Starting at `name` shows that IsMatch overwrites the pointer whether it matches or not.
    const char* matched = name; // must be reset
    EXPECT_FALSE(Path::IsMatch(name, "sub/*", &matched));
    // Offset 8 is the '\\' after "deep": the name goes on past the component the pattern's last
    // part ended in.
    EXPECT_EQ(matched, name + 8);

    EXPECT_TRUE(Path::IsMatch("sub\\x.txt", "sub/*.txt", &matched));
    EXPECT_EQ(matched, nullptr);

    const char* folder = "sub\\x";
    EXPECT_FALSE(Path::IsMatch(folder, "sub/", &matched));
    // Offset 3 is the separator after "sub", where the pattern ran out with the name's last
    // component still unmatched.
    EXPECT_EQ(matched, folder + 3);
}

} // namespace
