// The codec factories: the built-in codecs without arguments, and codecs of
// a plug-in library through the same interface.
#include "PluginTestSupport.h"
#include "Qor/Tarvik/cipher/BFEncrypt.h"
#include "Qor/Tarvik/cipher/Encrypt.h"
#include "Qor/Tarvik/codecs/Compress.h"
#include "Qor/Tarvik/codecs/LZSSCompress.h"
#include "Qor/Tarvik/plugins/PluginSystem.h"

#include <cstring>

namespace {

using Qor::UId;

class CodecFactoryTest : public PluginFolder {};

TEST_F(CodecFactoryTest, TheDefaultFormsMakeTheBuiltInCodecs)
{
    Qor::Compress* a = Qor::Compress::CreateInstance();
    Qor::Compress* b = Qor::Compress::CreateInstance();
    ASSERT_TRUE(a && b);
    EXPECT_NE(a, b);
    EXPECT_TRUE(dynamic_cast<Qor::LZSSCompress*>(a));
    EXPECT_EQ(a->GetFactory(), nullptr);
    Qor::Encrypt* cipher = Qor::Encrypt::CreateInstance();
    ASSERT_TRUE(cipher);
    EXPECT_TRUE(dynamic_cast<Qor::BFEncrypt*>(cipher));
    a->Release();
    b->Release();
    cipher->Release();
    EXPECT_EQ(Qor::Compress::uid, UId(COMPRESS_GROUP_ID));
    EXPECT_EQ(Qor::Encrypt::uid, UId(ENCRYPT_GROUP_ID));
    // Nothing plug-in was needed, so the plug-in system never came up.
    EXPECT_EQ(Qor::PluginBase::System(), nullptr);
}

TEST_F(CodecFactoryTest, PluginCodecsWorkThroughTheSameInterface)
{
    WriteIni(StandardIni());
    const std::string library = CopyLibrary("CodecPlugins.so");

    EXPECT_EQ(Qor::Compress::CreateInstance(UId("99999999-0000-4000-8000-000000000000")), nullptr);
    EXPECT_FALSE(IsLoaded(library));

    Qor::Compress* store = Qor::Compress::CreateInstance(UId(OLD_STORE_ID));
    ASSERT_TRUE(store);
    EXPECT_EQ(store->GetID(), UId(STORE_ID));
    EXPECT_EQ(store->GetName(), Qor::PString("Store"));
    unsigned char packed[16], plain[16];
    const unsigned n = store->CompressBuffer(packed, sizeof packed, "payload", 7, 9);
    ASSERT_EQ(n, 8u);
    ASSERT_EQ(store->DecompressBuffer(plain, sizeof plain, packed, n), 7u);
    EXPECT_EQ(std::memcmp(plain, "payload", 7), 0);

    // Not ready: nothing handed out, and the instance is gone at once.
    EXPECT_EQ(Qor::Compress::CreateInstance(Qor::PString("Refuser")), nullptr);
    EXPECT_EQ(LiveInstances(library), 1);
    // A cipher's name looked up among compressors finds nothing.
    EXPECT_EQ(Qor::Compress::CreateInstance(Qor::PString("Xor")), nullptr);

    Qor::Encrypt* cipher = Qor::Encrypt::CreateInstance(Qor::PString("Xor"));
    ASSERT_TRUE(cipher);
    unsigned char data[4] = {1, 2, 3, 4};
    EXPECT_EQ(cipher->EncryptBuffer(data, 4), Qor::Encrypt::OK);
    EXPECT_EQ(data[0], 1 ^ 0x5A);
    EXPECT_EQ(cipher->DecryptBuffer(data, 4), Qor::Encrypt::OK);
    EXPECT_EQ(data[3], 4);
    Qor::Encrypt* byId = Qor::Encrypt::CreateInstance(UId(XOR_ID));
    ASSERT_TRUE(byId);
    EXPECT_EQ(LiveInstances(library), 3);

    store->Release();
    cipher->Release();
    EXPECT_TRUE(IsLoaded(library));
    byId->Release();
    EXPECT_FALSE(IsLoaded(library));
}

} // namespace
