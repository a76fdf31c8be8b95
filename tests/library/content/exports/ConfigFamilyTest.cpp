// The configuration and KUID family as the painting program meets it: the
// library loaded by name, the functions bound by name, the save road run on
// a copy of a small asset and compared byte for byte with files written by
// hand.
#include "TempFolder.h"
#include "FileBytes.h"
#include "MemoryInUse.h"
#include "PathOfLength.h"

#include "host/Paths.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

namespace fs = std::filesystem;

using testing_support::fileBytes;

const std::string kFixtures = std::string(DAPPLEX_SOURCE_ROOT) + "/tests/library/content/exports/fixtures/save-road/";

class ConfigFamily : public ::testing::Test {
protected:
    void SetUp() override
    {
        handle = ::dlopen((std::string(DAPPLEX_BIN_DIR) + "/libdapplex.so").c_str(), RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(handle, nullptr) << ::dlerror();
        setRoot = bind<void (*)(const char*)>("MKB_SetBrantelBuildPath");
        setConfigValue = bind<void (*)(const char*, const char*, const char*)>("SetConfigValue");
        saveNewAssetKUID = bind<void (*)(const char*)>("SaveNewAssetKUID");
        newUniqueKUID = bind<int (*)()>("GetNewUniqueKUID");
        myKUID = bind<int (*)()>("GetMyKUID");
        setMyKUID = bind<void (*)(int)>("SetMyKUID");
        testReturnValue = bind<int (*)(char*)>("TestReturnValue");
    }
    void TearDown() override
    {
        if (handle)
            ::dlclose(handle);
    }
    template <class F>
    F bind(const char* name)
    {
        void* f = ::dlsym(handle, name);
        EXPECT_NE(f, nullptr) << name;
        return reinterpret_cast<F>(f);
    }
    // A game folder whose "settings/kuid.txt" holds `kuidText` (none when
    // empty).
    std::string makeRoot(const std::string& kuidText)
    {
        fs::create_directories(temp / "game/settings");
        if (!kuidText.empty())
            std::ofstream(temp / "game/settings/kuid.txt", std::ios::binary) << kuidText;
        return temp / "game/";
    }

    testing_support::TempFolder temp;
    void* handle = nullptr;
    void (*setRoot)(const char*) = nullptr;
    void (*setConfigValue)(const char*, const char*, const char*) = nullptr;
    void (*saveNewAssetKUID)(const char*) = nullptr;
    int (*newUniqueKUID)() = nullptr;
    int (*myKUID)() = nullptr;
    void (*setMyKUID)(int) = nullptr;
    int (*testReturnValue)(char*) = nullptr;
};

TEST_F(ConfigFamily, SaveRoadWritesConfigAndBaseKuidByteForByte)
{
    fs::copy(kFixtures + "root", temp / "game", fs::copy_options::recursive);
    const std::string skin = temp / "game/World/Custom/Trains/Blue Line/";
    fs::create_directories(skin);
    fs::copy_file(kFixtures + "asset/config.txt", skin + "config.txt");

    // As the save road calls it: the product folder with a trailing "\".
    setRoot((temp / "game\\").c_str());
    const std::string config = skin + "config.txt";
    setConfigValue(config.c_str(), "username", "Blue Line");
    setConfigValue(config.c_str(), "description", "dapplex skin");
    setConfigValue(config.c_str(), "asset-filename", "Blue Line");
    setConfigValue(config.c_str(), "category-region-0", "GB");
    setConfigValue(config.c_str(), "name", "Blue Line");
    setConfigValue(config.c_str(), "category-era-0", "1950s");
    setConfigValue(config.c_str(), "category-era-1", "1960s");
    saveNewAssetKUID(config.c_str());

    EXPECT_EQ(fileBytes(config), fileBytes(kFixtures + "expected/config.txt"));
    EXPECT_EQ(fileBytes(temp / "game/settings/kuid.txt"), fileBytes(kFixtures + "expected/kuid.txt"));
    EXPECT_EQ(myKUID(), 321);
}

TEST_F(ConfigFamily, NewUniqueKuidCountsOnFromTheBaseAndRecordsIt)
{
    setRoot(makeRoot("base-kuid <kuid:321:99>\n").c_str());
    EXPECT_EQ(newUniqueKUID(), 100);
    EXPECT_EQ(newUniqueKUID(), 101);
    EXPECT_EQ(newUniqueKUID(), 102);
    EXPECT_NE(fileBytes(temp / "game/settings/kuid.txt").find("<kuid:321:102>"), std::string::npos);

    // Setting the root again reloads the base the file holds.
    setRoot(makeRoot("").c_str());
    EXPECT_EQ(newUniqueKUID(), 103);
}

TEST_F(ConfigFamily, SetMyKuidStartsTheUserAtContent100000OnlyWhenItChanges)
{
    setRoot(makeRoot("").c_str());
    EXPECT_EQ(myKUID(), -1);
    setMyKUID(321);
    EXPECT_EQ(myKUID(), 321);
    EXPECT_EQ(newUniqueKUID(), 100001);
    setMyKUID(321); // already the local user: the count goes on
    EXPECT_EQ(newUniqueKUID(), 100002);
    setMyKUID(-2); // not a local user id: set afresh
    EXPECT_EQ(myKUID(), -1);
    EXPECT_EQ(newUniqueKUID(), 100001);
    EXPECT_NE(fileBytes(temp / "game/settings/kuid.txt").find("<kuid:-2:100001>"), std::string::npos);
}

TEST_F(ConfigFamily, SetMyKuidOutOfRangeLeavesNoBaseSoTheNextKuidIsRandomAndLocal)
{
    setRoot(makeRoot("base-kuid <kuid:321:99>\n").c_str());
    setMyKUID(40000000); // no valid user: the base becomes the null KUID
    EXPECT_EQ(myKUID(), -1);
    const int content = newUniqueKUID();
    EXPECT_GE(content, 1);
    EXPECT_LE(content, 1073741824);
    EXPECT_NE(fileBytes(temp / "game/settings/kuid.txt").find("<kuid:-2:" + std::to_string(content) + ">"), std::string::npos);
    EXPECT_EQ(newUniqueKUID(), content + 1);
}

TEST_F(ConfigFamily, NewUniqueKuidThatCannotBeRecordedIsNotHandedOut)
{
    fs::create_directories(temp / "bare");
    setRoot((temp / "bare/").c_str()); // no "settings" folder to record in
    testing::internal::CaptureStdout();
    setMyKUID(321); // not recorded, so not taken up
    EXPECT_EQ(myKUID(), -1);
    EXPECT_EQ(newUniqueKUID(), -1);
    EXPECT_EQ(newUniqueKUID(), -1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Unable to write 'settings/kuid.txt' file.\nUnable to write 'settings/kuid.txt' file.\n");
    fs::create_directories(temp / "bare/settings");
    setMyKUID(321);
    EXPECT_EQ(myKUID(), 321);
    const int recorded = newUniqueKUID();
    EXPECT_GT(recorded, 100000);
    EXPECT_NE(fileBytes(temp / "bare/settings/kuid.txt").find("<kuid:321:" + std::to_string(recorded) + ">"), std::string::npos);
}

// A root longer than 259 characters is refused: neither it nor the folder
// its first 259 characters name is read or written.
TEST_F(ConfigFamily, RootLongerThanAPathHoldsIsRefused)
{
    const std::string longRoot = temp / (std::string(200, 'x') + "/" + std::string(100, 'y') + "/");
    ASSERT_GT(longRoot.size(), 259u);
    const std::string cut = longRoot.substr(0, 259);
    for (const std::string& root : {longRoot, cut + "/"}) {
        fs::create_directories(root + "settings");
        std::ofstream(root + "settings/kuid.txt", std::ios::binary) << "base-kuid <kuid:321:99>\n";
    }
    const std::string config = temp / "config.txt";
    std::ofstream(config, std::ios::binary) << "kuid <kuid:321:5>\n";

    setRoot(longRoot.c_str());
    EXPECT_EQ(myKUID(), -1) << "no base is read";
    testing::internal::CaptureStdout();
    EXPECT_EQ(newUniqueKUID(), -1);
    saveNewAssetKUID(config.c_str());
    testing::internal::GetCapturedStdout();
    setMyKUID(500);
    for (const std::string& root : {longRoot, cut + "/"})
        EXPECT_EQ(fileBytes(root + "settings/kuid.txt"), "base-kuid <kuid:321:99>\n") << root;
    EXPECT_EQ(fileBytes(config), "kuid <kuid:321:5>\n");

    // A root that fits is taken again.
    setRoot(makeRoot("base-kuid <kuid:321:99>\n").c_str());
    EXPECT_EQ(myKUID(), 321);
    EXPECT_EQ(newUniqueKUID(), 100);
}

// The library reads no file by a path of 260 bytes or more, so a root is
// refused when any of its settings files would lie that deep: its base
// would be written and never read back, and the next process would draw a
// new one over it. Up to the limit, the base and the kept counts of
// "settings/kuid-users.txt" read back: user 321, chosen again after 500,
// goes on after its own last KUID.
TEST_F(ConfigFamily, ARootWhoseSettingsWouldLieTooDeepIsRefused)
{
    const struct {
        std::size_t length;
        bool separator;
        bool taken;
    } roots[] = {{235, false, true}, {236, true, true}, {236, false, false}, {237, true, false}, {245, false, false}};
    for (const auto& each : roots) {
        SCOPED_TRACE(std::to_string(each.length) + (each.separator ? " with a separator" : ""));
        const std::string folder = temp / ("root-" + std::to_string(each.length) + (each.separator ? "s/" : "/"));
        std::string root = testing_support::pathOfLength(folder, each.length + (each.separator ? 0 : 1), "");
        if (!each.separator)
            root.pop_back();
        ASSERT_EQ(root.size(), each.length);
        fs::create_directories(root + "/settings");
        const std::string kuidFile = host::addToPath(root, "settings/kuid.txt");
        if (!each.taken) {
            std::ofstream(kuidFile, std::ios::binary) << "base-kuid <kuid:321:99>\n";
            setRoot(root.c_str());
            EXPECT_EQ(myKUID(), -1) << "no base is read";
            setMyKUID(500);
            testing::internal::CaptureStdout();
            EXPECT_EQ(newUniqueKUID(), -1);
            testing::internal::GetCapturedStdout();
            EXPECT_EQ(fileBytes(kuidFile), "base-kuid <kuid:321:99>\n");
            EXPECT_FALSE(fs::exists(host::addToPath(root, "settings/kuid-users.txt")));
            continue;
        }
        setRoot(root.c_str());
        setMyKUID(321);
        EXPECT_EQ(newUniqueKUID(), 100001);
        setMyKUID(500);
        setRoot(root.c_str());
        EXPECT_EQ(myKUID(), 500);
        setMyKUID(321);
        setRoot(root.c_str());
        EXPECT_EQ(myKUID(), 321);
        EXPECT_EQ(newUniqueKUID(), 100002);
    }
}

// SetConfigValue makes no file where it could not read it again for the
// next edit; up to the limit, each edit keeps the ones before.
TEST_F(ConfigFamily, SetConfigValueMakesNoFileItCouldNotReadAgain)
{
    for (const std::size_t length : {259, 260}) {
        SCOPED_TRACE(length);
        const std::string config =
            testing_support::pathOfLength(temp / ("c" + std::to_string(length) + "/"), length, "config.txt");
        setConfigValue(config.c_str(), "username", "Blue Line");
        setConfigValue(config.c_str(), "name", "Blue Line");
        EXPECT_EQ(fs::exists(config), length < 260);
        if (length < 260) {
            EXPECT_EQ(fileBytes(config), "\xEF\xBB\xBF\r\nusername\t\t\t\t\t\t\"Blue Line\"\r\nname\t\t\t\t\t\t\t\"Blue Line\"\r\n");
        }
    }
}

// A tag that the file's form cannot hold (a name of 255 bytes or more in
// the binary form, of 512 or more in the text form, which keeps 511) is
// set in no file: the file stays as it was, not rewritten without the tag
// or with it cut, a missing one is not made, and the file still takes
// later edits.
TEST_F(ConfigFamily, ATagNameTooLongForTheFileLeavesTheFileAsItWas)
{
    const struct {
        const char* file;
        std::size_t tooLong;
    } forms[] = {{"config.chump", 255}, {"config.txt", 512}};
    for (const auto& form : forms) {
        SCOPED_TRACE(form.file);
        const std::string file = temp / form.file, missing = temp / ("missing-" + std::string(form.file));
        setConfigValue(file.c_str(), "username", "Blue Coach");
        const std::string before = fileBytes(file);
        ASSERT_NE(before.find("Blue Coach"), std::string::npos);
        struct stat old {};
        ASSERT_EQ(::stat(file.c_str(), &old), 0);

        const std::string tooLong(form.tooLong, 'n');
        setConfigValue(file.c_str(), tooLong.c_str(), "lost");
        struct stat now {};
        ASSERT_EQ(::stat(file.c_str(), &now), 0);
        EXPECT_EQ(now.st_ino, old.st_ino) << "the file was replaced";
        EXPECT_EQ(fileBytes(file), before);
        setConfigValue(missing.c_str(), tooLong.c_str(), "lost");
        EXPECT_FALSE(fs::exists(missing));

        setConfigValue(file.c_str(), std::string(form.tooLong - 1, 'n').c_str(), "longest");
        setConfigValue(file.c_str(), "name", "Later");
        EXPECT_NE(fileBytes(file).find("Later"), std::string::npos);
    }
}

TEST_F(ConfigFamily, TestReturnValueAnswersItsFixedText)
{
    char out[512] = {};
    EXPECT_EQ(testReturnValue(out), 17);
    EXPECT_STREQ(out, "test successfull");
}

} // namespace


// Loading the library, setting a content root (with a base and aliases to
// keep) and making a KUID, then unloading it, keeps nothing of the root's
// state: a hundred rounds keep far less than the aliases and their names
// that each round's state and string table hold, some 500 KiB. (The
// allocator's free lists, bounded by their caps, and its cache of the
// unloading thread are lost with the library, some 50 KiB a round. The
// sanitizer builds keep the library loaded, so their rounds share one
// state.)
TEST(ConfigFamilyUnload, UnloadingTheLibraryLetsTheContentRootsStateGo)
{
    testing_support::TempFolder temp;
    fs::create_directories(temp / "game/settings");
    std::ofstream(temp / "game/settings/kuid.txt", std::ios::binary) << "base-kuid <kuid:321:99>\n";
    std::ofstream aliases(temp / "game/settings/kuid-alias.txt", std::ios::binary);
    for (int i = 1; i <= 16384; ++i)
        aliases << "<kuid:1:" << i << "> <kuid:2:" << i << ">\n";
    aliases.close();
    const std::string root = temp / "game/";
    const std::string library = std::string(DAPPLEX_BIN_DIR) + "/libdapplex.so";
    const auto round = [&] {
        void* handle = ::dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(handle, nullptr) << ::dlerror();
        const auto setRoot = reinterpret_cast<void (*)(const char*)>(::dlsym(handle, "MKB_SetBrantelBuildPath"));
        const auto newKUID = reinterpret_cast<int (*)()>(::dlsym(handle, "GetNewUniqueKUID"));
        ASSERT_TRUE(setRoot && newKUID);
        setRoot(root.c_str());
        EXPECT_GT(newKUID(), 99);
        ::dlclose(handle);
    };
    for (int i = 0; i < 3; ++i)
        round();
    const std::size_t before = testing_support::memoryInUse();
    for (int i = 0; i < 100; ++i)
        round();
    EXPECT_LT(testing_support::memoryGrownSince(before), std::size_t(16) << 20);
}
