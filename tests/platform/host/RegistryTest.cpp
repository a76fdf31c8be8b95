// The registry: names that keep case and compare without it, the REGEDIT4
// text, damaged files, and writers in several processes at once.
#include "host/Registry.h"
#include "host/AtomicFile.h"
#include "host/BoundedRead.h"
#include "host/FolderListing.h"
#include "host/Paths.h"

#include "ChildProcess.h"
#include "DisarmedAtExit.h"
#include "RegistryValues.h"
#include "TempFolder.h"

#include <cstdint>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using host::Hive;
using host::Registry;
using host::RegistryHive;
using host::RegistryType;
using host::RegistryValue;

// Root names given to RegistryHive::parse: a hive reads only sections whose root matches the name
// it is parsed with.
constexpr const char* kMachine = "HKEY_LOCAL_MACHINE";
constexpr const char* kUser = "HKEY_CURRENT_USER";

using testing_support::binary;
using testing_support::dword;
using testing_support::textValue;

// Points the registry at a folder that does not exist yet.
class RegistryFolder : public ::testing::Test {
protected:
    // The overwrite flag 1 replaces any value already in the environment, so each fixture test
    // reads and writes only under its own temporary folder; the Registry subfolder is not created
    // here, so every test starts with no hive files.
    void SetUp() override { ::setenv("DAPPLEX_REGISTRY_DIR", (temp_ / "Registry").c_str(), 1); }
    // Removing the variable keeps a later test in the same process from pointing at a folder that
    // TempFolder has already removed.
    void TearDown() override { ::unsetenv("DAPPLEX_REGISTRY_DIR"); }
    testing_support::TempFolder temp_;
};

// Key paths take backslash or slash and any case; the spelling used the first time a key or value
// is named is the one kept, as the listings below show.
TEST(RegistryHive, NamesKeepCaseAndCompareWithout)
{
    RegistryHive hive;
    hive.setValue("SOFTWARE\\Brantel\\Games", "Path", textValue("/games/one"));
    // Different case and separators still find the same key and value: the text is replaced, but
    // the name stays spelled "Path" from the first write.
    hive.setValue("software/BRANTEL/games", "PATH", textValue("/games/two")); // same key, same value
    hive.setValue("Software\\Brantel\\Games", "", textValue("default"));
    hive.setValue("Software\\Brantel\\Games", "count", dword(3));
    for (const char* sub : {"zeta", "Alpha", "beta", "ALPHA\\Inner", "_under"})
        hive.createKey(std::string("Software\\Brantel\\") + sub);

    EXPECT_EQ(hive.value("software\\brantel\\GAMES", "path")->text, "/games/two");
    // Value names come back in the order they were first set, with the default value as an empty
    // name; subkeys come back sorted by their lower-case form, so "_" (0x5F, below every
    // lower-case letter) comes first and "Alpha" sorts before "beta".
    EXPECT_EQ(hive.valueNames("SOFTWARE\\Brantel\\Games"), (std::vector<std::string>{"Path", "", "count"}));
    EXPECT_EQ(hive.subkeys("software\\brantel"), (std::vector<std::string>{"_under", "Alpha", "beta", "Games", "zeta"}));
    // The root has one child, spelled "SOFTWARE" as the first setValue named it; the empty path
    // names the root, which keyExists reports and deleteKey refuses.
    EXPECT_EQ(hive.subkeys(""), std::vector<std::string>{"SOFTWARE"});
    EXPECT_TRUE(hive.keyExists("Software/Brantel/alpha/inner"));
    EXPECT_TRUE(hive.keyExists(""));

    // The copy holds its own keys and values, so the deletes below leave snapshot as it was.
    RegistryHive snapshot = hive; // copies do not share later changes
    // Deleting a key also removes the keys beneath it, so Alpha\Inner goes with Alpha.
    EXPECT_TRUE(hive.deleteKey("software\\brantel\\ALPHA"));
    EXPECT_FALSE(hive.keyExists("Software\\Brantel\\Alpha\\Inner"));
    EXPECT_TRUE(snapshot.keyExists("Software\\Brantel\\Alpha\\Inner"));
    EXPECT_TRUE(hive.deleteValue("Software\\Brantel\\Games", "COUNT"));
    EXPECT_TRUE(snapshot.value("Software\\Brantel\\Games", "count").has_value());
    // The bool tells whether something was removed, so a second delete of the same value gives
    // false.
    EXPECT_FALSE(hive.deleteValue("Software\\Brantel\\Games", "count"));
    EXPECT_FALSE(hive.deleteKey("Software\\Missing"));
    EXPECT_FALSE(hive.deleteKey(""));
    EXPECT_FALSE(hive.value("Software\\Missing", "x").has_value());
}

