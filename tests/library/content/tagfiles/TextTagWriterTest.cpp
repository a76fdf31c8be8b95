// The text tag writer on trees that setters never make: several tags of one
// name in one container, in a small container and in one large enough to be
// searched through a table, and tags whose data do not fill a whole value
// or hold more than a KUID.
#include "library/content/LogLines.h"
#include "library/content/TagText.h"
#include "FileBytes.h"
#include "TempFolder.h"

#include "content/streams/TBuffer.h"
#include "content/tags/MKBRawDataCore.h"
#include "content/tags/TDBContainerTag.h"
#include "content/values/KUID.h"

#include "host/AtomicFile.h"
#include "host/BoundedRead.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace dapplex;

using namespace tagtest;

namespace {

Ref<MKBChunk> intTag(std::int32_t value)
{
    return TDBContainerTag::NewTag(kMKBInt, MKBRawDataCore::CreateCopy(&value, 4));
}

// The values of the records at depth 0, joined by blanks, each as the text
// behind the tabs.
std::string valuesOf(const std::string& written)
{
    std::string values;
    std::size_t at = written.find("\r\n") + 2;
    while (at < written.size()) {
        const std::size_t end = written.find("\r\n", at);
        const std::string line = written.substr(at, end - at);
        values += (values.empty() ? "" : " ") + line.substr(line.find_last_of('\t') + 1);
        at = end + 2;
    }
    return values;
}

TEST(TextTagWriter, WritesTheFirstTagOfANameForEveryEntryOfIt)
{
    for (int others : {1, 20}) {
        Ref<MKBChunk> root = TDBContainerTag::NewTag(kMKBContainer, nullptr);
        root->Add("dup", intTag(1));
        std::string expected = "1";
        for (int i = 0; i < others; ++i) {
            root->Add(("n" + std::to_string(i)).c_str(), intTag(100 + i));
            expected += " " + std::to_string(100 + i);
        }
        root->Add("DUP", intTag(2));
        root->Add("n0", intTag(3));
        expected += " 1 100";
        EXPECT_EQ(valuesOf(writeTags(TDBContainer(root))), expected) << others;
    }
}

TEST(TextTagWriter, PartValuesWriteOnlyTheWholeOnes)
{
    const unsigned char five[5] = {7, 0, 0, 0, 9};
    const float half = 0.5f;
    unsigned char floatAndMore[6] = {};
    std::memcpy(floatAndMore, &half, 4);
    Ref<MKBChunk> root = TDBContainerTag::NewTag(kMKBContainer, nullptr);
    root->Add("int", TDBContainerTag::NewTag(kMKBInt, MKBRawDataCore::CreateCopy(five, 5)));
    root->Add("short", TDBContainerTag::NewTag(kMKBInt, MKBRawDataCore::CreateCopy(five, 3)));
    root->Add("float", TDBContainerTag::NewTag(kMKBFloat, MKBRawDataCore::CreateCopy(floatAndMore, 6)));
    root->Add("kuid", TDBContainerTag::NewTag(kMKBKUID, MKBRawDataCore::CreateCopy(five, 5)));
    root->Add("text", TDBContainerTag::NewTag(kMKBText, MKBRawDataCore::CreateCopy("a\0b", 3)));
    // "short" holds no whole value and writes none.
    EXPECT_EQ(valuesOf(writeTags(TDBContainer(root))), "7  0.5 <NULL> \"a\"");
}

// A KUID tag names one KUID, or none, alike to the reader of an item's
// KUID, to the text converter and to the text writer: data of 8 bytes the
// KUID they pack, data of any other size none, also where their first 8
// bytes pack one. Written out and read again, such a tag names no KUID.
TEST(TextTagWriter, AKuidTagNamesTheKuidItsReadersTakeOrNone)
{
    unsigned char bytes[16] = {};
    KUID::FromFields(523, 1000, 0).Pack(bytes);
    for (std::uint32_t size : {7u, 8u, 9u, 12u, 16u}) {
        SCOPED_TRACE(size);
        const char* expected = size == 8 ? "<kuid:523:1000>" : "<NULL>";
        Ref<MKBChunk> root = TDBContainerTag::NewTag(kMKBContainer, nullptr);
        root->Add("kuid", TDBContainerTag::NewTag(kMKBKUID, MKBRawDataCore::CreateCopy(bytes, size)));
        const TDBContainer tags(root);
        EXPECT_STREQ(tags.GetWholeKUID(Qor::PString("kuid")).GetText().Text(), expected);
        EXPECT_STREQ(tags.GetString(Qor::PString("kuid")).Text(), expected);
        const std::string written = writeTags(tags);
        EXPECT_EQ(valuesOf(written), expected);
        EXPECT_STREQ(readTags(written).GetWholeKUID(Qor::PString("kuid")).GetText().Text(), expected);
    }
}

template <class T>
TDBContainer listOf(MKBDataType type, std::size_t count, T value)
{
    static_assert(sizeof(T) == 4);
    std::string bytes;
    for (std::size_t i = 0; i < count; ++i)
        bytes.append(reinterpret_cast<const char*>(&value), 4);
    Ref<MKBChunk> root = TDBContainerTag::NewTag(kMKBContainer, nullptr);
    root->Add("list", TDBContainerTag::NewTag(type, MKBRawDataCore::CreateCopy(bytes.data(), unsigned(bytes.size()))));
    return TDBContainer(root);
}

std::string repeated(const std::string& item, std::size_t count)
{
    std::string list = item;
    for (std::size_t i = 1; i < count; ++i)
        list += "," + item;
    return list;
}

// Several values are a float list to the reader, which keeps 256 bytes of
// one: what the writer writes of a list, the reader keeps whole. A float
// list that "%g" makes longer is written without the "0" in front of each
// dot, as the games' own files write it; a list longer even so, and an
// integer list too long, refuse the tree. Values in exponent form make the
// line a text, which is kept whole.
TEST(TextTagWriter, AListIsWrittenOnlyAsLongAsItsReaderKeepsIt)
{
    const struct {
        const char* what;
        TDBContainer tree;
        std::string written; // "" for a refused tree
    } cases[] = {
        {"short", listOf(kMKBFloat, 10, 0.5f), repeated("0.5", 10)},
        {"long as %g", listOf(kMKBFloat, 85, 0.5f), repeated(".5", 85)},
        {"negative", listOf(kMKBFloat, 50, -0.25f), repeated("-.25", 50)},
        {"at the limit", listOf(kMKBFloat, 128, 1.0f), repeated("1", 128)},
        {"past it", listOf(kMKBFloat, 129, 1.0f), ""},
        {"past it without zeros", listOf(kMKBFloat, 60, -0.25f), ""},
        {"integers at the limit", listOf(kMKBInt, 128, std::int32_t(7)), repeated("7", 128)},
        {"integers past it", listOf(kMKBInt, 129, std::int32_t(7)), ""},
        {"exponents", listOf(kMKBFloat, 50, 1e10f), repeated("1e+010", 50)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string file = writeTags(c.tree);
        if (c.written.empty()) {
            EXPECT_EQ(file, "");
            continue;
        }
        EXPECT_EQ(valuesOf(file), c.written);
        Qor::DynamicBuffer memory(const_cast<char*>(file.data()), file.size(), true);
        TBuffer stream(&memory, false);
        TDBContainer back;
        EXPECT_TRUE(ReadTextTagFile(back, stream, false));
        const Ref<MKBRawDataCore> values = back.GetData("list");
        const Ref<MKBRawDataCore> before = c.tree.GetData("list");
        // Read back, integers are floats of the same values.
        if (c.written.find('e') == std::string::npos) {
            ASSERT_TRUE(values);
            ASSERT_EQ(values->Size(), before->Size());
            for (unsigned i = 0; i < values->Size(); i += 4) {
                float read = 0;
                std::memcpy(&read, values->Data() + i, 4);
                std::int32_t asInt = 0;
                float asFloat = 0;
                std::memcpy(&asInt, before->Data() + i, 4);
                std::memcpy(&asFloat, before->Data() + i, 4);
                EXPECT_EQ(read, std::string(c.what).starts_with("integers") ? float(asInt) : asFloat) << i;
            }
        }
    }
}

// Four texts of a few MiB, the last `last` bytes long, at the top level or
// in a block.
TDBContainer bigTexts(std::size_t last, bool inBlock)
{
    TDBContainer texts;
    for (const char* name : {"a", "b", "c"})
        texts.SetString(name, Qor::PString(std::string(std::size_t(4) << 20, *name).c_str()));
    texts.SetString("d", Qor::PString(std::string(last, 'd').c_str()));
    if (!inBlock)
        return texts;
    TDBContainer tree;
    tree.SetContainer("block", texts);
    return tree;
}

// The same tree, its file `size` bytes long.
TDBContainer bigTextsOfFileSize(std::size_t size, bool inBlock)
{
    const std::size_t withOne = writeTags(bigTexts(1, inBlock)).size();
    return bigTexts(size - withOne + 1, inBlock);
}

// No reader of the library reads a text file larger than the bound of
// outside text: the writer writes a file of the bound whole, and refuses a
// tree one byte larger, whichever line takes it past (the tag named in the
// "TagFile" log channel), or a text larger than the bound alone.
TEST(TextTagWriter, AFileIsWrittenUpToTheBoundItsReaderReads)
{
    constexpr std::size_t kBound = host::kMostTextFileBytes;
    const std::string past = "takes the file past the 16777216 bytes that its reader reads";
    const struct {
        const char* what;
        TDBContainer tree;
        const char* refusedAt; // nullptr for a tree written
    } cases[] = {
        {"at the bound", bigTextsOfFileSize(kBound, false), nullptr},
        {"at the bound in a block", bigTextsOfFileSize(kBound, true), nullptr},
        {"a byte past at a text", bigTextsOfFileSize(kBound + 1, false), "'d'"},
        {"a byte past at a block's end", bigTextsOfFileSize(kBound + 1, true), "'block'"},
        {"one text past alone", bigTexts(kBound, false), "'d'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string file;
        bool writable = false;
        std::vector<std::string> lines;
        {
            const logtest::LogLines log;
            file = writeTags(c.tree);
            writable = TextTagFileWritable(c.tree);
            lines = log.lines;
        }
        EXPECT_EQ(writable, c.refusedAt == nullptr);
        if (c.refusedAt) {
            EXPECT_EQ(file.size(), 0u);
            ASSERT_EQ(lines.size(), 2u); // the write's and the check's
            EXPECT_NE(lines[0].find(std::string(c.refusedAt) + " " + past), std::string::npos) << lines[0];
            continue;
        }
        EXPECT_TRUE(lines.empty());
        ASSERT_EQ(file.size(), kBound);
        Qor::DynamicBuffer memory(const_cast<char*>(file.data()), file.size(), true);
        TBuffer stream(&memory, false);
        TDBContainer back;
        ASSERT_TRUE(ReadTextTagFile(back, stream, false));
        const TDBContainer& texts = std::string(c.what).ends_with("block") ? c.tree.GetContainer("block") : c.tree;
        const TDBContainer& read = std::string(c.what).ends_with("block") ? back.GetContainer("block") : back;
        for (const char* name : {"a", "b", "c", "d"})
            EXPECT_TRUE(str(read.GetString(name)) == str(texts.GetString(name))) << name;
    }
}

// The refusal of a file too large fails a replacement that the writer
// feeds with EFBIG, and leaves the old file as it was.
TEST(TextTagWriter, AFileTooLargeFailsItsReplacementWithItsCause)
{
    testing_support::TempFolder dir;
    const std::string path = dir / "config.txt";
    testing_support::writeFile(path, "kept");
    const TDBContainer tree = bigTexts(host::kMostTextFileBytes, false);
    int cause = 0;
    EXPECT_FALSE(host::replaceFileAtomicallyWith(path, [&tree](int fd) { return WriteTextTagFileTo(tree, fd); }, &cause));
    EXPECT_EQ(cause, EFBIG);
    EXPECT_TRUE(testing_support::fileBytes(path) == "kept");
}

} // namespace
