// Resource text files: the key grammar, sections, comments and the closing
// brace, hooks that stop the read, the converters, and resource names
// converted relative to the resource with their codes expanded in turn,
// within bounds.
#include "DecimalCommaLocale.h"
#include "ResourceTestKit.h"
#include "TempFolder.h"
#include "Utf16Text.h"

#include <gtest/gtest.h>

using namespace Qor;

namespace {

const char* const kKeys[] = {"Height", "Width"};

class Reader : public Resource {
public:
    using Resource::Resource;
    std::vector<std::string> calls;
    int stopAfter = -1;
    bool LoadKey(const ResourceDatabase*, int index, char* value) override
    {
        calls.push_back("key " + std::to_string(index) + " [" + value + "]");
        return stopAfter < 0 || int(calls.size()) < stopAfter;
    }
    bool LoadSectionBegin(int index, const char* const*) override
    {
        calls.push_back("begin " + std::to_string(index));
        return true;
    }
    bool LoadSectionEnd(int index, const char* const*) override
    {
        calls.push_back("end " + std::to_string(index));
        return true;
    }
};

struct Fixture {
    resource_kit::System sys;
    testing_support::TempFolder dir;
    // The folder layer looks for its folder when the database is made.
    bool made = std::filesystem::create_directories(dir.path() + "text-db");
    ResourceDatabase db{"text-db", dir.path()};

    std::vector<std::string> Read(const std::string& text, bool* result = nullptr, int stopAfter = -1)
    {
        resource_kit::WriteFile(dir.path() + "text-db/r.txt", text);
        Reader r("r.txt", &db);
        r.stopAfter = stopAfter;
        bool ok = r.LoadAscii(&db, "r.txt", kKeys, 2);
        if (result)
            *result = ok;
        return r.calls;
    }
};

} // namespace

TEST(ResourceText, KeyGrammarTakesOneDelimiter)
{
    using V = std::vector<std::string>;
    struct Case {
        const char* text;
        V calls;
    } cases[] = {
        {"", V{}},
        {"width=10\n", V{"key 1 [10]"}},
        {"WIDTH 10\r\n", V{"key 1 [10]"}},
        {"   Width=10\n", V{"key 1 [10]"}},
        {"\tWidth\t10 px\n", V{"key 1 [10 px]"}},
        {"Width = 10\n", V{"key 1 [= 10]"}},
        {"Width\n", V{}},
        {"Depth=3\nHeight=4", V{"key 0 [4]"}},
        {";Width=10\n%Height=4\n", V{}},
        {"Width=1\n}\nHeight=2\n", V{"key 1 [1]"}},
        {"Height {\nWidth=3\n}\nWidth=4\n", V{"begin 0", "key 1 [3]", "end 0", "key 1 [4]"}},
        {"Height {\nWidth {\n}\n", V{"begin 0", "begin 1", "end 1", "end 0"}},
    };
    for (const Case& c : cases) {
        Fixture f;
        bool ok = false;
        EXPECT_EQ(f.Read(c.text, &ok), c.calls) << c.text;
        EXPECT_TRUE(ok) << c.text;
    }
}

// A line that will not convert whole (a lone surrogate) is read with a '?'
// in its place: its braces open and close sections where they stand, a
// broken key matches nothing, and the keys after it are read where they
// belong. A line of more than 511 characters whose cut falls between the
// halves of a pair keeps the characters before the pair.
TEST(ResourceText, AUtf16LineThatWillNotConvertKeepsItsBraces)
{
    using V = std::vector<std::string>;
    const std::u16string lone = testing_support::kLoneSurrogate;
    const std::u16string x(504, u'x');
    struct Case {
        std::u16string text;
        V calls;
    } cases[] = {
        {u"Width=" + lone + u"1\r\nHeight=9\r\n", V{"key 1 [?1]", "key 0 [9]"}},
        {u"Wi" + lone + u"dth=5\r\nHeight=6\r\n", V{"key 0 [6]"}},
        {u"Height {\r\nWidth=1\r\n}" + lone + u"\r\nWidth=3\r\n", V{"begin 0", "key 1 [1]", "end 0", "key 1 [3]"}},
        {u"Height {" + lone + u"\r\nWidth=1\r\n}\r\nWidth=3\r\nHeight=4\r\n",
         V{"begin 0", "key 1 [1]", "end 0", "key 1 [3]", "key 0 [4]"}},
        {u"Width=" + x + u"\U0001F600 and more\r\nHeight=9\r\n", V{"key 1 [" + std::string(504, 'x') + "]", "key 0 [9]"}},
    };
    for (const Case& c : cases) {
        Fixture f;
        bool ok = false;
        EXPECT_EQ(f.Read(testing_support::utf16File(c.text), &ok), c.calls) << c.calls.front();
        EXPECT_TRUE(ok) << c.calls.front();
    }
}

TEST(ResourceText, AHookThatSaysNoStopsTheWholeRead)
{
    Fixture f;
    bool ok = true;
    auto calls = f.Read("Height {\nWidth=1\nWidth=2\n}\nWidth=3\n", &ok, 1);
    EXPECT_FALSE(ok);
    EXPECT_EQ(calls, (std::vector<std::string>{"begin 0", "key 1 [1]"}));
}