// Serialise writes the REGEDIT4 header, then one section per key, parents before children, even
// for keys with no values, each section followed by a blank line; values keep the order in which
// they were set.
TEST(RegistryHive, WritesAndReadsRegedit4Text)
{
    RegistryHive hive;
    hive.setRootName("HKEY_CURRENT_USER");
    // The writer escapes the backslash, the quote and the newline as \\, \" and \n, and writes the
    // UTF-8 bytes of "café" unchanged.
    hive.setValue("Software\\Brantel", "Root", textValue("C:\\Games\\\"Trains\"\nnext caf\xC3\xA9"));
    hive.setValue("Software\\Brantel", "", textValue(""));
    // A DWORD is written as eight lower-case hex digits: 42 becomes 0000002a.
    hive.setValue("Software\\Brantel", "Size", dword(42));
    // Binary is written as comma-separated lower-case hex pairs: the bytes 0x01 and 0xFF become
    // hex:01,ff.
    hive.setValue("Software\\Brantel\\Empty", "Bytes", binary(std::string("\x01\xFF", 2)));
    hive.createKey("Software\\Brantel\\Empty\\Really");

    const std::string expected =
        "REGEDIT4\n\n"
        "[HKEY_CURRENT_USER\\Software]\n\n"
        "[HKEY_CURRENT_USER\\Software\\Brantel]\n"
        "\"Root\"=\"C:\\\\Games\\\\\\\"Trains\\\"\\nnext caf\xC3\xA9\"\n"
        "@=\"\"\n"
        "\"Size\"=dword:0000002a\n\n"
        "[HKEY_CURRENT_USER\\Software\\Brantel\\Empty]\n"
        "\"Bytes\"=hex:01,ff\n\n"
        "[HKEY_CURRENT_USER\\Software\\Brantel\\Empty\\Really]\n\n";
    EXPECT_EQ(hive.serialise(), expected);
    // Parsing the written text and writing it again gives the same text back, so a hive that is
    // read and rewritten keeps its file as it was.
    EXPECT_EQ(RegistryHive::parse(expected, kUser).serialise(), expected);

    // A long byte list wraps over lines and reads back whole.
    std::string bytes;
    // 300 bytes are enough to make the hex list wrap over lines; char(i) brings values of 256 and
    // above back into byte range, so some byte values appear twice.
    for (int i = 0; i < 300; ++i)
        bytes += char(i);
    hive.setValue("Software\\Brantel", "Blob", binary(bytes));
    std::string written = hive.serialise();
    // A wrapped list breaks after a comma with a backslash, a newline and two spaces of indent;
    // the read-back checks show the parser joins those lines into one value.
    EXPECT_NE(written.find(",\\\n  "), std::string::npos);
    RegistryHive back = RegistryHive::parse(written, kUser);
    EXPECT_EQ(back.value("Software\\Brantel", "blob")->bytes, bytes);
    EXPECT_EQ(back.value("Software\\Brantel", "Root")->text, hive.value("Software\\Brantel", "Root")->text);
    EXPECT_EQ(back.serialise(), written);
}

// The section line "[...]" has no escape: a key name with a control
// character is never stored, so no name can end the line and plant a
// section of its own. Brackets inside a name read back as they are.
TEST(RegistryHive, KeyNamesThatTheTextCannotHoldAreNotStored)
{
    RegistryHive hive;
    hive.setValue("Software\\Good", "v", textValue("1"));
    const std::string before = hive.serialise();
    // Written raw into a section line, this newline would start a section naming a machine key;
    // the key is not created at all, so the text stays as it was.
    hive.createKey("Software\\Bad\n[HKEY_LOCAL_MACHINE\\Software\\Planted]");
    hive.setValue("Software\\Bad\rName", "v", textValue("x"));
    // A tab in an ancestor refuses the whole path: neither Deeper nor the keys above it are
    // created.
    hive.setValue("Software\\Tab\tName\\Deeper", "v", textValue("x"));
    EXPECT_EQ(hive.serialise(), before);
    EXPECT_FALSE(hive.keyExists("Software\\Planted"));

    // Brackets, including a "]" before the end of the name, are no control characters, so this key
    // is stored and its name reads back whole.
    hive.setValue("Software\\[Odd] name]", "v", textValue("2"));
    const RegistryHive back = RegistryHive::parse(hive.serialise(), kMachine);
    EXPECT_EQ(back.value("Software\\[Odd] name]", "v")->text, "2");
    EXPECT_EQ(back.serialise(), hive.serialise());
}

