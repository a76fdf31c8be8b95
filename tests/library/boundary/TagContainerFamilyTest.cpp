// The TDB_ functions as a foreign program sees them: libdapplex.so loaded by
// name, every function bound by its plain name, handles kept as opaque
// pointers. The library stays loaded for the whole run, as a program's
// would.
#include "TempFolder.h"
#include "FileBytes.h"
#include "PathOfLength.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cmath>
#include <fstream>
#include <string>

namespace {

using Handle = void*;

struct TagFunctions {
    Handle (*create)();
    Handle (*open)(const char*);
    bool (*write)(Handle, const char*);
    void (*close)(Handle);
    int (*count)(Handle);
    int (*find)(Handle, const char*);
    void (*name)(Handle, int, char*);
    void (*stringAt)(Handle, int, char*);
    void (*stringNamed)(Handle, const char*, char*);
    void (*kuidAt)(Handle, int, char*);
    void (*kuidNamed)(Handle, const char*, char*);
    void (*floatAt)(Handle, int, float*);
    void (*floatNamed)(Handle, const char*, float*);
    void (*intAt)(Handle, int, int*);
    void (*intNamed)(Handle, const char*, int*);
    Handle (*childAt)(Handle, int);
    Handle (*childNamed)(Handle, const char*);
    void (*setInt)(Handle, const char*, int);
    void (*setFloat)(Handle, const char*, float);
    void (*setString)(Handle, const char*, const char*);
    void (*setChild)(Handle, const char*, Handle);
};

template <class F>
void bind(void* library, const char* symbol, F& f)
{
    f = reinterpret_cast<F>(::dlsym(library, symbol));
    ASSERT_NE(f, nullptr) << symbol;
}

const TagFunctions& tdb()
{
    static TagFunctions f = [] {
        TagFunctions t{};
        void* library = ::dlopen((std::string(DAPPLEX_BIN_DIR) + "/libdapplex.so").c_str(), RTLD_NOW | RTLD_LOCAL);
        EXPECT_NE(library, nullptr) << ::dlerror();
        if (!library)
            return t;
        bind(library, "TDB_CreateTagContainer", t.create);
        bind(library, "TDB_OpenTagContainer", t.open);
        bind(library, "TDB_WriteTagContainer", t.write);
        bind(library, "TDB_CloseTagContainer", t.close);
        bind(library, "TDB_CountTags", t.count);
        bind(library, "TDB_FindTagByName", t.find);
        bind(library, "TDB_GetTagName", t.name);
        bind(library, "TDB_GetTagAsString", t.stringAt);
        bind(library, "TDB_GetNamedTagAsString", t.stringNamed);
        bind(library, "TDB_GetTagAsKUIDString", t.kuidAt);
        bind(library, "TDB_GetNamedTagAsKUIDString", t.kuidNamed);
        bind(library, "TDB_GetTagAsFloat", t.floatAt);
        bind(library, "TDB_GetNamedTagAsFloat", t.floatNamed);
        bind(library, "TDB_GetTagAsInt", t.intAt);
        bind(library, "TDB_GetNamedTagAsInt", t.intNamed);
        bind(library, "TDB_GetTagAsTagContainer", t.childAt);
        bind(library, "TDB_GetNamedTagAsTagContainer", t.childNamed);
        bind(library, "TDB_SetNamedTagAsInt", t.setInt);
        bind(library, "TDB_SetNamedTagAsFloat", t.setFloat);
        bind(library, "TDB_SetNamedTagAsString", t.setString);
        bind(library, "TDB_SetNamedTagAsTagContainer", t.setChild);
        return t;
    }();
    return f;
}

class TagContainerFamily : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_NE(tdb().setChild, nullptr); }

    // A caller's 512-character buffer, filled with a mark first so that
    // every call is seen to write it.
    struct Out {
        char text[512];
        Out() { std::fill(std::begin(text), std::end(text), '#'); }
        std::string str() const { return std::string(text); }
    };
    static std::string nameAt(Handle h, int i)
    {
        Out out;
        tdb().name(h, i, out.text);
        return out.str();
    }
    static std::string stringNamed(Handle h, const char* n)
    {
        Out out;
        tdb().stringNamed(h, n, out.text);
        return out.str();
    }
    static std::string stringAt(Handle h, int i)
    {
        Out out;
        tdb().stringAt(h, i, out.text);
        return out.str();
    }
    static std::string kuidAt(Handle h, int i)
    {
        Out out;
        tdb().kuidAt(h, i, out.text);
        return out.str();
    }
    static std::string kuidNamed(Handle h, const char* n)
    {
        Out out;
        tdb().kuidNamed(h, n, out.text);
        return out.str();
    }
    static int intNamed(Handle h, const char* n)
    {
        int v = -99;
        tdb().intNamed(h, n, &v);
        return v;
    }
};

