// The tag container handle: typed getters through the converters, setters
// that move a tag to the end, shared children, and tag files by extension.
#include "library/content/TagText.h"
#include "TempFolder.h"

#include "content/tagfiles/PathMatch.h"
#include "content/tags/FlatDynamicArray.h"
#include "FileBytes.h"
#include "PathOfLength.h"

#include "host/Paths.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <vector>

using namespace dapplex;

namespace {

using tagtest::namesOf;
using tagtest::str;

using testing_support::fileBytes;

using testing_support::writeFile;

TEST(TDBContainer, SettingATagMovesItToTheEnd)
{
    TDBContainer c;
    c.SetInt("width", 1);
    c.SetInt("height", 2);
    // A setter takes out the existing tag and appends a new one, so "width" moves behind "height".
    c.SetInt("width", 3);
    EXPECT_EQ(namesOf(c), "height width");
    // Lookups ignore case.
    EXPECT_EQ(c.GetInt("WIDTH", 0), 3);

    // Of two tags with one name, a setter replaces the first.
    TDBContainer d = tagtest::readTags("a 1\nb 2\n");
    // The second "a" is added directly after "b", with bytes of its own.
    d.GetRoot()->Add("a", d.GetRoot()->Create(kMKBInt, MKBRawDataCore::CreateCopy("\x09\0\0\0", 4)));
    // SetInt removes the first "a" and appends the new value, so the directly added tag now stands
    // first.
    d.SetInt("a", 7);
    EXPECT_EQ(namesOf(d), "b a a");
    // GetInt reads the first "a" in order, which is now the one added directly, not the value just
    // set.
    EXPECT_EQ(d.GetInt("a", 0), 9);
}

TEST(TDBContainer, GettersConvertOrAnswerTheDefault)
{
    TDBContainer c = tagtest::readTags("text 12\nf 2.5\nlist 1,2,3\nabc \"abc\"\nnone\nblock {\n}\n");
    c.SetString("text", "12");
    EXPECT_EQ(c.GetInt("text", -1), 12);
    // The float 2.5 reads as the int 2 through the converters.
    EXPECT_EQ(c.GetInt("f", -1), 2);
    // A list of three values does not convert to a single number, so the default comes back.
    EXPECT_EQ(c.GetInt("list", -1), -1);
    EXPECT_EQ(c.GetFloat("list", -1.0f), -1.0f);
    EXPECT_EQ(c.GetInt("missing", -1), -1);
    EXPECT_EQ(str(c.GetString("f")), "2.5");
    EXPECT_EQ(str(c.GetString("list")), "1,2,3");
    // A tag with no value answers the very same empty string node as an empty PString.
    EXPECT_EQ(c.GetString("none").GetNode(), Qor::PString("").GetNode());
    EXPECT_EQ(str(c.GetString("missing")), "");
    // Text that is not a KUID converts to the null-KUID value instead of the default; a container
    // or a tag without a value gives the default.
    EXPECT_EQ(c.GetKUID("abc", KUID(1, 1)), KUID::FromFields(-1, -1, 127));
    EXPECT_EQ(c.GetKUID("block", KUID(1, 1)), KUID(1, 1));
    EXPECT_EQ(c.GetKUID("none", KUID(1, 1)), KUID(1, 1));

    c.SetEmpty("flag");
    // A tag set empty is not counted by Has, while a container is, even one with no children.
    EXPECT_FALSE(c.Has("flag"));
    EXPECT_TRUE(c.Has("block"));
    EXPECT_FALSE(c.GetData("flag"));
    EXPECT_TRUE(c.GetData("abc"));

    TDBContainer empty;
    EXPECT_EQ(empty.GetInt("x", 4), 4);
    EXPECT_EQ(empty.Count(), 0u);
    // An index past the end gives the empty name.
    EXPECT_EQ(str(empty.GetName(0)), "");
}

TEST(TDBContainer, SettersStoreTheirTypes)
{
    TDBContainer c;
    FlatDynamicArray<float> values(16);
    values.Append(1.0f);
    values.Append(2.5f);
    c.SetFloatArray("pos", values);
    c.SetKUID("kuid", KUID(5, 6));
    c.SetString("blank", Qor::PString());
    c.SetData("raw", MKBRawDataCore::CreateCopy("ab", 2));
    // The float array is one tag, read back as text with commas.
    EXPECT_EQ(str(c.GetString("pos")), "1,2.5");
    EXPECT_EQ(c.GetKUID("kuid", kNullKUID), KUID(5, 6));
    EXPECT_EQ(c.GetChunk()->Find("blank")->GetDataType(), kMKBText);
    // A blank PString is still stored as a text tag, of zero bytes.
    EXPECT_EQ(c.GetChunk()->Find("blank")->GetDataSize(), 0u);
    EXPECT_EQ(c.GetChunk()->Find("raw")->GetDataType(), kMKBRaw);

    // Setting an empty array removes "pos" altogether.
    c.SetFloatArray("pos", FlatDynamicArray<float>(16));
    EXPECT_EQ(namesOf(c), "kuid blank raw");
}

// A tree that comes down gives back every reference it held to its names,
// however many names its blocks hold and however they share the batches in
// which the references go back.
TEST(TDBContainer, ATreeComingDownGivesBackEveryNameReference)
{
    std::string text;
    for (int b = 0; b < 3; ++b) {
        text += "block-" + std::to_string(b) + "\n{\n";
        for (int n = 0; n < 300; ++n)
            text += "name-" + std::to_string(n) + " " + std::to_string(n) + "\n";
        text += "}\n";
    }
    std::vector<Qor::PString> probes;
    for (int b = 0; b < 3; ++b)
        probes.emplace_back(("block-" + std::to_string(b)).c_str());
    for (int n = 0; n < 300; ++n)
        probes.emplace_back(("name-" + std::to_string(n)).c_str());
    std::vector<std::int32_t> before;
    for (const Qor::PString& probe : probes)
        before.push_back(probe.GetNode()->count.load());
    {
        const TDBContainer tags = tagtest::readTags(text);
        ASSERT_EQ(tags.Count(), 3u);
        // probes[3] is "name-0", which each of the three blocks names once, so its count rises by
        // exactly 3.
        EXPECT_EQ(probes[3].GetNode()->count.load(), before[3] + 3);
    }
    // Once the tree is gone, every probe's count is back where it started.
    for (std::size_t i = 0; i < probes.size(); ++i)
        EXPECT_EQ(probes[i].GetNode()->count.load(), before[i]) << probes[i].Text();
}

TEST(TDBContainer, ChildContainersAreSharedNotCopied)
{
    TDBContainer parent, child;
    parent.SetContainer("a", child);
    parent.SetContainer("b", child);
    child.SetInt("x", 1);
    EXPECT_EQ(parent.GetContainer("a").GetInt("x", 0), 1);
    EXPECT_EQ(parent.GetContainer("B").GetInt("x", 0), 1);
    // Index 1 is "b", which holds the same child as "a".
    EXPECT_EQ(parent.GetContainerAt(1).GetInt("x", 0), 1);

    TDBContainer copy;
    // CopyFrom copies deeply, so later edits to child do not reach the copy.
    copy.CopyFrom(parent);
    child.SetInt("x", 2);
    EXPECT_EQ(copy.GetContainer("a").GetInt("x", 0), 1);
}

// One child under two names: setting either name replaces that entry, and
// the other name keeps the child.
TEST(TDBContainer, ASetterReplacesTheEntryOfItsNameNotAnotherHoldingTheSameChild)
{
    TDBContainer parent, child;
    parent.SetInt("first", 1);
    child.SetInt("x", 1);
    parent.SetContainer("a", child);
    parent.SetContainer("b", child);
    // Only the entry named "b" is replaced, though "a" holds the same child; "a" keeps it.
    parent.SetInt("b", 5);
    EXPECT_EQ(namesOf(parent), "first a b");
    EXPECT_EQ(parent.GetInt("b", 0), 5);
    EXPECT_EQ(parent.GetContainer("a").GetChunk(), child.GetChunk());
    // The written form shows "a" still holding the child's tags and "b" holding the int.
    EXPECT_EQ(tagtest::writeTags(parent),
              "\xEF\xBB\xBF\r\nfirst\t\t\t\t\t\t\t1\r\na {\r\n\tx\t\t\t\t\t\t1\r\n}\r\nb\t\t\t\t\t\t\t5\r\n");

    // After "b" takes the child back, removing "a" leaves the child under "b" alone.
    parent.SetContainer("b", child);
    parent.Remove("a");
    EXPECT_EQ(namesOf(parent), "first b");
    EXPECT_EQ(parent.GetContainer("b").GetInt("x", 0), 1);
}

TEST(TDBContainer, RefusesToMakeATreeItsOwnDescendant)
{
    TDBContainer top, middle;
    top.SetContainer("middle", middle);
    // Adding a container to itself, or an ancestor to its descendant, is refused and leaves
    // nothing behind.
    middle.SetContainer("self", middle);
    middle.SetContainer("top", top);
    EXPECT_EQ(middle.Count(), 0u);
    EXPECT_EQ(namesOf(top), "middle");
    // Writing and copying the tree still end.
    EXPECT_EQ(tagtest::writeTags(top), "\xEF\xBB\xBF\r\nmiddle {\r\n}\r\n");
}

TEST(TDBContainer, LoadChoosesTheReaderByExtension)
{
    testing_support::TempFolder folder;
    std::filesystem::create_directories(folder / "archive.d");
    for (const char* name : {"a.TXT", "b.cfg", "archive.d/plain", "c.chump"})
        writeFile(folder / name, "name 1\n");

    TDBContainer c;
    // The extension is matched ignoring case, so ".TXT" loads as text.
    EXPECT_TRUE(c.Load(nullptr, (folder / "a.TXT").c_str(), nullptr));
    EXPECT_EQ(c.GetInt("name", 0), 1);
    // A given extension replaces the file's own one, with or without the leading dot.
    EXPECT_TRUE(c.Load(nullptr, (folder / "b.cfg").c_str(), ".txt"));
    EXPECT_TRUE(c.Load(nullptr, (folder / "b.cfg").c_str(), "txt"));
    // With no extension given, ".cfg" has no reader and the load fails, as does a file with no
    // extension.
    EXPECT_FALSE(c.Load(nullptr, (folder / "b.cfg").c_str(), nullptr));
    EXPECT_FALSE(c.Load(nullptr, (folder / "archive.d/plain").c_str(), nullptr));
    EXPECT_FALSE(c.Load(nullptr, (folder / "missing.txt").c_str(), nullptr));
    EXPECT_EQ(c.GetInt("name", 0), 1); // a failed load leaves the handle as it was
    // The name given is "A.txt", yet the file on disk is "a.TXT".
    EXPECT_TRUE(c.Load(nullptr, (folder / "A.txt").c_str(), nullptr)); // any case on disk
}

TEST(TDBContainer, SaveReplacesTheFileThatExistsInAnotherCase)
{
    testing_support::TempFolder folder;
    writeFile(folder / "Config.txt", "old 1\n");
    TDBContainer c;
    c.SetInt("new", 2);
    // The save under "config.txt" is written into the existing "Config.txt" and keeps that
    // spelling.
    ASSERT_TRUE(c.Save(nullptr, (folder / "config.txt").c_str()));
    EXPECT_FALSE(std::filesystem::exists(folder / "config.txt"));
    EXPECT_EQ(fileBytes(folder / "Config.txt"), "\xEF\xBB\xBF\r\nnew\t\t\t\t\t\t\t2\r\n");

    EXPECT_TRUE(c.Save(nullptr, (folder / "other.Txt").c_str()));
    // An extension with no writer is refused before any file is made.
    EXPECT_FALSE(c.Save(nullptr, (folder / "other.dat").c_str()));
    EXPECT_FALSE(std::filesystem::exists(folder / "other.dat"));
    EXPECT_FALSE(c.Save(nullptr, (folder / "no-such-folder/x.txt").c_str()));
    // Only what was written stands in the folder: no temporary left behind.
    int files = 0;
    for (auto& e : std::filesystem::directory_iterator(folder.path()))
        files += e.is_regular_file();
    // Two files remain: "Config.txt" and "other.Txt".
    EXPECT_EQ(files, 2);
}

// The file layer opens no disk path of 260 bytes or more: Save makes no
// file there, in either form, that Load could not open again, and one just
// short of it, in either spelling of the separators, reads back.
TEST(TDBContainer, SaveWritesNoFileThatLoadCannotOpenAgain)
{
    testing_support::TempFolder folder;
    const struct {
        std::size_t length;
        bool backslashes;
        bool written;
    } cases[] = {{259, false, true}, {259, true, true}, {260, false, false}, {300, false, false}};
    for (const char* leaf : {"config.txt", "config.chump"}) {
        for (const auto& each : cases) {
            std::string path = testing_support::pathOfLength(folder.path(), each.length, leaf);
            ASSERT_EQ(path.size(), each.length);
            if (each.backslashes)
                for (std::size_t at = folder.path().size(); at < path.size(); ++at)
                    path[at] = path[at] == '/' ? '\\' : path[at];
            SCOPED_TRACE(std::string(leaf) + " of " + std::to_string(each.length));
            TDBContainer c;
            c.SetInt("n", 4);
            EXPECT_EQ(c.Save(nullptr, path.c_str()), each.written);
            // Existence is checked with the separators normalized, since the path may hold
            // backslashes.
            EXPECT_EQ(std::filesystem::exists(host::normalizeSeparators(path)), each.written);
            TDBContainer back;
            EXPECT_EQ(back.Load(nullptr, path.c_str(), nullptr), each.written);
            // A load that fails leaves the new handle empty, so the default 0 comes back.
            EXPECT_EQ(back.GetInt("n", 0), each.written ? 4 : 0);
            std::filesystem::remove(host::normalizeSeparators(path));
        }
    }
}

TEST(TDBContainer, AColonThatNamesNoSubstitutionStaysPartOfTheDiskPath)
{
    testing_support::TempFolder folder;
    std::filesystem::create_directories(folder / "my:dir");
    // The folder name holds a colon, which must reach the disk unchanged.
    const std::string path = folder / "my:dir/config.txt";
    TDBContainer c;
    c.SetInt("n", 4);
    ASSERT_TRUE(c.Save(nullptr, path.c_str()));
    EXPECT_TRUE(std::filesystem::exists(path));
    TDBContainer back;
    ASSERT_TRUE(back.Load(nullptr, path.c_str(), nullptr));
    EXPECT_EQ(back.GetInt("n", 0), 4);
}

TEST(PathMatch, SuffixesAndPatterns)
{
    // The suffix test ignores case; a text shorter than the suffix never matches.
    EXPECT_TRUE(PathEndsWith("a/Config.TXT", ".txt"));
    EXPECT_FALSE(PathEndsWith("xt", ".txt"));
    // With the third argument true the pattern needs to match only the start of the text; with
    // false it must match all of it.
    EXPECT_TRUE(WildcardMatch("<Kuid:1:2>", "<KUID:", true));
    EXPECT_FALSE(WildcardMatch("<Kuid:1:2>", "<KUID:", false));
    // Case is ignored, and '?' stands for any one character.
    EXPECT_TRUE(WildcardMatch("abc", "A?C", false));
    // Even matching only the start, a pattern longer than the text fails.
    EXPECT_FALSE(WildcardMatch("ab", "abc", true));
    EXPECT_TRUE(WildcardMatch("", "", false));
    // An empty pattern matches a non-empty text only when a match at the start is enough.
    EXPECT_FALSE(WildcardMatch("x", "", false));
    EXPECT_TRUE(WildcardMatch("x", "", true));
}

} // namespace