// Parse drops lines it cannot read instead of failing the whole text: of this input only the key
// Good and its value Kept end up in the model.
TEST(RegistryHive, DamagedLinesAreSkipped)
{
    // Every line ends in \r\n; the rest are dropped: a value before any section, an unclosed
    // quote, no "=", a bad or nine-digit DWORD, a bad hex digit, hex(2), trailing junk, spaces
    // around "=", a "[-" deletion section and the values in it, an unknown root, an unclosed
    // header and a cut continuation.
    const char* damaged =
        "\"Before\"=\"no section yet\"\r\n"
        "[HKEY_LOCAL_MACHINE\\Good]\r\n"
        "\"Kept\"=\"yes\"\r\n"
        "\"Unclosed=\"x\"\r\n"
        "\"NoEquals\" \"x\"\r\n"
        "\"BadDword\"=dword:12345678z\r\n"
        "\"LongDword\"=dword:123456789\r\n"
        "\"BadHex\"=hex:0g,01\r\n"
        "\"Expand\"=hex(2):41,00\r\n"
        "\"Trailing\"=\"x\" junk\r\n"
        "  \"Number\" = dword:00000010\r\n"
        "garbage line\r\n"
        "[-HKEY_LOCAL_MACHINE\\Gone]\r\n"
        "\"InDeletion\"=\"x\"\r\n"
        "[NotAHive\\Key]\r\n"
        "[HKEY_LOCAL_MACHINE\\Good\r\n"
        "\"Cut\"=hex:01,\\\r\n";
    RegistryHive hive = RegistryHive::parse(damaged, kMachine);
    // The unclosed "[HKEY_LOCAL_MACHINE\Good" opens no second section, and the "[-...\Gone]"
    // section creates no key, so Good is the only child of the root.
    EXPECT_EQ(hive.subkeys(""), std::vector<std::string>{"Good"});
    EXPECT_EQ(hive.valueNames("Good"), std::vector<std::string>{"Kept"});
    EXPECT_EQ(hive.value("good", "kept")->text, "yes");
    // An empty text gives a hive with no keys.
    EXPECT_TRUE(RegistryHive::parse("", kMachine).subkeys("").empty());
}

// Only the escapes the writer makes are read as escapes; a "\" before any
// other character stays in the text, as in a path written by hand, and the
// text reads back so after a rewrite.
TEST(RegistryHive, UnknownEscapesKeepTheirBackslash)
{
    const struct {
        const char* written;
        const char* read;
    } cases[] = {
        {"a\\qb", "a\\qb"},
        {"C:\\Games\\Brantel", "C:\\Games\\Brantel"},
        {"back\\\\slash", "back\\slash"},
        {"\\\"quoted\\\"", "\"quoted\""},
        {"two\\nlines\\r", "two\nlines\r"},
        {"end\\", nullptr}, // the quote is escaped: the text never closes
    };
    // Each case puts the text into a one-value file, parses it, then parses the serialised form
    // again: the backslash kept in "a\qb" is written doubled and still reads back as "a\qb".
    for (const auto& c : cases) {
        const std::string file = std::string("[HKEY_LOCAL_MACHINE\\K]\n\"esc\"=\"") + c.written + "\"\n";
        const RegistryHive hive = RegistryHive::parse(file, kMachine);
        const auto value = hive.value("K", "esc");
        // A null read marks the case whose closing quote is escaped: the text never ends, so no
        // value is stored.
        if (!c.read) {
            EXPECT_FALSE(value.has_value()) << c.written;
            continue;
        }
        ASSERT_TRUE(value.has_value()) << c.written;
        EXPECT_EQ(value->text, c.read) << c.written;
        EXPECT_EQ(RegistryHive::parse(hive.serialise(), kMachine).value("K", "esc")->text, c.read) << c.written;
    }
    // Value names follow the same rule: "\m" is no escape, so the name keeps its backslash.
    const RegistryHive named = RegistryHive::parse("[HKEY_LOCAL_MACHINE\\K]\n\"na\\me\"=dword:00000001\n", kMachine);
    EXPECT_EQ(named.valueNames("K"), std::vector<std::string>{"na\\me"});
}

