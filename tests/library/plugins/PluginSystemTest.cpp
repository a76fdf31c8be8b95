// The plug-in registry with real plug-in libraries: lookups by id, by name in
// a group and through a remap; libraries loaded at first use and unloaded
// with the last reference; code and "plugins.ini" taken only from the
// program's and the module's folders.
#include "PluginTestSupport.h"
#include "Qor/Tarvik/codecs/Compress.h"
#include "Qor/Tarvik/plugins/PluginSystem.h"
#include "Qor/Tarvik/plugins/PluginType.h"

#include <atomic>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using Qor::PluginBase;
using Qor::PluginType;
using Qor::UId;

// Each test of this fixture gets a program folder of its own, so the plugins.ini and library
// copies of one test are never seen by another.
class PluginSystemTest : public PluginFolder {};

TEST_F(PluginSystemTest, LooksUpByIdByNameInAGroupAndThroughARemap)
{
    WriteIni(StandardIni());
    const std::string library = CopyLibrary("CodecPlugins.so");
    CopyLibrary("NoEntryPlugin.so");

    PluginType* type = nullptr;
    // An id that no file lists fails with RES_PLUGINIDNOTFOUND before any library is opened, which
    // is why the codec library is still unloaded just after.
    EXPECT_EQ(PluginBase::LookupPluginType(type, UId("99999999-0000-4000-8000-000000000000")),
              PluginBase::RES_PLUGINIDNOTFOUND);
    EXPECT_FALSE(IsLoaded(library));

    // The first lookup of a listed id loads the library its item names; the type comes back
    // holding a reference that is kept until the end of the test and so keeps the library loaded
    // throughout.
    ASSERT_EQ(PluginBase::LookupPluginType(type, UId(STORE_ID)), PluginBase::OK);
    EXPECT_TRUE(IsLoaded(library));
    EXPECT_EQ(type->GetName(), Qor::PString("Store"));
    ASSERT_TRUE(type->GetParent());
    EXPECT_EQ(type->GetParentId(), UId(COMPRESS_GROUP_ID));

    // By name: in the group itself and in a group below it.
    PluginType* byName = nullptr;
    // A name lookup in the group gives back the very object the id lookup gave, with a reference
    // of its own, so each name lookup releases what it took.
    ASSERT_EQ(PluginBase::LookupPluginType(byName, UId(COMPRESS_GROUP_ID), "Store"), PluginBase::OK);
    EXPECT_EQ(byName, type);
    byName->ReleaseReference();
    PluginType* cipher = nullptr;
    // Xor is filed under Simple, which lies below Ciphers, so the search of Ciphers reaches it
    // only by going down into the group below.
    ASSERT_EQ(PluginBase::LookupPluginType(cipher, UId(ENCRYPT_GROUP_ID), "Xor"), PluginBase::OK);
    EXPECT_EQ(cipher->GetId(), UId(XOR_ID));
    cipher->ReleaseReference();
    // Store exists but lies under Compressors, so searching Ciphers for it fails with the name
    // code, not the id code.
    EXPECT_EQ(PluginBase::LookupPluginType(cipher, UId(ENCRYPT_GROUP_ID), "Store"), PluginBase::RES_PLUGINNAMENOTFOUND);

    // A remap, one step; a type that no file lists has no library.
    PluginType* remapped = nullptr;
    // OLD_STORE_ID appears only as the source of the remap line; the lookup follows it to STORE_ID
    // and hands back the same type object, with one more reference.
    ASSERT_EQ(PluginBase::LookupPluginType(remapped, UId(OLD_STORE_ID)), PluginBase::OK);
    EXPECT_EQ(remapped, type);
    remapped->ReleaseReference();
    EXPECT_TRUE(PluginBase::IsRemapped(UId(OLD_STORE_ID)));
    EXPECT_FALSE(PluginBase::IsRemapped(UId(STORE_ID)));
    EXPECT_EQ(PluginBase::GetRemap(UId(OLD_STORE_ID)), UId(STORE_ID));
    // An id that has no remap comes back from GetRemap unchanged.
    EXPECT_EQ(PluginBase::GetRemap(UId(STORE_ID)), UId(STORE_ID));
    PluginType* unlisted = nullptr;
    // The codec library is loaded at this point, so this is not an id miss: the id is known but
    // RES_PLUGINLIBRARYNOTFOUND is the answer.
    EXPECT_EQ(PluginBase::LookupPluginType(unlisted, UId(UNLISTED_ID)), PluginBase::RES_PLUGINLIBRARYNOTFOUND);

    // Releasing the last reference unloads the library, and with nothing left holding it System()
    // answers null.
    type->ReleaseReference();
    EXPECT_FALSE(IsLoaded(library));
    EXPECT_EQ(PluginBase::System(), nullptr);
}