TEST_F(TagContainerFamily, SettersReplaceAndAppendWhileGettersConvert)
{
    const TagFunctions& t = tdb();
    Handle h = t.create();
    ASSERT_NE(h, nullptr);
    t.setInt(h, "Width", 1);
    t.setInt(h, "height", 2);
    t.setInt(h, "WIDTH", 3);
    t.setFloat(h, "scale", 2.5f);
    t.setString(h, "kuid", "<kuid:12:34>");
    t.setString(h, "none", nullptr);

    EXPECT_EQ(t.count(h), 5);
    EXPECT_EQ(nameAt(h, 0), "height");
    EXPECT_EQ(nameAt(h, 1), "width");
    EXPECT_EQ(t.find(h, "width"), 1);
    EXPECT_EQ(t.find(h, "Width"), -1);
    EXPECT_EQ(t.find(h, "missing"), -1);
    EXPECT_EQ(intNamed(h, "Width"), 3);

    int i = -99;
    float f = -99;
    t.intAt(h, 0, &i);
    EXPECT_EQ(i, 2);
    t.floatAt(h, 2, &f);
    EXPECT_EQ(f, 2.5f);
    t.floatNamed(h, "SCALE", &f);
    EXPECT_EQ(f, 2.5f);
    EXPECT_EQ(intNamed(h, "scale"), 2);
    EXPECT_EQ(stringAt(h, 1), "3");
    EXPECT_EQ(stringNamed(h, "scale"), "2.5");
    EXPECT_EQ(stringNamed(h, "none"), "");

    EXPECT_EQ(kuidAt(h, 3), "<kuid:12:34>");
    EXPECT_EQ(kuidNamed(h, "KUID"), "<kuid:12:34>");
    EXPECT_EQ(kuidAt(h, 4), "<kuid:-1:-1>"); // an empty text reads as the packed null KUID
    EXPECT_EQ(kuidNamed(h, "missing"), "");
    t.close(h);
}

TEST_F(TagContainerFamily, ChildHandlesShareTheirContainer)
{
    const TagFunctions& t = tdb();
    Handle parent = t.create();
    Handle child = t.create();
    t.setChild(parent, "empty", child);
    EXPECT_EQ(t.childNamed(parent, "empty"), nullptr);
    EXPECT_EQ(kuidAt(parent, 0), "<NULL>");
    EXPECT_EQ(kuidNamed(parent, "empty"), "");

    t.setInt(child, "x", 1);
    t.setChild(parent, "Again", child);
    Handle a = t.childNamed(parent, "EMPTY");
    Handle b = t.childAt(parent, 1);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    t.setInt(a, "y", 2);
    EXPECT_EQ(intNamed(b, "y"), 2);
    EXPECT_EQ(intNamed(child, "y"), 2);
    EXPECT_EQ(t.childAt(parent, 9), nullptr);

    // A container never becomes its own descendant.
    t.setChild(child, "loop", parent);
    t.setChild(parent, "self", parent);
    EXPECT_EQ(t.count(child), 2);
    EXPECT_EQ(t.count(parent), 2);
    for (Handle h : {a, b, child, parent})
        t.close(h);
}

TEST_F(TagContainerFamily, WritesAndOpensTextTagFiles)
{
    const TagFunctions& t = tdb();
    testing_support::TempFolder folder;
    Handle h = t.create();
    t.setString(h, "name", "Caf\xc3\xa9 \"Express\"");
    t.setInt(h, "n", 7);
    const std::string path = folder / "Config.txt";
    EXPECT_TRUE(t.write(h, path.c_str()));
    EXPECT_TRUE(t.write(h, (folder / "config.TXT").c_str())); // the same file, in another case
    EXPECT_FALSE(t.write(h, (folder / "config.dat").c_str()));
    EXPECT_FALSE(t.write(h, ""));
    EXPECT_FALSE(t.write(nullptr, path.c_str()));

    const std::string bytes = testing_support::fileBytes(path);
    EXPECT_EQ(bytes, "\xEF\xBB\xBF\r\nname\t\t\t\t\t\t\t\"Caf\xc3\xa9 'Express'\"\r\nn\t\t\t\t\t\t\t7\r\n");

    std::ofstream(folder / "other.cfg", std::ios::binary) << "Name \"caf\xe9\"\n";
    Handle read = t.open((folder / "OTHER.cfg").c_str());
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(stringNamed(read, "name"), "caf\xc3\xa9");
    t.close(read);

    std::ofstream(folder / "empty.txt") << "\n\n";
    EXPECT_EQ(t.open((folder / "empty.txt").c_str()), nullptr);
    EXPECT_EQ(t.open((folder / "missing.txt").c_str()), nullptr);
    EXPECT_EQ(t.open(""), nullptr);
    EXPECT_EQ(t.open(nullptr), nullptr);
    t.close(h);
}