// A section of another root than the hive's (the classes root, or the
// user's root inside the machine's file) is no key of the hive: it is
// kept as it stands and written back, and each hive reads only its own.
TEST_F(RegistryFolder, SectionsOfAnotherRootAreKeptAndNeverReadAsTheHives)
{
    const std::string classes = "[HKEY_CLASSES_ROOT\\.x]\n@=\"xfile\"\n";
    const std::string user = "[HKEY_CURRENT_USER\\SOFTWARE\\Kelmor\\Products\\Brantel\\1]\n\"ProductClass\"=\"Brantel\"\n";
    const std::string machine = "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Kelmor\\Products\\Brantel\\0]\n\"ProductClass\"=\"Brantel\"\n";
    // The file mixes machine, classes-root and user sections, plus a machine section whose root is
    // spelled in lower case.
    const std::string file = "REGEDIT4\n\n" + machine + "\n" + classes + "\n" + user + "\n"
                             + "[hkey_local_machine\\Software\\Lower]\n\"v\"=\"1\"\n";
    // The same text is stored as both hive files, so each hive has to pick out only the sections
    // of its own root.
    ASSERT_TRUE(host::createFolders(temp_ / "Registry"));
    ASSERT_TRUE(host::replaceFileAtomically(temp_ / "Registry/machine.reg", file));
    ASSERT_TRUE(host::replaceFileAtomically(temp_ / "Registry/user.reg", file));

    const std::string products = "SOFTWARE\\Kelmor\\Products\\Brantel";
    EXPECT_EQ(Registry::subkeys(Hive::LocalMachine, ""), std::vector<std::string>{"SOFTWARE"});
    EXPECT_EQ(Registry::subkeys(Hive::LocalMachine, products), std::vector<std::string>{"0"});
    // The lower-case "hkey_local_machine" section still counts as the machine root, adding Lower
    // beside the other child under the one SOFTWARE key.
    EXPECT_EQ(Registry::subkeys(Hive::LocalMachine, "Software"), (std::vector<std::string>{"Kelmor", "Lower"}));
    EXPECT_EQ(Registry::subkeys(Hive::CurrentUser, ""), std::vector<std::string>{"SOFTWARE"});
    EXPECT_EQ(Registry::subkeys(Hive::CurrentUser, products), std::vector<std::string>{"1"});

    // A write reads the file and writes it anew, so the sections of other roots must pass through:
    // the checks below find each as it was and find none renamed to the machine root.
    ASSERT_TRUE(Registry::setDword(Hive::LocalMachine, "Software\\Other", "Count", 3));
    std::string written;
    ASSERT_TRUE(host::readWholeFile(temp_ / "Registry/machine.reg", written, SIZE_MAX));
    EXPECT_NE(written.find(classes), std::string::npos) << written;
    EXPECT_NE(written.find(user), std::string::npos) << written;
    EXPECT_NE(written.find(machine), std::string::npos) << written;
    EXPECT_EQ(written.find("[HKEY_LOCAL_MACHINE\\.x]"), std::string::npos) << written;
    EXPECT_EQ(written.find("[HKEY_LOCAL_MACHINE\\SOFTWARE\\Kelmor\\Products\\Brantel\\1]"), std::string::npos) << written;
    // The rewritten file, sections of other roots included, reads and writes back to the same
    // text.
    EXPECT_EQ(RegistryHive::parse(written, kMachine).serialise(), written);
    EXPECT_EQ(Registry::subkeys(Hive::LocalMachine, products), std::vector<std::string>{"0"});
}