TEST_F(PluginSystemTest, LoadsAtFirstUseAndUnloadsWithTheLastInstance)
{
    WriteIni(StandardIni());
    const std::string library = CopyLibrary("CodecPlugins.so");
    // The second round shows that after an unload the next creation loads the library again and
    // its instance count starts over.
    for (int round = 0; round < 2; ++round) {
        EXPECT_FALSE(IsLoaded(library));
        Qor::Compress* first = Qor::Compress::CreateInstance(UId(STORE_ID));
        ASSERT_TRUE(first);
        Qor::Compress* second = Qor::Compress::CreateInstance(Qor::PString("Store"));
        ASSERT_TRUE(second);
        // Both instances, one made by id and one by name, are counted by the one loaded library
        // through its LiveInstances function.
        EXPECT_EQ(LiveInstances(library), 2);
        first->Release();
        // One live instance is enough to keep the library loaded.
        EXPECT_TRUE(IsLoaded(library));
        EXPECT_EQ(LiveInstances(library), 1);
        second->Release();
        EXPECT_FALSE(IsLoaded(library));
    }
}

TEST_F(PluginSystemTest, AFailedLibraryIsNotTriedAgain)
{
    WriteIni(StandardIni());
    CopyLibrary("NoEntryPlugin.so");
    // Failures are remembered while the system lives.
    const Qor::PluginCollection held(UId(COMPRESS_GROUP_ID));
    PluginType* type = nullptr;
    // NoEntryPlugin opens but has no entry point, so the type it was to register never appears;
    // the repeat shows the same answer without a second load.
    EXPECT_EQ(PluginBase::LookupPluginType(type, UId(NOENTRY_ID)), PluginBase::RES_PLUGINIDNOTFOUND);
    EXPECT_EQ(PluginBase::LookupPluginType(type, UId(NOENTRY_ID)), PluginBase::RES_PLUGINIDNOTFOUND);
    // The codec library is not there at all: 4 at first, then 3.
    EXPECT_EQ(PluginBase::LookupPluginType(type, UId(COMPRESS_GROUP_ID), "Refuser"),
              PluginBase::RES_PLUGINLIBRARYNOTFOUND);
    // Refuser's item names CodecPlugins.dll, which maps to CodecPlugins.so, a file not copied
    // here; once that library has failed, the name is no longer tried in it.
    EXPECT_EQ(PluginBase::LookupPluginType(type, UId(COMPRESS_GROUP_ID), "Refuser"), PluginBase::RES_PLUGINNAMENOTFOUND);
    // Broken belongs to NoEntryPlugin, already failed above, so it is not loaded again.
    EXPECT_EQ(PluginBase::LookupPluginType(type, UId(COMPRESS_GROUP_ID), "Broken"), PluginBase::RES_PLUGINNAMENOTFOUND);
    // A PluginLibrary of its own, outside the registry, loads the same file directly and reports
    // the missing entry point.
    Qor::PluginLibrary probe(Qor::PString("NoEntryPlugin"));
    EXPECT_EQ(probe.Load(), Qor::PluginLibrary::RES_ENTRYPOINTNOTFOUND);
    EXPECT_FALSE(probe.IsLoaded());
    EXPECT_TRUE(probe.HasFailed());
}

TEST_F(PluginSystemTest, CollectionsListTheirGroupsDepthFirstInFileOrder)
{
    // A '+' line adds to the earlier Plugin line; Stray names a group that no PluginGroup line
    // lists and Loose names no group, so neither may show up in a collection.
    WriteIni(StandardIni() + "+Plugin=CodecPlugins:Stray:" UNLISTED_ID ":33333333-0000-4000-8000-000000000000,"
                             "CodecPlugins:Loose:" UNLISTED_ID "\n");
    const Qor::PluginCollection ciphers(UId(ENCRYPT_GROUP_ID));
    std::vector<std::string> names;
    for (Qor::PluginConfig* entry : ciphers)
        names.push_back(entry->GetName().Text());
    // Xor is reached through the Simple subgroup, the only plug-in anywhere below Ciphers.
    EXPECT_EQ(names, std::vector<std::string>{"Xor"});
    names.clear();
    const Qor::PluginCollection compressors(UId(COMPRESS_GROUP_ID));
    for (Qor::PluginConfig* entry : compressors)
        names.push_back(entry->GetName().Text());
    // The order is the Plugin line's own order; Stray and Loose are absent.
    EXPECT_EQ(names, (std::vector<std::string>{"Store", "Refuser", "Broken"}));
    // Adding a name narrows the collection to the Simple subgroup, which holds only Xor; a copy of
    // the collection keeps the same entries.
    const Qor::PluginCollection simple(UId(ENCRYPT_GROUP_ID), Qor::PString("Simple"));
    EXPECT_EQ(simple.Count(), 1u);
    const Qor::PluginCollection copy(simple);
    EXPECT_EQ(copy.Count(), 1u);
}