// ".chump" and ".cdp" write the binary form, whose names hold at most 254
// bytes: a longer one fails the write, and the file stays as it was.
TEST_F(TagContainerFamily, BinaryFormsRefuseANameTheyCannotHold)
{
    const TagFunctions& t = tdb();
    testing_support::TempFolder folder;
    for (const char* file : {"config.chump", "pack.cdp"}) {
        SCOPED_TRACE(file);
        const std::string path = folder / file;
        Handle h = t.create();
        t.setInt(h, std::string(254, 'n').c_str(), 1);
        ASSERT_TRUE(t.write(h, path.c_str()));
        const std::string before = testing_support::fileBytes(path);
        EXPECT_EQ(before.substr(0, 4), "MKB$");
        t.setInt(h, std::string(255, 'n').c_str(), 2);
        EXPECT_FALSE(t.write(h, path.c_str()));
        EXPECT_EQ(testing_support::fileBytes(path), before);
        EXPECT_TRUE(t.write(h, (folder / "config.txt").c_str())); // the text form holds it
        t.close(h);
    }
}

// The text form keeps names of up to 511 bytes: a longer one fails the
// write, the file stays as it was, and none is made where there was none.
TEST_F(TagContainerFamily, TheTextFormRefusesANameItCannotHold)
{
    const TagFunctions& t = tdb();
    testing_support::TempFolder folder;
    const std::string path = folder / "config.txt", fresh = folder / "fresh.txt";
    Handle h = t.create();
    t.setInt(h, std::string(511, 'n').c_str(), 1);
    ASSERT_TRUE(t.write(h, path.c_str()));
    const std::string before = testing_support::fileBytes(path);
    t.setString(h, std::string(600, 'n').c_str(), "long");
    EXPECT_FALSE(t.write(h, path.c_str()));
    EXPECT_EQ(testing_support::fileBytes(path), before);
    EXPECT_FALSE(t.write(h, fresh.c_str()));
    EXPECT_FALSE(std::ifstream(fresh).good());
    t.close(h);
}

// No file is opened by a path of 260 bytes or more: none is written there
// in either form, while one just short of it opens again.
TEST_F(TagContainerFamily, NoFileIsWrittenThatOpenCouldNotRead)
{
    const TagFunctions& t = tdb();
    testing_support::TempFolder folder;
    Handle h = t.create();
    t.setInt(h, "n", 7);
    for (const char* leaf : {"config.txt", "config.chump"}) {
        for (const std::size_t length : {259, 260}) {
            SCOPED_TRACE(std::string(leaf) + " of " + std::to_string(length));
            const std::string path = testing_support::pathOfLength(folder.path(), length, leaf);
            EXPECT_EQ(t.write(h, path.c_str()), length < 260);
            EXPECT_EQ(std::ifstream(path).good(), length < 260);
            if (length < 260 && std::string(leaf) == "config.txt") {
                Handle read = t.open(path.c_str());
                EXPECT_EQ(intNamed(read, "n"), 7);
                t.close(read);
            }
        }
    }
    t.close(h);
}

// A file read in part opens, and what was read can be looked at, changed
// and written elsewhere; written back over its own file, in any spelling of
// its name, it would lose the rest of the file: that write fails and the
// file stays as it was. A file read whole is written back as ever.
TEST_F(TagContainerFamily, AContainerReadInPartIsNotWrittenBackOverItsFile)
{
    const TagFunctions& t = tdb();
    testing_support::TempFolder folder;
    const std::string head = "username \"first\"\n", tail = "description \"kept\"\n";
    const std::string readInPart[] = {
        head + "}\n" + tail,                                        // a stray "}"
        head + "note \"a" + std::string(1, '\0') + "b\"\n" + tail, // a NUL byte
        head + std::string(600, 'n') + " 1\n" + tail,               // a name cut at its limit
    };
    const std::string path = folder / "Config.txt", copy = folder / "copy.txt";
    for (const std::string& bytes : readInPart) {
        SCOPED_TRACE(bytes.substr(head.size(), 12));
        std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
        Handle h = t.open(path.c_str());
        ASSERT_NE(h, nullptr);
        EXPECT_EQ(stringNamed(h, "username"), "first");
        t.setString(h, "name", "edited");
        EXPECT_FALSE(t.write(h, path.c_str()));
        EXPECT_FALSE(t.write(h, (folder / "CONFIG.TXT").c_str()));
        EXPECT_EQ(testing_support::fileBytes(path), bytes);
        EXPECT_TRUE(t.write(h, copy.c_str()));
        Handle written = t.open(copy.c_str());
        EXPECT_EQ(stringNamed(written, "name"), "edited");
        t.close(written);
        t.close(h);
    }

    std::ofstream(path, std::ios::binary | std::ios::trunc) << head + tail;
    Handle h = t.open(path.c_str());
    t.setString(h, "name", "edited");
    EXPECT_TRUE(t.write(h, path.c_str()));
    t.close(h);
    h = t.open(path.c_str());
    EXPECT_EQ(stringNamed(h, "description"), "kept");
    EXPECT_EQ(stringNamed(h, "name"), "edited");
    t.close(h);
}