TEST_F(RegistryFolder, LinesTheReaderCannotReadSurviveTheNextWrite)
{
    // A section header 513 keys deep; the test expects the reader not to make it a key and to keep
    // the header and its value line as they stand.
    std::string deep = "[HKEY_LOCAL_MACHINE";
    for (int i = 0; i < 513; ++i)
        deep += "\\k";
    deep += "]";
    // Each of these lines is no value or key of the model, and each must
    // come back as it stands.
    const std::vector<std::string> unread = {
        "; written by another tool",
        "\"Path\"=hex(2):25,00,53,00,\\\n  59,00,00,00",
        "\"List\"=hex(7):61,00,00,00,00,00",
        "\"Nine\"=dword:000000001",
        "@=hex(0):",
        deep + "\n\"Deep\"=\"value\"",
        "[-HKEY_LOCAL_MACHINE\\Gone]",
    };
    // The file uses \r\n line ends; the unread lines sit inside the Software\Tool section, in
    // blocks split by blank lines.
    const std::string file = "REGEDIT4\r\n\r\n[HKEY_LOCAL_MACHINE\\Software\\Tool]\r\n\"Name\"=\"tool\"\r\n" + unread[0]
                             + "\r\n" + unread[1] + "\r\n" + unread[2] + "\r\n" + unread[3] + "\r\n" + unread[4] + "\r\n\r\n"
                             + unread[5] + "\r\n\r\n" + unread[6] + "\r\n";
    ASSERT_TRUE(host::createFolders(temp_ / "Registry"));
    ASSERT_TRUE(host::replaceFileAtomically(temp_ / "Registry/machine.reg", file));
    // Name is the only value the model reads from Tool; the other lines are held aside and not
    // listed.
    EXPECT_EQ(Registry::read(Hive::LocalMachine).valueNames("Software\\Tool"), std::vector<std::string>{"Name"});

    ASSERT_TRUE(Registry::setDword(Hive::LocalMachine, "Software\\Other", "Count", 3));
    std::string written;
    ASSERT_TRUE(host::readWholeFile(temp_ / "Registry/machine.reg", written, SIZE_MAX));
    // Any \r is stripped from the expected line because the rewrite ends lines with \n alone; each
    // kept line, followed by its newline, must then appear unchanged.
    for (std::string line : unread) {
        for (std::size_t at; (at = line.find("\r")) != std::string::npos;)
            line.erase(at, 1);
        EXPECT_NE(written.find(line + "\n"), std::string::npos) << line << "\nin\n" << written;
    }
    // The kept comment must follow Name directly under the Tool header, so kept lines stay in
    // their key and are not moved elsewhere in the file.
    const std::size_t tool = written.find("[HKEY_LOCAL_MACHINE\\Software\\Tool]\n\"Name\"=\"tool\"\n" + unread[0]);
    EXPECT_NE(tool, std::string::npos) << "the kept lines stay in their key";
    EXPECT_EQ(RegistryHive::parse(written, kMachine).serialise(), written);
    EXPECT_EQ(Registry::getString(Hive::LocalMachine, "Software\\Tool", "Name"), "tool");
    EXPECT_EQ(Registry::getDword(Hive::LocalMachine, "Software\\Other", "Count"), 3u);

    // A value set under the name of a kept line takes its place.
    ASSERT_TRUE(Registry::setString(Hive::LocalMachine, "Software\\Tool", "nine", "now a text"));
    ASSERT_TRUE(host::readWholeFile(temp_ / "Registry/machine.reg", written, SIZE_MAX));
    // Setting "nine" removes the kept "Nine" dword line, since value names match without case,
    // while the unrelated hex(7) List line stays.
    EXPECT_EQ(written.find(unread[3]), std::string::npos);
    EXPECT_NE(written.find(unread[2]), std::string::npos);
}

TEST(RegistryHive, KeptLinesReadBackAsTheyWereWritten)
{
    // Each text, written and read again, writes the same text; the kept
    // lines stay apart however their ends look.
    const char* texts[] = {
        "[HKEY_LOCAL_MACHINE\\A]\r\n\"x\"=hex(0):\r\r\n",
        "[HKEY_LOCAL_MACHINE\\A]\n\"x\"=hex(2):41,\\\n\n\"y\"=hex(7):00\n",
        "\"x\"=hex(2):41,\\\n\n[HKEY_LOCAL_MACHINE\\A]\n\"y\"=dword:00000001\n",
        "[HKEY_LOCAL_MACHINE\\A]\n\"x\"=hex(2):41,\\",
    };
    // Each text must be stable after one pass: a bare \r before \r\n, a continuation followed by a
    // blank line, a continuation before the first section and one at the end of the input.
    for (const char* text : texts) {
        const std::string once = RegistryHive::parse(text, kMachine).serialise();
        EXPECT_EQ(RegistryHive::parse(once, kMachine).serialise(), once) << text;
    }
    // The continuation of x ends at the blank line, so y stays a separate kept line after it and
    // is not joined into x.
    const std::string apart = RegistryHive::parse(texts[1], kMachine).serialise();
    EXPECT_NE(apart.find("\"x\"=hex(2):41,\\\n\n\"y\"=hex(7):00\n"), std::string::npos) << apart;
}

