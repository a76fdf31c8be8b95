// The configuration tree's text form: a golden file holding every kind of
// line (values, arrays, quoting, nameless nodes, blocks with and without a
// value), the wrapping of long arrays, deep indents, an empty root, and the
// writes whose failure does or does not count.
#include "Qor/Mondrel/config/ConfigData.h"

#include "TempFolder.h"
#include "FileBytes.h"

#include <gtest/gtest.h>

#include <array>
#include <fstream>
#include <iterator>
#include <string>

using namespace Qor;
using testing_support::TempFolder;

namespace {

std::string Written(const ConfigData& root, bool* result = nullptr)
{
    TempFolder dir;
    const std::string path = dir / "tree.txt";
    File f;
    EXPECT_TRUE(f.Open(path.c_str(), File::WritePlain | File::CreateTruncate).Succeeded());
    const bool ok = root.Write(f);
    if (result)
        *result = ok;
    f.Close();
    return testing_support::fileBytes(path);
}

// Forty integers from 1000, long enough to wrap twice.
const std::int32_t* Thousands()
{
    static const auto items = [] {
        std::array<std::int32_t, 40> a{};
        for (int i = 0; i < 40; ++i)
            a[std::size_t(i)] = 1000 + i;
        return a;
    }();
    return items.data();
}

// What follows the first of the forty items: the others, each behind a
// comma, wrapped before the items 19 and 38 onto lines that begin with
// `indent`.
std::string ThousandsAfterTheFirst(const std::string& indent)
{
    std::string text;
    for (int i = 1; i < 40; ++i) {
        if (i == 19 || i == 38)
            text += "\r\n" + indent;
        text += "," + std::to_string(1000 + i);
    }
    return text;
}

} // namespace

TEST(ConfigDataText, WritesTheGoldenFile)
{
    ConfigData root(PString("not written"));
    root << 5;
    root(PString("speed")) << 5;
    const std::int32_t seven = 7;
    root(PString("x")).SetIntArray(&seven, 1);
    root(PString("e")).SetFloatArray(nullptr, 0);
    root(PString("t")) << PString("12ab");
    root(PString("n")) << PString("-3");
    root(PString("q")) << PString("");
    root(PString("d")) << PString("a\"b");
    root.New();
    root(PString("b"), PString("a b"))(PString("inner")) << 1;
    const std::int32_t ints[] = {1, 2};
    ConfigData& c = root(PString("c"));
    c.SetIntArray(ints, 2); // an array on a block is not written
    c(PString("z")) << 2.5f;
    const PString texts[] = {PString("a"), PString(), PString("c d")};
    root(PString("last")).SetPStringArray(texts, 3);
    ConfigData& k = root(PString("k"));
    k << 5;
    k(PString("y"));
    ConfigData& m = root(PString("m"));
    m << -5;
    m(PString("")) << 1.0f;
    m.New() << 0.05f;

    bool ok = false;
    const std::string text = Written(root, &ok);
    EXPECT_TRUE(ok);
    const std::string expected =
        testing_support::fileBytes(DAPPLEX_SOURCE_ROOT "/tests/library/Mondrel/config/fixtures/tree.txt");
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(text, expected);
}

TEST(ConfigDataText, WrapsLongArraysUnderTheirFirstItem)
{
    ConfigData root;
    root(PString("w")).SetIntArray(Thousands(), 40);
    EXPECT_EQ(Written(root), "w = 1000" + ThousandsAfterTheFirst("   ") + ";\r\n");

    // Deep under nine levels the indent is 18 blanks; a root without
    // children writes nothing.
    ConfigData deep;
    ConfigData* node = &deep;
    for (int i = 0; i < 9; ++i)
        node = &node->New(PString("l"));
    (*node)(PString("v")) << 1;
    const std::string deepText = Written(deep);
    EXPECT_NE(deepText.find("\r\n" + std::string(18, ' ') + "v = 1;\r\n"), std::string::npos);
    EXPECT_NE(deepText.find("\r\n" + std::string(16, ' ') + "}\r\n"), std::string::npos);
    bool ok = false;
    EXPECT_EQ(Written(ConfigData(), &ok), "");
    EXPECT_TRUE(ok);
}

TEST(ConfigDataText, ANamelessArrayBeginsWithItsFirstItem)
{
    const PString texts[] = {PString("a"), PString("b c")};
    ConfigData root;
    root.New().SetIntArray(Thousands(), 2);
    root.New().SetIntArray(Thousands(), 1);
    root.New().SetPStringArray(texts, 2);
    EXPECT_EQ(Written(root), "1000,1001;\r\n(1000);\r\na,\"b c\";\r\n");

    // Inside a block the first item stands at column 2, so continuation
    // lines begin with one blank and the comma.
    ConfigData nested;
    nested(PString("b")).New().SetIntArray(Thousands(), 40);
    EXPECT_EQ(Written(nested), "b\r\n{\r\n  1000" + ThousandsAfterTheFirst(" ") + ";\r\n}\r\n");
}

TEST(ConfigDataText, ClosesEveryBlockOfADeepTree)
{
    // The indents grow with the depth, so the text grows with its square:
    // a modest depth keeps the file small.
    constexpr int kDepth = 1500;
    ConfigData root;
    ConfigData* node = &root;
    for (int i = 0; i < kDepth; ++i)
        node = &node->New(PString("d"));
    (*node)(PString("leaf")) << 1;
    const std::string text = Written(root);
    std::size_t opened = 0, closed = 0;
    for (char ch : text) {
        opened += ch == '{';
        closed += ch == '}';
    }
    EXPECT_EQ(opened, std::size_t(kDepth));
    EXPECT_EQ(closed, std::size_t(kDepth));
    EXPECT_EQ(text.substr(text.size() - 3), "}\r\n");
}

TEST(ConfigDataText, AFailedIndentLeavesTheBlockWhole)
{
    ConfigData root;
    root(PString("a"))(PString("b"))(PString("v")) << 1;
    const std::string whole = "a\r\n{\r\n  b\r\n  {\r\n    v = 1;\r\n  }\r\n}\r\n";
    ASSERT_EQ(Written(root), whole);

    // The indents of a block's header and brace lines do not count: the
    // text goes on without them. The braces themselves count.
    const struct {
        const char* piece;
        std::size_t at;
        std::size_t length;
        bool result;
    } cases[] = {
        {"header indent", whole.find("  b"), 2, true},
        {"opening brace indent", whole.find("  {"), 2, true},
        {"closing brace indent", whole.find("  }"), 2, true},
        {"closing brace", whole.rfind('}'), 1, false},
    };
    for (const auto& c : cases) {
        bool failed = false;
        ConfigData::textWriteFault().arm([&](std::size_t position) {
            if (failed || position != c.at)
                return false;
            return failed = true;
        });
        bool ok = !c.result;
        const std::string text = Written(root, &ok);
        ConfigData::textWriteFault().disarm();
        EXPECT_TRUE(failed) << c.piece;
        EXPECT_EQ(ok, c.result) << c.piece;
        EXPECT_EQ(text, std::string(whole).erase(c.at, c.length)) << c.piece;
    }
}