TEST_F(PluginSystemTest, ALaterLineReplacesAndARemapTakesOneStep)
{
    // The second "PluginGroup" line replaces the first, so the store
    // compressor's item names a group that is not listed and is dropped.
    WriteIni("-PluginGroup=Compressors:" COMPRESS_GROUP_ID "\n-PluginGroup=Ciphers:" ENCRYPT_GROUP_ID "\n"
             "-Plugin=CodecPlugins:Store:" STORE_ID ":" COMPRESS_GROUP_ID ",CodecPlugins:Xor:" XOR_ID "\n"
             "-PluginRemap=" OLD_STORE_ID ":" XOR_ID "," XOR_ID ":" STORE_ID "\n");
    const std::string library = CopyLibrary("CodecPlugins.so");
    // After the replacement only Ciphers is a listed group, so no collection of the Compressors id
    // has entries.
    const Qor::PluginCollection none(UId(COMPRESS_GROUP_ID));
    EXPECT_EQ(none.Count(), 0u);
    PluginType* type = nullptr;
    // With Store's item dropped its id is unknown, and nothing loads the codec library.
    EXPECT_EQ(PluginBase::LookupPluginType(type, UId(STORE_ID)), PluginBase::RES_PLUGINIDNOTFOUND);
    EXPECT_FALSE(IsLoaded(library));

    // One step: the old id gives the cipher, not what the cipher's id maps
    // to. An item without a group is found by id and is in no collection.
    EXPECT_EQ(PluginBase::GetRemap(UId(OLD_STORE_ID)), UId(XOR_ID));
    // Xor's item has no group field and is kept; resolving OLD_STORE_ID gives XOR_ID, and the
    // codec library loads for it.
    ASSERT_EQ(PluginBase::LookupPluginType(type, UId(OLD_STORE_ID)), PluginBase::OK);
    EXPECT_EQ(type->GetId(), UId(XOR_ID));
    EXPECT_EQ(type->GetParent(), nullptr);
    EXPECT_EQ(Qor::PluginCollection(UId(ENCRYPT_GROUP_ID)).Count(), 0u);
    // The loaded library registered the store compressor too, but with no
    // listed entry it has no library to be handed out from.
    PluginType* store = nullptr;
    // XOR_ID itself remaps to STORE_ID, so this lookup takes that one step and lands on the store
    // compressor rather than the cipher it is already holding.
    EXPECT_EQ(PluginBase::LookupPluginType(store, UId(XOR_ID)), PluginBase::RES_PLUGINLIBRARYNOTFOUND);
    type->ReleaseReference();
    // The cipher was the only reference, so releasing it unloads the library.
    EXPECT_FALSE(IsLoaded(library));
}

TEST_F(PluginSystemTest, AnItemFiledUnderAPluginIsDropped)
{
    // The codec library registers "Unlisted"; its item names the store
    // compressor, a plug-in, as its group.
    WriteIni(StandardIni() + "+Plugin=CodecPlugins:Unlisted:" UNLISTED_ID ":" STORE_ID "\n");
    const std::string library = CopyLibrary("CodecPlugins.so");
    PluginType* type = nullptr;
    // Unlisted's item is dropped because its group is a plug-in, so its id is unknown and nothing
    // loads.
    EXPECT_EQ(PluginBase::LookupPluginType(type, UId(UNLISTED_ID)), PluginBase::RES_PLUGINIDNOTFOUND);
    // Store is not a group, so a name search under it finds nothing.
    EXPECT_EQ(PluginBase::LookupPluginType(type, UId(STORE_ID), "Unlisted"), PluginBase::RES_PLUGINNAMENOTFOUND);
    EXPECT_FALSE(IsLoaded(library));
    EXPECT_EQ(Qor::PluginCollection(UId(STORE_ID)).Count(), 0u);
}

