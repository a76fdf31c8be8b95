// Option lists: the text syntax (the built-in default text and the syntax's
// corner cases), the typed getters, item walks, option files in both
// encodings, and the order in which the standard sources are read.
#include "Qor/Tarvik/settings/Options.h"

#include "ChildProcess.h"
#include "HugeFile.h"
#include "TempFolder.h"
#include "Utf16Text.h"
#include "host/ProgramFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <unistd.h>
#include <string>
#include <utility>
#include <vector>

namespace {

using Rows = std::vector<std::pair<std::string, std::string>>;

// A zero-length String is never read through its const char* conversion; only a non-empty one is,
// so every empty name or value compares as the empty std::string.
std::string OptionText(const Qor::String& s)
{
    return s.Length() ? std::string(static_cast<const char*>(s)) : std::string();
}

// Walks the entries from First along Next until a null entry. The rows keep list order, so every
// comparison below checks order as well as content.
Rows RowsOf(const Qor::Options& options)
{
    Rows rows;
    for (const Qor::Options::Entry* e = options.First(); e; e = e->Next())
        rows.emplace_back(OptionText(e->name), OptionText(e->value));
    return rows;
}

Rows Parse(const char* text)
{
    Qor::Options options;
    options.ProcessRaw(text);
    // A Count that disagrees with the number of entries the walk reaches fails here, on every case
    // that goes through Parse.
    EXPECT_EQ(options.Count(), RowsOf(options).size());
    return RowsOf(options);
}

TEST(Options, DefaultTextGivesItsRowsInOrder)
{
    const Rows expected = {
        {"inputkeyboard", "Default,Win32,DirectX"},
        {"inputmouse", "Default,Win32,DirectX"},
        {"inputjoystick", "Default,DirectX,Win32"},
        {"input", "Win32,DirectX"},
        {"render", "OpenGL,DirectX"},
        {"framerate", "85"},
        {"network", "Native"},
        {"sound", "DirectX,DirectX7"},
        {"movie", "DirectShow"},
        {"showrenderapi", ""},
        {"showfps", ""},
        {"disable3dfxsplash", ""},
        {"aallocignore", "FastDynamicArray;FastDynamicArrayObj;Str;Bitmap;HashTable"},
        {"log", "File:Err"},
        {"stencilbits", "8"},
        {"logflush", "-"},
    };
    // Pins both the order and the values of the built-in text. A change to that text must change
    // this list and the count of 16 checked after the defaults are extended below.
    EXPECT_EQ(Parse(Qor::Options::DefaultText()), expected);
}

TEST(Options, SyntaxCases)
{
    // Traced examples from the table: "-a-" keeps the trailing sign as the value, while a lone "-"
    // between spaces adds nothing. Text after "=" with no name ("=value", "-=value") is dropped.
    // "+s" with no value appends an empty item, so "C" becomes "C,". A later "-s" replaces an
    // earlier one. Names differing only in case are one option.
    const struct {
        const char* text;
        Rows rows;
    } cases[] = {
        {"-a -b", {{"a", ""}, {"b", ""}}},
        {"-a-", {{"a", "-"}}},
        {"-a+", {{"a", "+"}}},
        {"-a - b", {{"a", ""}, {"b", ""}}},
        {"=value", {}},
        {"-=value", {}},
        {"-+x", {{"x", ""}}},
        {"/a -b c", {{"a", ""}, {"b", ""}, {"c", ""}}},
        {"-x=\"hello  world\" -y", {{"x", "hello  world"}, {"y", ""}}},
        {"-x='runs to the end -y=1", {{"x", "runs to the end -y=1"}}},
        {"-x=\"a'b", {{"x", "a"}, {"b", ""}}},
        {"-x = spaced value   -y=1", {{"x", "spaced value"}, {"y", "1"}}},
        {"-x=a-b+c/d", {{"x", "a-b+c/d"}}},
        {"-x=", {{"x", ""}}},
        {"+r=A +r=B -s=C +s", {{"r", "A,B"}, {"s", "C,"}}},
        {"-s=A -s=B", {{"s", "B"}}},
        {"-FrameRate=85 -FRAMERATE=60", {{"framerate", "60"}}},
        {"\t-a\r\n-b=2\n", {{"a", ""}, {"b", "2"}}},
        {"", {}},
        {"   ", {}},
    };
    // Streaming the text into the failure message names the input that broke, since all cases
    // share one test.
    for (const auto& c : cases)
        EXPECT_EQ(Parse(c.text), c.rows) << c.text;
}

TEST(Options, PlusAppendsToAnEarlierSourceAndMinusReplaces)
{
    Qor::Options options;
    options.ProcessRaw(Qor::Options::DefaultText());
    // "+InputMouse=Raw" adds a fourth item after the default's three. "-Render=Soft" drops both
    // default items. Neither name is new, so the count stays at the default's 16.
    options.ProcessRaw("+InputMouse=Raw -Render=Soft");
    Qor::String value;
    ASSERT_TRUE(options.Get("inputmouse", value));
    EXPECT_EQ(OptionText(value), "Default,Win32,DirectX,Raw");
    ASSERT_TRUE(options.Get("render", value));
    EXPECT_EQ(OptionText(value), "Soft");
    EXPECT_EQ(options.Count(), 16u);
}

TEST(Options, TextGettersIgnoreCaseAndTakeDefaults)
{
    Qor::Options options;
    options.ProcessRaw("-FrameRate=85 -Empty");
    // The variable starts non-empty so the next check shows that a found valueless option
    // overwrites it with empty text.
    Qor::String s("untouched");
    EXPECT_TRUE(options.Get("FRAMERATE", s));
    EXPECT_EQ(OptionText(s), "85");
    EXPECT_TRUE(options.Get("empty", s));
    EXPECT_EQ(OptionText(s), "");
    s = "untouched";
    // With no default, a missing option returns false and leaves the output alone. With a default,
    // the call still returns false but writes the default.
    EXPECT_FALSE(options.Get("missing", s));
    EXPECT_EQ(OptionText(s), "untouched");
    EXPECT_FALSE(options.Get("missing", s, "fallback"));
    EXPECT_EQ(OptionText(s), "fallback");

    Qor::PString p;
    EXPECT_TRUE(options.Get("framerate", p));
    EXPECT_EQ(p, Qor::PString("85"));
    EXPECT_FALSE(options.Get("missing", p, "other"));
    EXPECT_EQ(p, Qor::PString("other"));
    EXPECT_TRUE(options.Get("FrameRate"));
    // "Frame" is a prefix of "framerate" and is not found, so lookup matches the whole name only.
    EXPECT_FALSE(options.Get("Frame"));
}

TEST(Options, BoolReadsWordsAndSignsAndFlipsTheDefaultOtherwise)
{
    Qor::Options options;
    // Bare, slash and unsigned flags give the opposite of the default. A trailing "-" or a value
    // starting with "-" gives false. A trailing "+" or a value starting with "+" gives true.
    // "false"/"off" and "true"/"on" are read in any case. An unrecognised word such as "nope"
    // flips the default like a bare flag.
    options.ProcessRaw("-bare /slash plain -minus- -plus+ -f=FALSE -o=Off -t=true -n=ON -no=nope -neg=-1 -pos=+x");
    const struct {
        const char* name;
        bool whenDefaultFalse;
        bool whenDefaultTrue;
    } cases[] = {
        {"bare", true, false}, {"slash", true, false}, {"plain", true, false},  {"minus", false, false},
        {"plus", true, true},  {"f", false, false},    {"o", false, false},     {"t", true, true},
        {"n", true, true},     {"no", true, false},    {"neg", false, false},   {"pos", true, true},
    };
    for (const auto& c : cases) {
        bool out = false;
        // Each option is read with both defaults, so whenDefaultFalse and whenDefaultTrue separate
        // a value that decides from one that only flips.
        EXPECT_TRUE(options.Get(c.name, out, false));
        EXPECT_EQ(out, c.whenDefaultFalse) << c.name;
        EXPECT_TRUE(options.Get(c.name, out, true));
        EXPECT_EQ(out, c.whenDefaultTrue) << c.name;
    }
    bool out = false;
    // A missing option returns false but still hands back the default.
    EXPECT_FALSE(options.Get("missing", out, true));
    EXPECT_TRUE(out);
}

TEST(Options, NumbersAndRanges)
{
    Qor::Options options;
    // "-42x" reads as -42, with the trailing letter ignored. 4000000000 is above the largest
    // 32-bit int, so it needs the unsigned getter. A range is "min:max".
    options.ProcessRaw("-i=-42x -u=4000000000 -f=2.5 -none -r=1:5 -rf=0.5:1.25 -open=3: -nocolon=7");
    int i = 1;
    EXPECT_TRUE(options.Get("i", i, 7));
    EXPECT_EQ(i, -42);
    // A present option with no value reads as 0, not as the default 7.
    EXPECT_TRUE(options.Get("none", i, 7));
    EXPECT_EQ(i, 0);
    EXPECT_FALSE(options.Get("missing", i, 7));
    EXPECT_EQ(i, 7);
    unsigned u = 0;
    EXPECT_TRUE(options.Get("u", u, 1u));
    EXPECT_EQ(u, 4000000000u);
    long l = 0;
    EXPECT_TRUE(options.Get("i", l, 1l));
    EXPECT_EQ(l, -42l);
    unsigned long ul = 0;
    EXPECT_FALSE(options.Get("missing", ul, 9ul));
    EXPECT_EQ(ul, 9ul);
    float f = 0;
    EXPECT_TRUE(options.Get("f", f, 1.0f));
    EXPECT_FLOAT_EQ(f, 2.5f);

    // The start values differ from both bounds, so a range left unwritten would fail the checks.
    Qor::Range<int> r{-1, -1};
    EXPECT_TRUE(options.Get("r", r));
    EXPECT_EQ(r.min, 1);
    EXPECT_EQ(r.max, 5);
    Qor::Range<float> rf{};
    EXPECT_TRUE(options.Get("rf", rf));
    EXPECT_FLOAT_EQ(rf.min, 0.5f);
    EXPECT_FLOAT_EQ(rf.max, 1.25f);
    // An open upper bound, a number with no colon, an empty value and a missing option are each
    // refused. The range keeps its sentinel values -1 and -2.
    for (const char* refused : {"open", "nocolon", "none", "missing"}) {
        Qor::Range<int> kept{-1, -2};
        EXPECT_FALSE(options.Get(refused, kept)) << refused;
        EXPECT_EQ(kept.min, -1);
        EXPECT_EQ(kept.max, -2);
    }
}

TEST(Options, ItemsAreWalkedWithTheirSeparators)
{
    Qor::Options options;
    options.ProcessRaw("-list=\"a, b ,c\" -one=x");
    Qor::String item;
    // Walking items needs a cursor, which only SetSeperators sets up.
    EXPECT_FALSE(options.GetNext("list", item)) << "no cursor before SetSeperators";
    // The name here is upper-case and still matches "list". The spaces around each comma are
    // trimmed, so "a, b ,c" walks as a, b, c.
    options.SetSeperators("LIST", ",");
    std::vector<std::string> items;
    while (options.GetNext("list", item))
        items.push_back(OptionText(item));
    EXPECT_EQ(items, (std::vector<std::string>{"a", "b", "c"}));
    // Once the items run out, GetNext keeps returning false rather than starting over.
    EXPECT_FALSE(options.GetNext("list", item));

    // A later parse of the option forgets its cursor.
    options.SetSeperators("list", ",");
    options.ProcessRaw("+list=d");
    EXPECT_FALSE(options.GetNext("list", item));

    Qor::Options::StringArray array;
    array.Add(Qor::String("kept"));
    // Get appends to the array rather than clearing it, so the earlier "kept" stays first. The
    // "+list=d" parse shows up as a fourth item.
    EXPECT_TRUE(options.Get("list", array, ","));
    std::vector<std::string> all;
    for (const Qor::String& s : array)
        all.push_back(OptionText(s));
    EXPECT_EQ(all, (std::vector<std::string>{"kept", "a", "b", "c", "d"}));

    Qor::Options::StringArray empty;
    EXPECT_FALSE(options.Get("missing", empty, ","));
}

void WriteFile(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary);
    // Binary mode writes the bytes exactly as given, including the "\r\n" pairs and the zero bytes
    // of the UTF-16 text.
    out << bytes;
}

