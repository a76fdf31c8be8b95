// The "dsid" text of an asset's files: the worked values of the format, what
// is and is not counted, and the comparison with the stored text.
#include "content/packages/DsidChecksum.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using namespace dapplex;

namespace {

Ref<MKBRawDataCore> bytes(const char* text) { return MKBRawDataCore::CreateCopy(text, std::uint32_t(std::strlen(text))); }

// Builds a files container whose entries are named f0, f1, and so on in the order of the blocks,
// each holding its block's bytes without the terminating zero.
TDBContainer filesOf(const std::vector<const char*>& blocks)
{
    TDBContainer files;
    files.EnsureCreated();
    int n = 0;
    for (const char* block : blocks)
        files.SetData(Qor::PString(("f" + std::to_string(n++)).c_str()), bytes(block));
    return files;
}

std::string sumText(const DsidChecksum& sum) { return DsidText(sum).Text(); }

TEST(DsidChecksum, WorkedValues)
{
    struct Case {
        std::vector<const char*> blocks;
        const char* expected;
    };
    // Some trailing bytes do not change the text: "abc" and "abcd" both give "0:1", and "abcdefgh"
    // and "abcdefghij" give the same text, while "abcde" gives another.
    const Case cases[] = {
        {{}, "0:0"},
        {{"abc"}, "0:1"},
        {{"abcd"}, "0:1"},
        {{"abcdefgh"}, "8:1650218576"},
        {{"abcdefghij"}, "8:1650218576"},
        {{"abcde"}, "4:-926497597"},
        {{"abcdefgh", "abcdefghij"}, "16:-994530144"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(sumText(ContainerChecksum(filesOf(c.blocks))), c.expected) << c.expected;

    // Adding one default checksum to another gives "0:1", not the "0:0" of a container that holds
    // no blocks.
    DsidChecksum empty;
    EXPECT_EQ(sumText(empty.Add(DsidChecksum())), "0:1");
}

TEST(DsidChecksum, CountsRawDataUnderFilesOnly)
{
    TDBContainer asset;
    asset.EnsureCreated();
    TDBContainer files = filesOf({"abcdefgh"});
    TDBContainer sub = filesOf({"abcdefghij"});
    sub.SetString(Qor::PString("note"), Qor::PString("text is not counted"));
    sub.SetInt(Qor::PString("number"), 12345678);
    files.SetContainer(Qor::PString("sub"), sub);
    TDBContainer empty;
    empty.EnsureCreated();
    asset.SetContainer(Qor::PString("files"), files);
    asset.SetData(Qor::PString("thumbnail"), bytes("outside files"));
    // The sub-folder's block counts exactly as a second top-level block does in WorkedValues. Its
    // string, its int and the thumbnail outside "files" leave the text unchanged.
    EXPECT_EQ(sumText(AssetFilesChecksum(asset)), "16:-994530144");

    TDBContainer bare;
    bare.EnsureCreated();
    // An asset with no "files" gives "0:0". A "files" holding only an empty folder gives "0:1",
    // the same as two default checksums added.
    EXPECT_EQ(sumText(AssetFilesChecksum(bare)), "0:0");
    TDBContainer withEmptyFolder;
    withEmptyFolder.EnsureCreated();
    TDBContainer folders = filesOf({});
    folders.SetContainer(Qor::PString("empty"), empty);
    withEmptyFolder.SetContainer(Qor::PString("files"), folders);
    EXPECT_EQ(sumText(AssetFilesChecksum(withEmptyFolder)), "0:1");
}

TEST(DsidChecksum, AnAssetIsValidatedByItsExactText)
{
    TDBContainer asset;
    asset.EnsureCreated();
    TDBContainer files = filesOf({"abcdefgh"});
    asset.SetContainer(Qor::PString("files"), files);
    // Without a "dsid" string the asset is not validated.
    EXPECT_FALSE(AssetIsValidated(asset));
    asset.SetString(Qor::PString("dsid"), Qor::PString("8:1650218576"));
    EXPECT_TRUE(AssetIsValidated(asset));
    // The stored text must match whole, so a trailing space or a sum one off fails.
    asset.SetString(Qor::PString("dsid"), Qor::PString("8:1650218576 "));
    EXPECT_FALSE(AssetIsValidated(asset));
    asset.SetString(Qor::PString("dsid"), Qor::PString("8:1650218577"));
    EXPECT_FALSE(AssetIsValidated(asset));
}

} // namespace