TEST_F(TagContainerFamily, NullHandlesNamesAndOutOfRangeIndexesAnswerDefaults)
{
    const TagFunctions& t = tdb();
    Handle h = t.create();
    t.setInt(h, "a", 1);
    for (Handle x : {Handle(nullptr), h}) {
        const int bad = x ? 5 : 0;
        EXPECT_EQ(nameAt(x, bad), "");
        EXPECT_EQ(stringAt(x, bad), "");
        EXPECT_EQ(kuidAt(x, bad), "");
        EXPECT_EQ(stringNamed(x, nullptr), "");
        EXPECT_EQ(kuidNamed(x, ""), "");
        EXPECT_EQ(intNamed(x, nullptr), 0);
        int i = -99;
        float f = -99;
        t.intAt(x, -1, &i);
        t.floatAt(x, bad, &f);
        EXPECT_EQ(i, 0);
        EXPECT_EQ(f, 0.0f);
        t.floatNamed(x, "", &f);
        EXPECT_EQ(t.childAt(x, bad), nullptr);
        EXPECT_EQ(t.childNamed(x, nullptr), nullptr);
        EXPECT_EQ(t.find(x, nullptr), -1);
        t.setInt(x, nullptr, 1);
        t.setFloat(x, "", 1);
        t.setString(x, nullptr, "x");
        t.setChild(x, "c", nullptr);
    }
    EXPECT_EQ(t.count(nullptr), 0);
    EXPECT_EQ(t.count(h), 1);
    t.setInt(nullptr, "a", 1);
    t.intAt(h, 0, nullptr);
    t.close(nullptr);
    t.close(h);
}

TEST_F(TagContainerFamily, LongTextsAreCutToTheCallersBuffer)
{
    const TagFunctions& t = tdb();
    Handle h = t.create();
    const std::string longText(2000, 'x');
    t.setString(h, longText.c_str(), longText.c_str());
    char out[600];
    std::fill(std::begin(out), std::end(out), '#');
    t.stringNamed(h, longText.c_str(), out);
    EXPECT_EQ(std::string(out), std::string(511, 'x'));
    EXPECT_EQ(out[512], '#');
    t.name(h, 0, out);
    EXPECT_EQ(std::string(out), std::string(511, 'x'));
    t.close(h);
}

// A chain of containers built parent first, `depth` containers deep below
// the handle, with a tag "end" in the deepest.
Handle chainOf(const TagFunctions& t, int depth)
{
    Handle top = t.create();
    Handle at = top;
    for (int i = 0; i < depth; ++i) {
        Handle child = t.create();
        t.setChild(at, "c", child);
        if (at != top)
            t.close(at);
        at = child;
    }
    t.setInt(at, "end", 1);
    if (at != top)
        t.close(at);
    return top;
}

// However deep a tree, closing it takes no stack per level, and no write
// answers true for a tree that would not read back whole.
TEST_F(TagContainerFamily, DeepChainsAreRefusedByTheWritersAndClosedWhole)
{
    const TagFunctions& t = tdb();
    testing_support::TempFolder folder;
    const std::string txt = folder / "deep.txt", chump = folder / "deep.chump";
    Handle deep = chainOf(t, 100000);
    EXPECT_FALSE(t.write(deep, txt.c_str()));
    EXPECT_FALSE(t.write(deep, chump.c_str()));
    EXPECT_FALSE(std::ifstream(txt).good());
    EXPECT_FALSE(std::ifstream(chump).good());
    t.close(deep);

    // Right at the readers' limit both forms are written and read back.
    for (const std::string& path : {txt, chump}) {
        Handle deepest = chainOf(t, 1000);
        ASSERT_TRUE(t.write(deepest, path.c_str())) << path;
        t.close(deepest);
        Handle tooDeep = chainOf(t, 1001);
        EXPECT_FALSE(t.write(tooDeep, (path + ".2").c_str())) << path;
        t.close(tooDeep);
    }
    Handle read = t.open(txt.c_str());
    ASSERT_NE(read, nullptr);
    Handle at = read;
    for (int i = 0; i < 1000 && at; ++i) {
        Handle next = t.childNamed(at, "c");
        if (at != read)
            t.close(at);
        at = next;
    }
    ASSERT_NE(at, nullptr);
    int end = 0;
    t.intNamed(at, "end", &end);
    EXPECT_EQ(end, 1);
    t.close(at);
    t.close(read);
}

} // namespace