TEST(Options, FilesInEveryEncodingGiveTheSameList)
{
    testing_support::TempFolder folder;
    // The UTF-16 file holds U+00FC as one unit; the 8-bit files hold its
    // UTF-8 bytes, which is what the UTF-16 file is converted to.
    const std::string text = "-FrameRate=85\r\n+Log=net:Diag\r\n-Name=\"\xC3\xBC" "ber\"\r\n";
    // FF FE is the little-endian UTF-16 byte-order mark. Each 8-bit character below 256 becomes
    // its byte followed by a zero byte.
    std::string wide = "\xFF\xFE";
    for (unsigned char c : std::string("-FrameRate=85\r\n+Log=net:Diag\r\n-Name=\"\xFC" "ber\"\r\n")) {
        wide += char(c);
        wide += '\0';
    }
    WriteFile(folder / "ansi.txt", text);
    // EF BB BF is the UTF-8 byte-order mark. The test expects it not to reach the first option's
    // name.
    WriteFile(folder / "utf8.txt", "\xEF\xBB\xBF" + text);
    // The file is written under an upper-case name and opened below under a lower-case one. The
    // test expects ProcessFile to find it all the same.
    WriteFile(folder / "UTF16.TXT", wide);

    Qor::Options ansi, utf8, utf16, missing;
    ansi.ProcessFile((folder / "ansi.txt").c_str());
    utf8.ProcessFile((folder / "utf8.txt").c_str());
    utf16.ProcessFile((folder / "utf16.txt").c_str());
    // An absent file, a folder and a null path each add nothing and raise nothing, leaving Count
    // at 0.
    missing.ProcessFile((folder / "absent.txt").c_str());
    missing.ProcessFile(folder.path().c_str());
    missing.ProcessFile(nullptr);
    // "+Log" with no earlier value gives just its own text, with no leading comma.
    const Rows expected = {{"framerate", "85"}, {"log", "net:Diag"}, {"name", "\xC3\xBC" "ber"}};
    EXPECT_EQ(RowsOf(ansi), expected);
    EXPECT_EQ(RowsOf(utf8), expected);
    EXPECT_EQ(RowsOf(utf16), expected);
    EXPECT_EQ(missing.Count(), 0u);
}

