// The codec factories: the built-in codecs without arguments, and codecs of
// a plug-in library through the same interface.
#include "PluginTestSupport.h"
#include "Qor/Tarvik/cipher/BFEncrypt.h"
#include "Qor/Tarvik/cipher/Encrypt.h"
#include "Qor/Tarvik/codecs/Compress.h"
#include "Qor/Tarvik/codecs/LZSSCompress.h"
#include "Qor/Tarvik/diagnostics/ExceptionHandler.h"
#include "Qor/Tarvik/diagnostics/Exception.h"
#include "Qor/Tarvik/memory/Alloc.h"
#include "Qor/Tarvik/plugins/PluginSystem.h"
#include "Qor/Tarvik/threads/Thread.h"
#include "ChildProcess.h"

#include <atomic>
#include <cstring>
#include <functional>
#include <iterator>
#include <vector>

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

// Left out of the sanitizer builds: a sanitizer's shadow memory does not fit
// under an address-space limit.
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
// Run in a child whose address space may grow by 16 MiB only, with every
// block of the codecs' sizes taken: the default forms give null. The
// child's status: 0 then, 1 when one made an instance, 2 when one threw.
TEST_F(CodecFactoryTest, TheDefaultFormsGiveNullWhenMemoryRunsOut)
{
    const int status = testing_support::runInChild([] {
        std::vector<void*> taken;
        taken.reserve(std::size_t(1) << 22);
        testing_support::limitAddressSpaceGrowth(rlim_t(16) << 20);
        for (std::size_t size : {sizeof(Qor::LZSSCompress), sizeof(Qor::BFEncrypt)})
            for (;;) {
                void* block = Qor::Alloc::New(size);
                if (!block || taken.size() == taken.capacity())
                    break;
                taken.push_back(block);
            }
        int result = 0;
        try {
            if (Qor::Compress* compressor = Qor::Compress::CreateInstance()) {
                compressor->Release();
                result = 1;
            }
            if (Qor::Encrypt* cipher = Qor::Encrypt::CreateInstance()) {
                cipher->Release();
                result = 1;
            }
        } catch (...) {
            result = 2;
        }
        for (void* block : taken)
            Qor::Alloc::Delete(block);
        return result;
    }, 60);
    EXPECT_EQ(status, 0);
}
#endif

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

// A faulty plug-in whose creation or readiness check throws (memory
// running out inside it among the causes) gives null like any refusal: no
// exception comes out, no instance is left, and the library is let go.
TEST_F(CodecFactoryTest, APluginWhoseCreationThrowsGivesNullAndIsLetGo)
{
    WriteIni("-PluginGroup=Compressors:" COMPRESS_GROUP_ID ",Ciphers:" ENCRYPT_GROUP_ID "\n"
             "-Plugin=CodecPlugins:Thrower:" THROWER_ID ":" COMPRESS_GROUP_ID
             ",CodecPlugins:InitThrower:" INIT_THROWER_ID ":" COMPRESS_GROUP_ID
             ",CodecPlugins:InitFaulter:" INIT_FAULTER_ID ":" COMPRESS_GROUP_ID
             ",CodecPlugins:ThrowingXor:" THROWING_CIPHER_ID ":" ENCRYPT_GROUP_ID "\n");
    const std::string library = CopyLibrary("CodecPlugins.so");
    const std::function<void*()> creations[] = {
        [] { return Qor::Compress::CreateInstance(UId(THROWER_ID)); },
        [] { return Qor::Compress::CreateInstance(Qor::PString("Thrower")); },
        [] { return Qor::Compress::CreateInstance(UId(INIT_THROWER_ID)); },
        // What it throws is destroyed before its library goes.
        [] { return Qor::Compress::CreateInstance(UId(INIT_FAULTER_ID)); },
        [] { return Qor::Encrypt::CreateInstance(UId(THROWING_CIPHER_ID)); },
        [] { return Qor::Encrypt::CreateInstance(Qor::PString("ThrowingXor")); },
    };
    for (std::size_t i = 0; i < std::size(creations); ++i) {
        void* made = reinterpret_cast<void*>(1);
        EXPECT_NO_THROW(made = creations[i]()) << i;
        EXPECT_EQ(made, nullptr) << i;
        EXPECT_FALSE(IsLoaded(library)) << i;
    }
}