TEST_F(PluginSystemTest, IgnoresAPluginsIniInTheWorkingFolder)
{
    testing_support::TempFolder working;
    WriteIni(StandardIni(), working.path());
    const std::string stray = CopyLibrary("CodecPlugins.so", working.path());
    // getcwd with a null buffer allocates the string, which is freed once the folder is changed
    // back.
    char* before = ::getcwd(nullptr, 0);
    ASSERT_EQ(::chdir(working.path().c_str()), 0);
    PluginType* type = nullptr;
    // The working folder holds both plugins.ini and the library, but the program folder has no
    // plugins.ini yet, so nothing is listed.
    EXPECT_EQ(PluginBase::LookupPluginType(type, UId(STORE_ID)), PluginBase::RES_PLUGINIDNOTFOUND);
    EXPECT_FALSE(IsLoaded(stray));
    // Listed beside the program, the library is still not taken from the
    // working folder.
    WriteIni(StandardIni());
    // Store is listed now, yet its library exists only in the working folder, so the id stays
    // unfound and the stray copy is never loaded.
    EXPECT_EQ(PluginBase::LookupPluginType(type, UId(STORE_ID)), PluginBase::RES_PLUGINIDNOTFOUND);
    EXPECT_FALSE(IsLoaded(stray));
    ASSERT_EQ(::chdir(before), 0);
    std::free(before);
}

TEST_F(PluginSystemTest, RefusesLibraryNamesThatAreNotPlainNames)
{
    testing_support::TempFolder elsewhere;
    std::filesystem::create_directory(folder / "sub");
    const std::string inSub = CopyLibrary("CodecPlugins.so", folder / "sub/");
    const std::string outside = CopyLibrary("CodecPlugins.so", elsewhere.path());
    const std::string absolute = elsewhere.path() + "CodecPlugins";
    for (const std::string& name : {std::string("sub/CodecPlugins"), std::string("sub\\CodecPlugins"), absolute,
                                    std::string("../") + folder.path().substr(folder.path().rfind('/', folder.path().size() - 2) + 1) + "sub/CodecPlugins"}) {
        WriteIni("-PluginGroup=Compressors:" COMPRESS_GROUP_ID "\n-Plugin=" + name + ":Store:" STORE_ID "\n");
        PluginType* type = nullptr;
        // Each refused name leaves Store with no usable item, so its id is not found and neither
        // copy is loaded.
        EXPECT_EQ(PluginBase::LookupPluginType(type, UId(STORE_ID)), PluginBase::RES_PLUGINIDNOTFOUND) << name;
        EXPECT_FALSE(IsLoaded(inSub) || IsLoaded(outside)) << name;
    }
    // FileName swaps a ".DLL" suffix for ".so", adds ".so" where there is no suffix and leaves
    // ".exe" as it is.
    EXPECT_EQ(Qor::PluginLibrary::FileName("Codecs.DLL"), Qor::PString("Codecs.so"));
    EXPECT_EQ(Qor::PluginLibrary::FileName("Codecs"), Qor::PString("Codecs.so"));
    EXPECT_EQ(Qor::PluginLibrary::FileName("Tool.exe"), Qor::PString("Tool.exe"));
}

TEST_F(PluginSystemTest, ThreadsAcquireAndReleaseTypesAndTheirLibrary)
{
    WriteIni(StandardIni());
    const std::string library = CopyLibrary("CodecPlugins.so");
    // Failures are counted in an atomic and checked after the joins rather than asserted inside
    // the threads.
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    // Six threads of 200 rounds each create and release instances, odd threads by id and even ones
    // by name, so loads and unloads of the library overlap.
    for (int t = 0; t < 6; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 200; ++i) {
                Qor::Compress* made = t % 2 ? Qor::Compress::CreateInstance(UId(STORE_ID))
                                            : Qor::Compress::CreateInstance(Qor::PString("Store"));
                unsigned char out[8];
                if (!made || made->CompressBuffer(out, sizeof out, "abc", 3, 1) != 4)
                    ++failures;
                if (made)
                    made->Release();
            }
        });
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(failures.load(), 0);
    // Once every thread has released its last instance the library is unloaded and the system
    // gone, which shows that no reference was left over.
    EXPECT_FALSE(IsLoaded(library));
    EXPECT_EQ(PluginBase::System(), nullptr);
}

} // namespace