// An option file past the bound of outside text adds nothing, as one that
// cannot be opened, and is refused by its size before any of it is held.
TEST(Options, AFilePastTheBoundOfOutsideTextAddsNothing)
{
    testing_support::TempFolder folder;
    // off_t(3) << 30 is 3 × 1,073,741,824 = 3,221,225,472 bytes.
    ASSERT_TRUE(testing_support::putSparseFile(folder / "huge.txt", "-FrameRate=85\r\n", off_t(3) << 30));
    EXPECT_EQ(testing_support::exitWhereNoAllocationFails([&] {
        Qor::Options options;
        options.ProcessFile((folder / "huge.txt").c_str());
        // The lambda reports whether the file added no options.
        return options.Count() == 0;
    }), 0);
}

// An unpaired surrogate in a UTF-16 option file loses its own line, not the
// file: the options on the other lines, before and after it, are all read.
// A lone surrogate in a quoted value or on a line of its own goes the same
// way: a value read with a stand-in would be a setting no one wrote.
TEST(Options, AUtf16LineThatDoesNotConvertLosesOnlyItself)
{
    const std::u16string lone = testing_support::kLoneSurrogate;
    const std::u16string lines[] = {
        u"-Bad=x" + lone + u"y\r\n",
        u"-Bad=\"" + lone + u"\"\n",
        lone + u"\n",
    };
    for (const std::u16string& bad : lines) {
        const std::string file = testing_support::utf16File(u"-FrameRate=85\r\n+Log=net\r\n" + bad
                                                            + u"-Name=\u00FCber\r\n");
        Qor::Options options;
        // The bytes go straight to ProcessFileBytes, so no file is written for this case.
        options.ProcessFileBytes(reinterpret_cast<const unsigned char*>(file.data()), file.size());
        // The valid lines before and after the bad one all appear. "Bad" never does, whatever the
        // form of the bad line.
        EXPECT_EQ(RowsOf(options), (Rows{{"framerate", "85"}, {"log", "net"}, {"name", "\xC3\xBC" "ber"}}));
    }
}