// A Thread::End inside a plug-in's creation or readiness check is the
// thread's own end, not a failure to turn into null: it ends the thread
// with its code, and the type and the instance are let go of all the same.
TEST_F(CodecFactoryTest, AThreadEndInsideAPluginEndsTheThread)
{
    WriteIni("-PluginGroup=Compressors:" COMPRESS_GROUP_ID "\n"
             "-Plugin=EndingPlugin:Ender:" ENDER_ID ":" COMPRESS_GROUP_ID
             ",EndingPlugin:InitEnder:" INIT_ENDER_ID ":" COMPRESS_GROUP_ID "\n");
    const std::string library = CopyLibrary("EndingPlugin.so");
    static std::atomic<bool> returned;
    for (const char* id : {ENDER_ID, INIT_ENDER_ID}) {
        SCOPED_TRACE(id);
        returned = false;
        Qor::Thread thread(
            [](void* which) -> unsigned {
                (void)Qor::Compress::CreateInstance(UId(static_cast<const char*>(which)));
                returned = true;
                return 1;
            },
            const_cast<char*>(id));
        ASSERT_TRUE(thread.Lock(10000));
        EXPECT_EQ(thread.Terminate(), 7u);
        EXPECT_FALSE(returned);
        EXPECT_FALSE(IsLoaded(library));
    }
}

// A Thread::End inside a library's entry point ends the thread the same way:
// the library is let go of, as one whose entry point failed, each time.
TEST_F(CodecFactoryTest, AThreadEndInsideALibrarysEntryPointLetsTheLibraryGo)
{
    WriteIni("-PluginGroup=Compressors:" COMPRESS_GROUP_ID "\n"
             "-Plugin=EntryEndingPlugin:EntryEnder:" ENTRY_ENDER_ID ":" COMPRESS_GROUP_ID "\n");
    const std::string library = CopyLibrary("EntryEndingPlugin.so");
    for (int attempt = 0; attempt < 2; ++attempt) {
        SCOPED_TRACE(attempt);
        Qor::Thread thread(
            [](void*) -> unsigned {
                (void)Qor::Compress::CreateInstance(UId(ENTRY_ENDER_ID));
                return 1;
            },
            nullptr);
        ASSERT_TRUE(thread.Lock(10000));
        EXPECT_EQ(thread.Terminate(), 7u);
        EXPECT_FALSE(IsLoaded(library));
    }
}

// Once the handler ignores, what a library's entry point throws comes out
// of it: the library goes as one whose entry point failed, but only once
// that exception, whose destructor is the library's code, is destroyed. Run
// in a child, as the ignoring stays for the process; its status: 0 when the
// factory gave null with the library gone, 1 when it made an instance, 2
// when the throw came out of it, 3 when the library stayed loaded (a crash
// is no 0 either).
int IgnoreAll(const char*, const char*) { return Qor::ExceptionHandler::AnswerTerminate; }
int ThrowKernelException(void*) { throw Qor::Exception(); }

TEST_F(CodecFactoryTest, AThrowOutOfALibrarysEntryPointIsDestroyedBeforeTheLibraryGoes)
{
    WriteIni("-PluginGroup=Compressors:" COMPRESS_GROUP_ID "\n"
             "-Plugin=EntryThrowingPlugin:EntryThrower:" ENTRY_THROWER_ID ":" COMPRESS_GROUP_ID "\n");
    const std::string library = CopyLibrary("EntryThrowingPlugin.so");
    const int status = testing_support::runInChild([&library] {
        Qor::ExceptionHandler::SetReportSink(IgnoreAll);
        (void)Qor::ExceptionHandler::Main(ThrowKernelException, nullptr);
        if (!Qor::ExceptionHandler::IsIgnoring())
            return 4;
        for (int attempt = 0; attempt < 2; ++attempt) {
            try {
                if (Qor::Compress* made = Qor::Compress::CreateInstance(UId(ENTRY_THROWER_ID))) {
                    made->Release();
                    return 1;
                }
            } catch (...) {
                return 2;
            }
            if (IsLoaded(library))
                return 3;
        }
        return 0;
    });
    EXPECT_EQ(status, 0);
}

} // namespace
