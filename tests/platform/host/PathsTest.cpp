// The case-insensitive resolver, creation through existing case variants,
// and the spelling helpers.
#include "host/Paths.h"

#include "TempFolder.h"

#include <cctype>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;

void makeFile(const std::string& path, const std::string& bytes = "x")
{
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

TEST(ResolvePath, MixedCaseTreeResolvesFirstMatchInByteOrder)
{
    testing_support::TempFolder root;
    makeFile(root / "World/Config.TXT");
    makeFile(root / "world/settings/KUID.txt");
    makeFile(root / "Data"); // a file beside a folder of the same folded name
    makeFile(root / "data/Inside.bin");

    struct Case {
        const char* asked;
        const char* found; // nullptr: no match
    } cases[] = {
        {"World/Config.TXT", "World/Config.TXT"},         // exact
        {"WORLD/config.txt", "World/Config.TXT"},         // "World" sorts before "world"
        {"world/Settings/kuid.TXT", "world/settings/KUID.txt"}, // an exact component is kept
        {"world\\SETTINGS\\Kuid.txt", "world/settings/KUID.txt"},
        {"wORLD/settings/KUID.txt", nullptr},             // World/ wins and has no settings/
        {"WORLD/", "World/"},                              // trailing "/" kept
        {"world/settings/kuid.txt/", nullptr},             // a file is no folder
        {"DATA/inside.bin", "data/Inside.bin"},            // the folder, not the file Data
        {"DATA", "Data"},
        {"World/Missing.txt", nullptr},
    };
    for (const Case& c : cases) {
        std::optional<std::string> got = host::resolvePath(root / c.asked);
        if (c.found) {
            ASSERT_TRUE(got.has_value()) << c.asked;
            EXPECT_EQ(*got, root / c.found) << c.asked;
        } else {
            EXPECT_FALSE(got.has_value()) << c.asked << " gave " << got.value_or("");
        }
    }
    EXPECT_FALSE(host::resolvePath("").has_value());
}

TEST(ResolvePath, CreationReusesExistingCaseVariants)
{
    testing_support::TempFolder root;
    fs::create_directories(root / "world/custom");

    bool made = false;
    ASSERT_TRUE(host::createFolders(root / "World/Custom/Trains/", &made));
    EXPECT_TRUE(made);
    EXPECT_TRUE(fs::is_directory(root / "world/custom/Trains"));
    EXPECT_FALSE(fs::exists(root / "World"));
    EXPECT_FALSE(fs::exists(root / "world/Custom"));
    EXPECT_TRUE(host::createFolders(root / "WORLD\\CUSTOM\\TRAINS", &made)); // already there: nothing new
    EXPECT_FALSE(made);
    EXPECT_EQ(std::distance(fs::directory_iterator(root / "world/custom"), fs::directory_iterator()), 1);

    makeFile(root / "world/custom/Trains/Config.TXT");
    EXPECT_EQ(host::resolveForCreate(root / "WORLD/custom/trains/config.txt"), root / "world/custom/Trains/Config.TXT");
    EXPECT_EQ(host::resolveForCreate(root / "World/New/Deeper/file.txt"), root / "world/New/Deeper/file.txt");
    EXPECT_EQ(host::resolveForCreate(root / "World/New/"), root / "world/New/");
}

// A name of few letters is matched by looking up its case variants, a longer
// one by listing its folder: both must answer alike, the first entry in byte
// order winning, a link to a folder counting as a folder and a dangling link
// as an entry.
TEST(ResolvePath, ShortAndLongNamesMatchAlike)
{
    testing_support::TempFolder root;
    makeFile(root / "target/inside.txt");
    for (const std::string lower : {"ab1", "abcdef1"}) {
        SCOPED_TRACE(lower);
        std::string allUpper = lower, firstUpper = lower, lastUpper = lower;
        for (char& c : allUpper)
            c = char(std::toupper(static_cast<unsigned char>(c)));
        firstUpper[0] = allUpper[0];
        lastUpper[lower.size() - 2] = allUpper[lower.size() - 2];
        // In byte order: allUpper < firstUpper < lastUpper < lower.
        makeFile(root / allUpper);
        fs::create_symlink(root / "missing", root / firstUpper);
        fs::create_directory_symlink(root / "target", root / lastUpper);

        EXPECT_EQ(host::resolvePath(root / lower).value_or(""), root / allUpper);
        EXPECT_EQ(host::resolvePath(root / lower + "/").value_or(""), root / lastUpper + "/");
        EXPECT_EQ(host::resolvePath(root / lower + "/INSIDE.txt").value_or(""), root / lastUpper + "/inside.txt");
        EXPECT_EQ(host::resolveForCreate(root / lower + "/New/"), root / lastUpper + "/New/");
        fs::remove(root / allUpper);
        EXPECT_EQ(host::resolvePath(root / lower).value_or(""), root / firstUpper);
        fs::remove(root / lastUpper);
        EXPECT_FALSE(host::resolvePath(root / lower + "/").has_value());
    }
}

// The system reads a path only up to a NUL byte, so such a path would name
// another file than the one given.
TEST(ResolvePath, APathHoldingANulNamesNothing)
{
    testing_support::TempFolder root;
    makeFile(root / "World/Config.txt");
    using namespace std::string_literals;
    const std::string cut = root / "World/Config.txt"s + "\0/../../elsewhere"s;
    EXPECT_FALSE(host::resolvePath(cut).has_value());
    EXPECT_FALSE(host::resolvePath(root / "World"s + "\0"s).has_value());
    EXPECT_EQ("", host::resolveForCreate(cut));
    EXPECT_FALSE(host::createFolders(root / "World/New"s + "\0x/"s));
    EXPECT_FALSE(fs::exists(root / "World/New"));
}

// Nothing stands at a path only when no entry of any kind answers it in
// any case: a link that leads nowhere still stands there.
TEST(ResolvePath, NothingAtOnlyWhereNoEntryAnswers)
{
    testing_support::TempFolder root;
    makeFile(root / "World/Config.txt");
    fs::create_symlink(root / "missing.txt", root / "World/broken.txt");
    fs::create_symlink("loop.txt", root / "World/loop.txt");
    const struct {
        const char* name;
        bool nothing;
    } cases[] = {
        {"World/Config.txt", false},
        {"world/CONFIG.TXT", false},
        {"WORLD/", false},
        {"World/broken.txt", false},
        {"World/Broken.TXT", false},
        {"World/loop.txt", false},
        {"World/loop.txt/inside.txt", false}, // cannot tell: a loop on the way
        {"World/New.txt", true},
        {"Other/New.txt", true},
        {"World/Config.txt/inside.txt", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.nothing, host::nothingAt(root / c.name));
    }
}

// One file has one identity under every spelling of its path and through
// a link; another file, and a folder, have their own.
TEST(ResolvePath, IdentityTellsFilesApartHoweverNamed)
{
    testing_support::TempFolder root;
    makeFile(root / "World/Config.txt");
    makeFile(root / "World/Other.txt");
    fs::create_symlink(root / "World/Config.txt", root / "link.txt");
    const auto config = host::identityOf(root / "World/Config.txt");
    ASSERT_TRUE(config.has_value());
    for (const char* same : {"world/CONFIG.TXT", "World\\Config.txt", "link.txt"})
        EXPECT_EQ(host::identityOf(root / same), config) << same;
    for (const char* other : {"World/Other.txt", "World", "World/"})
        EXPECT_NE(host::identityOf(root / other), config) << other;
    EXPECT_FALSE(host::identityOf(root / "World/Missing.txt").has_value());
}

TEST(PathSpelling, SplitsAndJoins)
{
    EXPECT_EQ(host::normalizeSeparators("World\\Custom\\Trains\\"), "World/Custom/Trains/");

    struct Case {
        const char* path;
        const char* name;
        const char* parent;
    } cases[] = {
        {"a/b/c.txt", "c.txt", "a/b/"},
        {"a/b/", "b", "a/"},
        {"c", "c", ""},
        {"/c", "c", "/"},
        {"", "", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(host::fileNameOf(c.path), c.name) << c.path;
        EXPECT_EQ(host::parentFolderOf(c.path), c.parent) << c.path;
    }

    EXPECT_EQ(host::joinPath("a/", "b"), "a/b");
    EXPECT_EQ(host::joinPath("a", "b"), "a/b");
    EXPECT_EQ(host::joinPath("a//", "/b"), "a/b");
    EXPECT_EQ(host::joinPath("/", "b"), "/b");
    EXPECT_EQ(host::joinPath("", "b"), "b");

    // Adding to a path keeps the caller's spelling of the folder.
    EXPECT_EQ(host::addToPath("a", "b"), "a/b");
    EXPECT_EQ(host::addToPath("a/", "b"), "a/b");
    EXPECT_EQ(host::addToPath("C:\\x\\", "b"), "C:\\x\\b");
    EXPECT_EQ(host::addToPath("a//", "b"), "a//b");
    EXPECT_EQ(host::addToPath("", "b"), "b");

    EXPECT_TRUE(host::isHiddenName(".config"));
    EXPECT_FALSE(host::isHiddenName("config."));
    EXPECT_FALSE(host::isHiddenName(""));
}

TEST(PathSpelling, TrailingSlashes)
{
    struct Case {
        const char* path;
        const char* with;          // withTrailingSlash
        const char* withUnlessEmpty;
        const char* withoutAll;    // withoutTrailingSlashes
        const char* withoutLast;   // withoutLastSlash
        bool endsWithSeparator;
    } cases[] = {
        {"/a/b.bmp", "/a/b.bmp/", "/a/b.bmp/", "/a/b.bmp", "/a/b.bmp", false},
        {"/a/", "/a/", "/a/", "/a", "/a", true},
        {"b.bmp", "b.bmp/", "b.bmp/", "b.bmp", "b.bmp", false},
        {"/", "/", "/", "/", "", true},
        {"///", "///", "///", "/", "//", true},
        {"/a//", "/a//", "/a//", "/a", "/a/", true},
        {"a\\", "a\\/", "a\\/", "a\\", "a\\", true}, // "\" is left to normalizeSeparators
        {"", "/", "", "", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(host::withTrailingSlash(c.path), c.with);
        EXPECT_EQ(host::withTrailingSlashUnlessEmpty(c.path), c.withUnlessEmpty);
        EXPECT_EQ(host::withoutTrailingSlashes(c.path), c.withoutAll);
        EXPECT_EQ(host::withoutLastSlash(c.path), c.withoutLast);
        EXPECT_EQ(host::endsWithSeparator(c.path), c.endsWithSeparator);
    }
    EXPECT_EQ(host::asFolderPath("World\\Custom"), "World/Custom/");
    EXPECT_EQ(host::asFolderPath("World\\"), "World/");
    EXPECT_EQ(host::asFolderPath(""), "/");
}

TEST(PathSpelling, FileNameFaults)
{
    using F = host::FileNameFault;
    const std::pair<std::string, F> cases[] = {
        {"Blue Line.bmp", F::None},
        {".", F::None}, // the caller's to refuse where it joins the name as it stands
        {".hidden", F::None},
        {"", F::Empty},
        {"a/b", F::Separator},
        {"a\\b", F::Separator},
        {"c:name", F::Separator},
        {"../x", F::Separator}, // characters first, dots after
        {"tab\tname", F::ControlCharacter},
        {"del\x7f", F::ControlCharacter},
        {std::string("nul\0x", 5), F::ControlCharacter},
        {"..", F::ParentFolder},
        {"...", F::ParentFolder},
        {"a..b", F::DoubleDot},
        {"..a", F::DoubleDot},
        {"Caf\xC3\xA9", F::None},
    };
    for (const auto& [name, fault] : cases) {
        EXPECT_EQ(host::fileNameFault(name), fault) << name;
        EXPECT_EQ(host::isSafeFileName(name), fault == F::None) << name;
    }
}

} // namespace