// Runs a test with the program folder, the working folder and a set of
// environment variables of its own, restoring all three afterwards.
class StandardSources : public testing::Test {
protected:
    void SetUp() override
    {
        // The working folder is saved before any test changes it, so TearDown can put it back.
        previousWorking = std::filesystem::current_path();
        host::overrideProgramFolder(program.path());
        // Clearing the three variables keeps values from the surrounding environment out of each
        // test.
        for (const char* name : kVariables)
            ::unsetenv(name);
    }
    void TearDown() override
    {
        std::filesystem::current_path(previousWorking);
        host::overrideProgramFolder("");
        for (const char* name : kVariables)
            ::unsetenv(name);
    }
    // Every source appends its own tag to "order" and sets "last" to it.
    static std::string Source(const char* tag) { return std::string("+order=") + tag + " -last=" + tag; }
    void WriteSources(const std::string& folder, const char* appTag, const char* exeTag)
    {
        // The folder is joined by plain concatenation, so it must end in a separator for the files
        // to land inside it.
        WriteFile(folder + "gameoptions.txt", Source(appTag));
        WriteFile(folder + "EngineOptions.txt", Source(exeTag));
    }
    std::string ValueOf(const Qor::Options& options, const char* name)
    {
        Qor::String value;
        // The result of Get is not checked; the tests compare only the text it leaves.
        options.Get(name, value);
        return OptionText(value);
    }

    static constexpr const char* kVariables[] = {"Options", "GameOptions", "EngineOptions"};
    testing_support::TempFolder program;
    testing_support::TempFolder working;
    std::filesystem::path previousWorking;
};