TEST(ResourceText, SectionsNestOnlySoDeep)
{
    Fixture f;
    std::string ok, deep;
    for (int i = 0; i < Resource::kMaxSectionDepth; ++i)
        ok += "Width {\n";
    for (int i = 0; i < 100000; ++i)
        deep += "Height {\n";
    bool result = false;
    EXPECT_EQ(f.Read(ok, &result).size(), std::size_t(2 * Resource::kMaxSectionDepth));
    EXPECT_TRUE(result);
    EXPECT_EQ(f.Read(deep, &result).size(), std::size_t(Resource::kMaxSectionDepth));
    EXPECT_FALSE(result);
}

TEST(ResourceText, NoOwnerOrNoFileReadsNothing)
{
    Fixture f;
    Reader alone("r.txt", nullptr);
    EXPECT_FALSE(alone.LoadAscii(nullptr, "r.txt", kKeys, 2));
    Reader missing("m.txt", &f.db);
    EXPECT_FALSE(missing.LoadAscii(&f.db, "m.txt", kKeys, 2));
}

TEST(ResourceText, KeyCompareIgnoresAsciiCase)
{
    const char* entry = "Width";
    EXPECT_EQ(Resource::KeyCompare("wIDTH", &entry), 0);
    EXPECT_LT(Resource::KeyCompare("Height", &entry), 0);
    EXPECT_GT(Resource::KeyCompare("Widths", &entry), 0);
}

TEST(ResourceText, ConvertersReadTheirPatterns)
{
    EXPECT_EQ(Resource::ConvertRect("1,2,3,4"), Rect(1, 2, 3, 4));
    EXPECT_EQ(Resource::ConvertSize("640,480"), Size(640, 480));
    EXPECT_EQ(Resource::ConvertPoint("-3,7"), Point(-3, 7));
    EXPECT_FLOAT_EQ(Resource::ConvertFloat("2.5"), 2.5f);
    EXPECT_EQ(Resource::ConvertSize("640"), Size(640, 0));
    EXPECT_EQ(Resource::ConvertRect(""), Rect());
    EXPECT_FLOAT_EQ(Resource::ConvertFloat(nullptr), 0.0f);
}

TEST(ResourceText, ConvertFloatIgnoresTheLocale)
{
    testing_support::DecimalCommaLocale comma;
    if (!comma.active())
        GTEST_SKIP() << "no de_DE.UTF-8 locale, and localedef could not generate one (status " << comma.status() << ")";
    EXPECT_EQ(Resource::ConvertFloat("2.5"), 2.5f);
    EXPECT_EQ(Resource::ConvertFloat(" -0.125;"), -0.125f);
    EXPECT_EQ(Resource::ConvertFloat("2,5"), 2.0f);
    EXPECT_EQ(Resource::ConvertFloat("0.003715073107741773"), 0.00371507299f);
    EXPECT_EQ(Resource::ConvertFloat("x"), 0.0f);
}

TEST(ResourceText, ResourceNamesAreRelativeWithCodesExpandedInTurn)
{
    resource_kit::System sys;
    const std::string longTemplate(200, 'y');
    struct Case {
        const char* resource;
        std::string loadName;
        const char* in;
        std::string out;
    } cases[] = {
        {"cars/red.abc", "cars/red<base,x>.abc", "%n_dirt", "cars/cars/red_dirt"},
        {"cars/red.abc", "cars/red<base,x>.abc", "/%t.abc", "/base.abc"},
        {"cars/red.abc", "cars/red<base,x>.abc", "100%%", "cars/100%"},
        {"cars/red.abc", "cars/red<base,x>.abc", "\\%T", "\\base,x"},
        {"cars/red.abc", "cars/red<base,x>.abc", "a%q%", "cars/a%q%"},
        {"cars/red.abc", "cars/red<base,x>.abc", "%%n", "cars/%n"},
        // Inserted text is scanned in turn: its "%%" collapses and its codes
        // expand, and a code across the end of an insert counts too.
        {"x.abc", "x<50%%,b>.abc", "/%T", "/50%,b"},
        {"x.abc", "x<a%nb>.abc", "/%t", "/axb"},
        {"x.abc", "x<%>.abc", "/%Tn", "/x"},
        // Inside its own insert a code stays as written...
        {"x.abc", "x<%T%t>.abc", "/%T", "/%T%T%t"},
        {"d/%n.abc", "d/%n.abc", "%n", "d/d/%n"},
        // ...and an expansion that would pass the longest path is not made.
        {"x.abc", "x<" + longTemplate + ">.abc", "/%T%T", "/" + longTemplate + "%T"},
    };
    for (const Case& c : cases) {
        auto* r = new resource_kit::Counted(c.resource, nullptr);
        r->SetLoadName(c.loadName);
        r->AddReference();
        ASSERT_EQ(r->Lock(nullptr), Resource::RES_OK) << c.loadName;
        EXPECT_EQ(r->ConvertResourceName(c.in), c.out) << c.loadName << " " << c.in;
        r->Unlock();
        r->ReleaseReference();
    }
}