TEST_F(RegistryFolder, AHiveFileThatIsAFifoIsRefusedAtOnce)
{
    ASSERT_TRUE(host::createFolders(temp_ / "Registry"));
    // With a FIFO where the hive file should be, the child returns 0 only when read gives an empty
    // hive and setString fails; its exit code is the test's result.
    ASSERT_EQ(::mkfifo((temp_ / "Registry/machine.reg").c_str(), 0666), 0);
    EXPECT_EQ(testing_support::runInChild([] {
                  return Registry::read(Hive::LocalMachine).subkeys("").empty()
                                 && !Registry::setString(Hive::LocalMachine, "Software", "x", "y")
                             ? 0
                             : 1;
              }),
              0);
    // The path is still a FIFO afterwards, so the failed write did not put a regular file in its
    // place.
    struct stat st;
    ASSERT_EQ(::stat((temp_ / "Registry/machine.reg").c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

// A hive that stands there but cannot be read keeps its values: the change
// fails instead of replacing the hive by one that holds only the change.
// Run in a child without the right to read it (as another user when the
// tests run as root, whom permission bits do not stop).
TEST_F(RegistryFolder, AHiveThatCannotBeReadIsNotReplacedByTheChangeAlone)
{
    ASSERT_TRUE(Registry::setString(Hive::LocalMachine, "Software\\Brantel", "Kept", "yes"));
    const std::string hive = temp_ / "Registry/machine.reg";
    std::string before;
    ASSERT_TRUE(host::readWholeFile(hive, before, SIZE_MAX));
    // The folders are opened to any user so another user can reach the hive, while mode 0 on the
    // hive denies reading to anyone the permission bits bind.
    ASSERT_EQ(::chmod(temp_.path().c_str(), 0755), 0);
    ASSERT_EQ(::chmod((temp_ / "Registry").c_str(), 0777), 0);
    ASSERT_EQ(::chmod(hive.c_str(), 0), 0);
    ::unlink((hive + ".lock").c_str()); // the first write's, which the other user could not open
    const int answer = testing_support::runInChild([] {
        // As root the child switches to group and user 65534 so permission bits apply to it; the
        // group goes first, since after setuid it could no longer change its group, and 77 tells
        // the parent no switch was possible.
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0))
            return 77;
        // 0 means the change was refused, 1 that it went through over a hive it could not read.
        return Registry::setString(Hive::LocalMachine, "Software\\Brantel", "New", "x") ? 1 : 0;
    });
    // Read permission is given back before the skip and the comparison, so the hive can be read
    // below.
    ASSERT_EQ(::chmod(hive.c_str(), 0644), 0);
    if (answer == 77)
        GTEST_SKIP() << "no other user to run as";
    EXPECT_EQ(answer, 0) << "the change was written over a hive it could not read";
    std::string after;
    ASSERT_TRUE(host::readWholeFile(hive, after, SIZE_MAX));
    EXPECT_EQ(after, before);
}

TEST_F(RegistryFolder, MissingFolderReadsEmptyAndWritesCreateIt)
{
    // folder() is the path from the environment with a trailing slash added.
    EXPECT_EQ(Registry::folder(), temp_ / "Registry/");
    EXPECT_TRUE(Registry::read(Hive::CurrentUser).subkeys("").empty());
    EXPECT_FALSE(Registry::getString(Hive::LocalMachine, "Software", "x").has_value());

    ASSERT_TRUE(Registry::setString(Hive::LocalMachine, "SOFTWARE\\Brantel\\Products", "Name", "caf\xC3\xA9"));
    ASSERT_TRUE(Registry::setDword(Hive::CurrentUser, "Software\\Brantel\\Painter", "Zoom", 200));
    EXPECT_EQ(Registry::getString(Hive::LocalMachine, "software\\brantel\\products", "NAME"), "caf\xC3\xA9");
    EXPECT_EQ(Registry::getDword(Hive::CurrentUser, "Software\\Brantel\\Painter", "zoom"), 200u);
    // A text value read as a DWORD gives nothing, and a value set in the user hive is not found in
    // the machine hive.
    EXPECT_FALSE(Registry::getDword(Hive::LocalMachine, "SOFTWARE\\Brantel\\Products", "Name").has_value());
    EXPECT_FALSE(Registry::getDword(Hive::LocalMachine, "Software\\Brantel\\Painter", "Zoom").has_value());
    EXPECT_EQ(Registry::subkeys(Hive::LocalMachine, "Software\\Brantel"), std::vector<std::string>{"Products"});

    std::string machine;
    ASSERT_TRUE(host::readWholeFile(temp_ / "Registry/machine.reg", machine, SIZE_MAX));
    // rfind at position 0 checks that the machine file starts with the header, directly followed
    // by the first key's section.
    EXPECT_EQ(machine.rfind("REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\SOFTWARE]", 0), 0u) << machine;
    std::string user;
    ASSERT_TRUE(host::readWholeFile(temp_ / "Registry/user.reg", user, SIZE_MAX));
    // Zoom 200 is written as dword:000000c8.
    EXPECT_NE(user.find("[HKEY_CURRENT_USER\\Software\\Brantel\\Painter]\n\"Zoom\"=dword:000000c8\n"), std::string::npos);

    EXPECT_TRUE(Registry::deleteValue(Hive::CurrentUser, "Software\\Brantel\\Painter", "ZOOM"));
    EXPECT_FALSE(Registry::deleteValue(Hive::CurrentUser, "Software\\Brantel\\Painter", "Zoom"));
    // Deleting a top key works once; the second call finds nothing and returns false.
    EXPECT_TRUE(Registry::deleteKey(Hive::LocalMachine, "Software"));
    EXPECT_FALSE(Registry::deleteKey(Hive::LocalMachine, "Software"));
    // A callback that returns false still makes update return true.
    EXPECT_TRUE(Registry::update(Hive::LocalMachine, [](RegistryHive&) { return false; }));

    std::vector<std::string> names;
    for (const auto& e : host::listFolder(temp_ / "Registry/", host::ListAll | host::ListHidden))
        names.push_back(e.name);
    // Each hive file leaves a companion .lock file beside it, and nothing else is left in the
    // folder, hidden entries included.
    EXPECT_EQ(names, (std::vector<std::string>{"machine.reg", "machine.reg.lock", "user.reg", "user.reg.lock"}));
}

// A change that fails hands back the cause of the step that failed: the
// registry folder, a hive that cannot be read, its replacement.
TEST_F(RegistryFolder, AFailedChangeHandsBackItsOwnCause)
{
    // cause starts at -1, so reading 0 after the call shows the call wrote it.
    int cause = -1;
    ASSERT_TRUE(Registry::setString(Hive::LocalMachine, "Software", "x", "y", &cause));
    EXPECT_EQ(cause, 0);
    // A missing value makes deleteValue return false yet leaves cause at 0, since nothing failed.
    EXPECT_FALSE(Registry::deleteValue(Hive::LocalMachine, "Software", "missing", &cause));
    EXPECT_EQ(cause, 0) << "nothing to delete is no failure";

    testing_support::DisarmedAtExit reset(host::atomicWriteFault());
    // The armed hook sets errno to ENOSPC and returns true, which makes the atomic write fail as
    // on a full disk; both setDword and deleteKey then hand back ENOSPC.
    host::atomicWriteFault().arm([](std::size_t) {
        errno = ENOSPC;
        return true;
    });
    EXPECT_FALSE(Registry::setDword(Hive::LocalMachine, "Software", "n", 1, &cause));
    EXPECT_EQ(cause, ENOSPC);
    EXPECT_FALSE(Registry::deleteKey(Hive::LocalMachine, "Software", &cause));
    EXPECT_EQ(cause, ENOSPC);
    host::atomicWriteFault().disarm();

    // A folder where the user hive file should be makes reading it fail, and update hands back
    // EISDIR without writing.
    ASSERT_TRUE(host::createFolders(temp_ / "Registry/user.reg/"));
    EXPECT_FALSE(Registry::update(Hive::CurrentUser, [](RegistryHive&) { return true; }, &cause));
    EXPECT_EQ(cause, EISDIR);

    std::ofstream(temp_ / "file") << "x";
    ::setenv("DAPPLEX_REGISTRY_DIR", (temp_ / "file/Registry").c_str(), 1);
    // The registry folder now lies under a regular file, so creating it fails with ENOTDIR.
    EXPECT_FALSE(Registry::setString(Hive::LocalMachine, "Software", "x", "y", &cause));
    EXPECT_EQ(cause, ENOTDIR);
}

// A change whose hive would be larger than its reader takes is refused
// (EFBIG) before anything is written, so the keys the hive holds still
// read: one write of a text as long as the bound, which with its name and
// key takes the hive past it.
TEST_F(RegistryFolder, AChangeThatTheReaderWouldRefuseIsNotWritten)
{
    ASSERT_TRUE(Registry::setString(Hive::LocalMachine, "Software\\Brantel", "Kept", "yes"));
    std::string before;
    ASSERT_TRUE(host::readWholeFile(temp_ / "Registry/machine.reg", before, SIZE_MAX));
    int cause = 0;
    // A text of kMostHiveBytes bytes, together with its name, its key and the rest of the hive, is
    // more than the bound, so the change fails with EFBIG and nothing is written.
    EXPECT_FALSE(Registry::setString(Hive::LocalMachine, "Software\\Brantel", "Name",
                                     std::string(host::kMostHiveBytes, 'n'), &cause));
    EXPECT_EQ(cause, EFBIG);
    std::string after;
    ASSERT_TRUE(host::readWholeFile(temp_ / "Registry/machine.reg", after, SIZE_MAX));
    // EXPECT_TRUE on == keeps a failure from printing the whole, possibly huge, hive; only its
    // size is shown.
    EXPECT_TRUE(after == before) << "the hive holds " << after.size() << " bytes";
    EXPECT_EQ(Registry::getString(Hive::LocalMachine, "Software\\Brantel", "Kept"), "yes");
    // A small value under the same name still writes, so the refusal left the hive usable.
    EXPECT_TRUE(Registry::setString(Hive::LocalMachine, "Software\\Brantel", "Name", "small", &cause));
}

TEST_F(RegistryFolder, DefaultFolderFollowsXdgDataHome)
{
    ::unsetenv("DAPPLEX_REGISTRY_DIR");
    ::setenv("XDG_DATA_HOME", "/data/home", 1);
    // With no override, an absolute XDG_DATA_HOME is the base of the folder.
    EXPECT_EQ(Registry::folder(), "/data/home/brantel-dapplex/registry/");
    ::setenv("XDG_DATA_HOME", "relative", 1); // not absolute: ignored
    std::string home = std::getenv("HOME") ? std::getenv("HOME") : "";
    ::setenv("HOME", "/home/someone", 1);
    // A relative XDG_DATA_HOME is ignored, and the folder is built under HOME/.local/share.
    EXPECT_EQ(Registry::folder(), "/home/someone/.local/share/brantel-dapplex/registry/");
    ::setenv("HOME", home.c_str(), 1);
    ::unsetenv("XDG_DATA_HOME");
}

TEST_F(RegistryFolder, WritersInSeveralProcessesLoseNothing)
{
    constexpr int kProcesses = 8;
    constexpr int kUpdates = 50;
    std::vector<pid_t> children;
    // Each child sets 50 values of its own under one key; a write that started from a hive read
    // before another process's write finished would drop that process's values.
    for (int p = 0; p < kProcesses; ++p) {
        pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            bool ok = true;
            // The call comes before "&& ok", so later writes still run after a failure and the
            // failure is still reported.
            for (int u = 0; u < kUpdates; ++u)
                ok = Registry::setDword(Hive::CurrentUser, "Software\\Race", "p" + std::to_string(p) + "u" + std::to_string(u),
                                        std::uint32_t(p * 1000 + u)) && ok;
            ::_exit(ok ? 0 : 1);
        }
        children.push_back(pid);
    }
    for (pid_t pid : children) {
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        // A child exits 0 only when every one of its writes reported success.
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    RegistryHive hive = Registry::read(Hive::CurrentUser);
    // 8 × 50 = 400 names must all be there, each holding p*1000+u: p 3 and u 7 give 3007.
    EXPECT_EQ(hive.valueNames("Software\\Race").size(), std::size_t(kProcesses * kUpdates));
    for (int p = 0; p < kProcesses; ++p)
        for (int u = 0; u < kUpdates; ++u) {
            auto v = hive.value("Software\\Race", "p" + std::to_string(p) + "u" + std::to_string(u));
            ASSERT_TRUE(v.has_value()) << p << " " << u;
            EXPECT_EQ(v->number, std::uint32_t(p * 1000 + u));
        }
}

} // namespace