TEST_F(StandardSources, AreReadInTheirOrderEachOverridingOrAppending)
{
    ::setenv("Options", Source("env").c_str(), 1);
    ::setenv("GameOptions", Source("appenv").c_str(), 1);
    ::setenv("EngineOptions", Source("exeenv").c_str(), 1);
    WriteSources(program.path(), "progapp", "progexe");
    WriteSources(working.path(), "workapp", "workexe");
    std::filesystem::current_path(working.path());

    const char* argv[] = {"/opt/games/Engine.exe", "+order=cmd", "-last=cmd"};
    Qor::Options options;
    options.Init("Game", 3, argv);
    // Traced order: the variables "Options", then "GameOptions" (from the application name), then
    // "EngineOptions" (from argv[0]'s file name without ".exe"). Next come the two files in the
    // program folder, then the two in the working folder, and the command line last. The "-last"
    // option shows each later source replacing the earlier value.
    EXPECT_EQ(ValueOf(options, "order"), "env,appenv,exeenv,progapp,progexe,workapp,workexe,cmd");
    EXPECT_EQ(ValueOf(options, "last"), "cmd");
}

TEST_F(StandardSources, OneFolderAndOneNameAreReadOnce)
{
    ::setenv("EngineOptions", Source("exeenv").c_str(), 1);
    WriteSources(program.path(), "progapp", "progexe");
    std::filesystem::current_path(program.path());

    // The program's name equals the application's without regard to case,
    // and the working folder is the program folder.
    const char* argv[] = {"ENGINE"};
    Qor::Options options;
    options.Init("Engine", 1, argv);
    // The application and program names match without regard to case, and both folders are one
    // folder. So "EngineOptions" and "EngineOptions.txt" are each read once. "gameoptions.txt" is
    // not read, since no name here is "game".
    EXPECT_EQ(ValueOf(options, "order"), "exeenv,progexe");
}

TEST_F(StandardSources, CommandLineTextComesLast)
{
    ::setenv("Options", Source("env").c_str(), 1);
    std::filesystem::current_path(working.path());
    Qor::Options options;
    options.Init("Game", "+order=cmd -extra=\"a b\"");
    EXPECT_EQ(ValueOf(options, "order"), "env,cmd");
    // The double quotes keep the inner space in "a b".
    EXPECT_EQ(ValueOf(options, "extra"), "a b");

    Qor::Options none;
    // A null command line adds nothing, leaving only the environment's source.
    none.Init("Game", static_cast<const char*>(nullptr));
    EXPECT_EQ(ValueOf(none, "order"), "env");
}

// The program's own name comes from its whole path, however deep its
// folder: a copy of this test program in a folder whose path is longer
// than 255 bytes runs this test again and must read the environment
// variable named after it.
TEST_F(StandardSources, NameTheProgramByItsWholePathHoweverDeepItsFolder)
{
    constexpr const char* kInDeepFolder = "DAPPLEX_TEST_OPTIONS_IN_DEEP_FOLDER";
    // The variable is set only in the child started below, so this branch runs only in the copy.
    if (std::getenv(kInDeepFolder)) {
        Qor::Options options;
        options.Init("Game", "");
        EXPECT_EQ(ValueOf(options, "order"), "deepenv");
        return;
    }
    std::string folder = working.path();
    // Appends 51-byte segments until the path passes 300 bytes, to clear the 255-byte bound
    // checked next.
    while (folder.size() <= 300)
        folder += std::string(50, 'd') + "/";
    ASSERT_GT(folder.size(), 255u);
    std::filesystem::create_directories(folder);
    const std::string copy = folder + "Deep";
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe");
    std::error_code error;
    // A hard link is tried first; the file is copied only if linking fails.
    std::filesystem::create_hard_link(self, copy, error);
    if (error) {
        ASSERT_TRUE(std::filesystem::copy_file(self, copy));
    }
    // The filter makes the child run only this test.
    const std::string filter = "--gtest_filter=" + std::string(testing::UnitTest::GetInstance()->current_test_suite()->name()) +
                               "." + testing::UnitTest::GetInstance()->current_test_info()->name();
    const int status = testing_support::runInChild([&] {
        ::setenv(kInDeepFolder, "1", 1);
        ::setenv("DeepOptions", Source("deepenv").c_str(), 1);
        ::execl(copy.c_str(), copy.c_str(), filter.c_str(), static_cast<char*>(nullptr));
        // This is reached only if execl fails.
        return 127;
    }, 60);
    // A status of 0 means the child's own run of this test passed, so the copy read "deepenv".
    EXPECT_EQ(status, 0) << "the copy in " << folder << " did not read DeepOptions";
}

} // namespace
