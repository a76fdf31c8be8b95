// The product registry as a foreign program sees it: libdapplex.so loaded by
// name, the VNL_ functions bound by plain names, the registry folder chosen
// through DAPPLEX_REGISTRY_DIR. Records are planted and inspected with the
// registry store directly, which reads the same folder.
#include "ChildProcess.h"
#include "RegistryValues.h"
#include "TempFolder.h"
#include "host/Registry.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

using host::Hive;
using host::Registry;
using host::RegistryType;
using host::RegistryValue;

const std::string kProducts = "SOFTWARE\\Kelmor\\Products\\";

// For example, recordKey("Brantel", "0") gives SOFTWARE\Kelmor\Products\Brantel\0, the key that
// plant writes and stored reads; kProducts already ends in a backslash, so only the group and the
// name need joining.
std::string recordKey(const std::string& group, const std::string& name)
{
    return kProducts + group + "\\" + name;
}

using testing_support::dword;
using testing_support::textValue;

std::string runningProgram()
{
    char buffer[4096];
    // readlink does not NUL-terminate and returns -1 on failure, so the string is built from the
    // returned length, and any failure gives an empty path.
    ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    return n > 0 ? std::string(buffer, std::size_t(n)) : std::string();
}

// Each pointer is typed to match the exported C function it is bound to; the fixture fills every
// one with dlsym, and the tests reach the library only through these.
struct ProductFunctions {
    bool (*AddThisProduct)(const char*, const char*);
    bool (*SetBuildNumber)(int);
    bool (*SetProductName)(const char*);
    bool (*SetVersionNumber)(const char*);
    bool (*SetProductLanguage)(const char*);
    int (*QueryProducts)(const char*, const char*);
    void (*OpenIndexedProduct)(int);
    void (*GetProductInstallPath)(char*);
    void (*GetProductName)(char*);
    void (*GetProductLanguage)(char*);
    int (*GetBuildNumber)();
    void (*CloseProduct)();
    bool (*ValidateProduct)();
    bool (*DeleteProduct)();
    void (*Shutdown)();
};

class ProductRegistryTest : public ::testing::Test {
protected:
    // Put in a buffer before a getter runs, so a read that still returns it shows that the getter
    // wrote nothing.
    static constexpr const char* kUntouched = "untouched";

    void SetUp() override
    {
        // The caller's value is kept so TearDown can put it back; the variable is pointed at the
        // temporary folder before any library call.
        if (const char* old = std::getenv("DAPPLEX_REGISTRY_DIR"))
            savedRegistryDir = old;
        ::setenv("DAPPLEX_REGISTRY_DIR", registryDir.path().c_str(), 1);

        // RTLD_NOW resolves every symbol at load, so an unresolved reference fails here with the
        // dlerror text. RTLD_LOCAL keeps the library's symbols out of the global scope, so they
        // are reached only through dlsym.
        handle = ::dlopen((std::string(DAPPLEX_BIN_DIR) + "/libdapplex.so").c_str(), RTLD_NOW | RTLD_LOCAL);
        // A failed ASSERT returns from SetUp only; gtest then skips the test body but still runs
        // TearDown, which sees a null handle and closes nothing.
        ASSERT_NE(handle, nullptr) << ::dlerror();
        bind(vnl.AddThisProduct, "VNL_AddThisProduct");
        bind(vnl.SetBuildNumber, "VNL_SetBuildNumber");
        bind(vnl.SetProductName, "VNL_SetProductName");
        bind(vnl.SetVersionNumber, "VNL_SetVersionNumber");
        bind(vnl.SetProductLanguage, "VNL_SetProductLanguage");
        bind(vnl.QueryProducts, "VNL_QueryProducts");
        bind(vnl.OpenIndexedProduct, "VNL_OpenIndexedProduct");
        bind(vnl.GetProductInstallPath, "VNL_GetProductInstallPath");
        bind(vnl.GetProductName, "VNL_GetProductName");
        bind(vnl.GetProductLanguage, "VNL_GetProductLanguage");
        bind(vnl.GetBuildNumber, "VNL_GetBuildNumber");
        bind(vnl.CloseProduct, "VNL_CloseProduct");
        bind(vnl.ValidateProduct, "VNL_ValidateProduct");
        bind(vnl.DeleteProduct, "VNL_DeleteProduct");
        bind(vnl.Shutdown, "VNL_Shutdown");
        // A failed ASSERT inside bind returns from bind alone, so SetUp carries on; Shutdown is
        // called only when every symbol was found, since it may otherwise still be null.
        if (!HasFailure())
            vnl.Shutdown();
    }

    void TearDown() override
    {
        if (handle) {
            // Shutdown runs before dlclose and only if it was bound.
            if (vnl.Shutdown)
                vnl.Shutdown();
            ::dlclose(handle);
        }
        // An empty saved value means the variable was not set before the test, so it is removed
        // again.
        if (savedRegistryDir.empty())
            ::unsetenv("DAPPLEX_REGISTRY_DIR");
        else
            ::setenv("DAPPLEX_REGISTRY_DIR", savedRegistryDir.c_str(), 1);
    }

    // Fn is deduced from the member's function type, so one template binds every signature; the
    // cast is needed because dlsym returns void*.
    template <class Fn> void bind(Fn*& fn, const char* name)
    {
        fn = reinterpret_cast<Fn*>(::dlsym(handle, name));
        ASSERT_NE(fn, nullptr) << name;
    }

    // What a text getter leaves in a caller's buffer that held kUntouched.
    static std::string read(void (*getter)(char*))
    {
        // The getters take no length, so every text a test reads has to fit in 512 bytes,
        // terminator included.
        char buffer[512];
        std::strcpy(buffer, kUntouched);
        getter(buffer);
        return buffer;
    }

    static void plant(const std::string& group, const std::string& name,
                      const std::vector<std::pair<std::string, RegistryValue>>& values)
    {
        // The key and all its values are written in one update; the test fails if update reports
        // false.
        ASSERT_TRUE(Registry::update(Hive::LocalMachine, [&](host::RegistryHive& hive) {
            // The key is created first, so a record planted with no values still exists.
            hive.createKey(recordKey(group, name));
            for (const auto& [valueName, value] : values)
                hive.setValue(recordKey(group, name), valueName, value);
            return true;
        }));
    }

    static std::string stored(const std::string& group, const std::string& name, const std::string& valueName)
    {
        // "<missing>" tells an absent value apart from one stored as empty text.
        return Registry::getString(Hive::LocalMachine, recordKey(group, name), valueName).value_or("<missing>");
    }

    static std::vector<std::string> records(const std::string& group)
    {
        // Gives the record names of a group, such as "0" and "1".
        return Registry::subkeys(Hive::LocalMachine, kProducts + group);
    }

    // A new folder for each test, so records never carry over between tests.
    testing_support::TempFolder registryDir;
    std::string savedRegistryDir;
    void* handle = nullptr;
    // Value-initialised, so every pointer starts null until bind sets it.
    ProductFunctions vnl{};
};

TEST_F(ProductRegistryTest, RegistersReadsValidatesAndDeletesItsOwnRecord)
{
    const std::string program = runningProgram();
    // The folder is the program path up to its last '/'; for example, /b/tests/run gives /b/tests,
    // the value expected in ProductInstallPath.
    const std::string folder = program.substr(0, program.rfind('/'));

    // AddThisProduct creates the record and leaves it open, so it has to come before the setters,
    // which write to the open record.
    EXPECT_TRUE(vnl.AddThisProduct("Brantel", "Dapplex"));
    EXPECT_TRUE(vnl.SetBuildNumber(33));
    EXPECT_TRUE(vnl.SetVersionNumber("1.6"));
    EXPECT_TRUE(vnl.SetProductName("Brantel Dapplex"));
    EXPECT_TRUE(vnl.SetProductLanguage("DE"));

    // The first record of an empty group is named "0".
    ASSERT_EQ(records("Brantel"), std::vector<std::string>{"0"});
    EXPECT_EQ(stored("Brantel", "0", "ProductClass"), "Dapplex");
    EXPECT_EQ(stored("Brantel", "0", "ExePath"), program);
    EXPECT_EQ(stored("Brantel", "0", "ProductInstallPath"), folder);
    // The build is set as an int but stored as the text "33".
    EXPECT_EQ(stored("Brantel", "0", "ProductBuild"), "33");
    EXPECT_EQ(stored("Brantel", "0", "ProductVersion"), "1.6");

    // Found again by a query of another case, and read through the open record.
    ASSERT_EQ(vnl.QueryProducts("brantel", "DAPPLEX"), 1);
    // The index counts into the list made by the last query.
    vnl.OpenIndexedProduct(0);
    EXPECT_EQ(read(vnl.GetProductInstallPath), folder);
    EXPECT_EQ(read(vnl.GetProductName), "Brantel Dapplex");
    EXPECT_EQ(read(vnl.GetProductLanguage), "DE");
    EXPECT_EQ(vnl.GetBuildNumber(), 33);
    EXPECT_TRUE(vnl.ValidateProduct());

    EXPECT_TRUE(vnl.DeleteProduct());
    EXPECT_TRUE(records("Brantel").empty());
    // Once the record is deleted, the getter writes nothing at all.
    EXPECT_EQ(read(vnl.GetProductName), kUntouched);
    // A second delete of the same record is refused.
    EXPECT_FALSE(vnl.DeleteProduct());

    // The query list still names the deleted record, which is no longer found.
    vnl.OpenIndexedProduct(0);
    EXPECT_EQ(read(vnl.GetProductName), kUntouched);
    EXPECT_FALSE(vnl.ValidateProduct());
}

TEST_F(ProductRegistryTest, RegisteringAgainAddsARecordOnlyForAnotherClass)
{
    vnl.AddThisProduct("Brantel", "Dapplex");
    // Classes are matched without regard to case, so "dapplex" finds Dapplex's record and no
    // second record is made.
    vnl.AddThisProduct("Brantel", "dapplex");
    EXPECT_EQ(records("Brantel").size(), 1u);

    vnl.AddThisProduct("Brantel", "Other");
    EXPECT_EQ(records("Brantel"), (std::vector<std::string>{"0", "1"}));
    // An empty class matches records of every class.
    EXPECT_EQ(vnl.QueryProducts("Brantel", ""), 2);
    EXPECT_EQ(vnl.QueryProducts("Brantel", "other"), 1);

    // Each registration opens the record of its own class, though both
    // name the same program file.
    vnl.AddThisProduct("Brantel", "Other");
    vnl.SetProductName("other's");
    vnl.AddThisProduct("Brantel", "Dapplex");
    vnl.SetProductName("dapplex's");
    // Record 0 holds Dapplex and record 1 holds Other, so each name went to its own class's
    // record.
    EXPECT_EQ(stored("Brantel", "0", "ProductName"), "dapplex's");
    EXPECT_EQ(stored("Brantel", "1", "ProductName"), "other's");

    // A query of one class opens that class's record; one of every class
    // opens the first record of each listed program file.
    ASSERT_EQ(vnl.QueryProducts("Brantel", "OTHER"), 1);
    vnl.OpenIndexedProduct(0);
    EXPECT_EQ(read(vnl.GetProductName), "other's");
    ASSERT_EQ(vnl.QueryProducts("Brantel", "dapplex"), 1);
    vnl.OpenIndexedProduct(0);
    EXPECT_EQ(read(vnl.GetProductName), "dapplex's");
    ASSERT_EQ(vnl.QueryProducts("Brantel", ""), 2);
    vnl.OpenIndexedProduct(1);
    // Both entries of the list name the same program file, so index 1 opens record 0, whose name
    // is "dapplex's".
    EXPECT_EQ(read(vnl.GetProductName), "dapplex's");
}

TEST_F(ProductRegistryTest, NewRecordTakesTheSmallestIndexNoNameReadsAs)
{
    struct Case {
        std::vector<std::string> existing;
        std::string expected;
    };
    // The last case traces as " 0"→0, "+1"→1 and "2abc"→2, with "-4" not a valid index, so 3 is
    // the smallest index left free.
    const std::vector<Case> cases = {
        {{}, "0"},
        {{"0", "1", "3"}, "2"},
        {{"0", "x", "1"}, "2"},  // "x" reads as 0
        {{"1", "2"}, "0"},
        {{" 0", "+1", "2abc", "-4"}, "3"},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        // A separate group for each case keeps earlier cases' records from counting.
        const std::string group = "Group" + std::to_string(i);
        for (const std::string& name : cases[i].existing)
            plant(group, name, {{"ProductClass", textValue("Brantel")}, {"ExePath", textValue("/games/" + name)}});

        vnl.AddThisProduct(group.c_str(), "Dapplex");
        EXPECT_EQ(records(group).size(), cases[i].existing.size() + 1) << group;
        // The new key is the one that holds this program's path.
        EXPECT_EQ(stored(group, cases[i].expected, "ExePath"), runningProgram()) << group;
    }
}

// Group names become key paths: one that is empty, has an empty component
// or holds a control character or a bracket names no group. Neither the
// groups themselves nor another group are reached through it, and nothing
// reaches the hive file.
TEST_F(ProductRegistryTest, GroupNamesThatAreNoKeyNameReachNothing)
{
    vnl.AddThisProduct("Brantel", "Dapplex");
    vnl.AddThisProduct("Other", "Dapplex");
    // A snapshot of the whole hive, compared byte for byte after every bad call.
    const std::string before = host::Registry::read(Hive::LocalMachine).serialise();
    const std::string bad[] = {"", "\\", "/", "Brantel\\", "\\Brantel", "Brantel\\\\x", "Brantel//x",
                               "a\nb", "a\r\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Kelmor\\Products\\Brantel\\9]", "[x]", "x]", "tab\tname"};
    for (const std::string& group : bad) {
        EXPECT_EQ(vnl.QueryProducts(group.c_str(), ""), 0) << group;
        // The query found nothing, so this opens no record, and the delete after it has to fail.
        vnl.OpenIndexedProduct(0);
        EXPECT_FALSE(vnl.DeleteProduct()) << group;
        EXPECT_FALSE(vnl.AddThisProduct(group.c_str(), "Dapplex")) << group;
        // This also shows that the failed AddThisProduct left no record open.
        EXPECT_FALSE(vnl.SetProductName("planted")) << group;
        EXPECT_FALSE(vnl.DeleteProduct()) << group;
    }
    // The hive is unchanged, and this includes the "\r\n[...]" entry, which looks like a section
    // header for a record "9".
    EXPECT_EQ(host::Registry::read(Hive::LocalMachine).serialise(), before);
    EXPECT_EQ(records("Brantel").size(), 1u);
    EXPECT_EQ(records("Other").size(), 1u);

    // A path of groups with every component named is a group like any other.
    vnl.AddThisProduct("Brantel\\Beta", "Dapplex");
    EXPECT_EQ(records("Brantel\\Beta"), std::vector<std::string>{"0"});
    // The query reaches the same group written with '/' as the separator.
    EXPECT_EQ(vnl.QueryProducts("Brantel/Beta", ""), 1);
}

TEST_F(ProductRegistryTest, WithoutAnOpenRecordNothingIsReadOrWritten)
{
    EXPECT_EQ(vnl.QueryProducts("Nowhere", ""), 0);
    // A query of a group that does not exist creates no key for it.
    EXPECT_FALSE(Registry::read(Hive::LocalMachine).keyExists(kProducts + "Nowhere"));

    vnl.AddThisProduct("Brantel", "Dapplex");
    ASSERT_EQ(vnl.QueryProducts("Brantel", "Dapplex"), 1);
    // The list holds one entry, so both -1 and 1 are out of range.
    for (int outOfRange : {-1, 1}) {
        vnl.OpenIndexedProduct(0);
        // Reopening index 0 first gives an open record whose unset name reads as "", so the
        // kUntouched that follows shows the out-of-range open closed it.
        ASSERT_EQ(read(vnl.GetProductName), "");
        vnl.OpenIndexedProduct(outOfRange);
        EXPECT_EQ(read(vnl.GetProductName), kUntouched) << outOfRange;
    }

    vnl.CloseProduct();
    // Closing when nothing is open does no harm.
    vnl.CloseProduct();
    EXPECT_FALSE(vnl.SetProductName("nobody"));
    EXPECT_FALSE(vnl.SetBuildNumber(7));
    EXPECT_FALSE(vnl.SetVersionNumber("1.6"));
    EXPECT_FALSE(vnl.SetProductLanguage("DE"));
    EXPECT_EQ(stored("Brantel", "0", "ProductName"), "<missing>");
    EXPECT_EQ(stored("Brantel", "0", "ProductBuild"), "<missing>");
    EXPECT_EQ(read(vnl.GetProductInstallPath), kUntouched);
    EXPECT_EQ(read(vnl.GetProductLanguage), kUntouched);
    // With no record open, the build reads as 0.
    EXPECT_EQ(vnl.GetBuildNumber(), 0);
    EXPECT_FALSE(vnl.ValidateProduct());
    EXPECT_FALSE(vnl.DeleteProduct());
    EXPECT_EQ(records("Brantel").size(), 1u);

    // Null texts read as empty ones.
    EXPECT_FALSE(vnl.AddThisProduct(nullptr, nullptr));
    // Each null pointer is read as an empty text, as the two calls show.
    EXPECT_EQ(vnl.QueryProducts(nullptr, nullptr), 0);
}

TEST_F(ProductRegistryTest, DamagedRecordsReadAsEmptyAndFailValidation)
{
    // A program file stored in another case and with "\" still validates.
    testing_support::TempFolder games;
    std::filesystem::create_directories(games / "game");
    // A real file, so that record 3 points to a program that exists.
    std::ofstream(games / "game/brantel.exe") << "program";

    plant("Brantel", "0", {{"ProductClass", textValue("Brantel")}, {"ProductInstallPath", textValue("/games/a")}});
    plant("Brantel", "1", {{"ExePath", textValue("/games/b/brantel.exe")}});
    plant("Brantel", "2", {{"ProductClass", textValue("Brantel")}, {"ExePath", textValue(games.path())},
                           {"ProductBuild", textValue("12abc")}});
    // The path's case differs from the file on disk and it uses "\" as a separator, but it still
    // names game/brantel.exe; the DWORD values show how values that are not text are read.
    plant("Brantel", "3", {{"ProductClass", textValue("brantel")}, {"ExePath", textValue(games / "Game\\BRANTEL.EXE")},
                           {"ProductBuild", dword(7)}, {"ProductLanguage", dword(1)}});
    plant("Brantel", "4", {{"ProductClass", textValue("Brantel")}, {"ExePath", textValue("/nonexistent/brantel.exe")}});

    EXPECT_EQ(vnl.QueryProducts("Brantel", ""), 5);
    ASSERT_EQ(vnl.QueryProducts("Brantel", "Brantel"), 4);  // "1" has no class

    struct Expected {
        std::string installPath;
        int build;
        bool valid;
    };
    // Rows follow the list order, so they cover records 0, 2, 3 and 4; record 1 is missing because
    // it has no class.
    const Expected expected[] = {
        {"/games/a", 0, false},  // no program file
        {"", 12, false},         // a folder is no program file
        {"", 0, true},           // values of another type read as empty
        {"", 0, false},          // the program file is gone
    };
    for (int i = 0; i < 4; ++i) {
        vnl.OpenIndexedProduct(i);
        EXPECT_EQ(read(vnl.GetProductInstallPath), expected[i].installPath) << i;
        // No record holds its language as text, so every record reads "".
        EXPECT_EQ(read(vnl.GetProductLanguage), "") << i;
        EXPECT_EQ(vnl.GetBuildNumber(), expected[i].build) << i;
        EXPECT_EQ(vnl.ValidateProduct(), expected[i].valid) << i;
    }
}

TEST_F(ProductRegistryTest, ARecordReplacedWhileOpenTakesNoWrites)
{
    vnl.AddThisProduct("Brantel", "Dapplex");
    ASSERT_TRUE(Registry::deleteKey(Hive::LocalMachine, recordKey("Brantel", "0")));
    // The record is replaced outside the library under the same key name, while the library still
    // has the old one open.
    plant("Brantel", "0", {{"ProductClass", textValue("Brantel")}, {"ExePath", textValue("/games/brantel.exe")}});

    // The library treats the replacement as another record and refuses to write to it.
    EXPECT_FALSE(vnl.SetProductName("mine"));
    EXPECT_EQ(stored("Brantel", "0", "ProductName"), "<missing>");
    EXPECT_EQ(read(vnl.GetProductName), "");
    EXPECT_FALSE(vnl.DeleteProduct());
    EXPECT_EQ(records("Brantel").size(), 1u);
}

// A value that would make the hive larger than its reader takes is refused
// with a false answer, where it was written and every key of the hive then
// read as gone: the record keeps its values, and later writes go through.
// One write, of a name as long as the bound.
TEST_F(ProductRegistryTest, AValueTheRegistryCouldNotReadBackIsRefused)
{
    ASSERT_TRUE(vnl.AddThisProduct("Brantel", "Dapplex"));
    ASSERT_TRUE(vnl.SetProductName("kept"));
    const std::string before = host::Registry::read(Hive::LocalMachine).serialise();
    // The name alone is kMostHiveBytes long, which is enough to push the hive past the bound.
    EXPECT_FALSE(vnl.SetProductName(std::string(host::kMostHiveBytes, 'n').c_str()));
    const std::string after = host::Registry::read(Hive::LocalMachine).serialise();
    // The hives are compared with ==, so a failure reports only the size instead of printing both
    // texts.
    EXPECT_TRUE(after == before) << "the hive reads as " << after.size() << " bytes";
    EXPECT_EQ(read(vnl.GetProductName), "kept");
    EXPECT_EQ(vnl.QueryProducts("Brantel", "Dapplex"), 1);
    // After the refusal, writes to the same open record go through again.
    EXPECT_TRUE(vnl.SetVersionNumber("1.6"));
    EXPECT_EQ(stored("Brantel", "0", "ProductVersion"), "1.6");
}

// Process A's record is deleted by C, and B registers the same program
// under another class, which takes the same key: A's record is gone, so A
// reads nothing of B's, writes nothing into it and cannot delete it.
TEST_F(ProductRegistryTest, ARecordWhoseKeyAnotherProcessReusedIsGoneForItsOpener)
{
    vnl.AddThisProduct("Brantel", "X");
    vnl.SetProductName("A's");
    // The child returns 0 on success; 1 or 2 tells which step failed.
    ASSERT_EQ(testing_support::runInChild([&] {
        if (vnl.QueryProducts("Brantel", "X") != 1)
            return 1;
        vnl.OpenIndexedProduct(0);
        return vnl.DeleteProduct() ? 0 : 2;
    }),
              0);
    // Record "0" was freed by the delete, so B's new record is given that key again.
    ASSERT_EQ(testing_support::runInChild([&] {
        vnl.AddThisProduct("Brantel", "Y");
        vnl.SetProductName("B's");
        return 0;
    }),
              0);
    ASSERT_EQ(records("Brantel"), std::vector<std::string>{"0"});
    ASSERT_EQ(stored("Brantel", "0", "ProductClass"), "Y");

    // A still has its record open, but the record reads as empty instead of showing B's values.
    EXPECT_EQ(read(vnl.GetProductName), "");
    EXPECT_FALSE(vnl.SetProductName("A's again"));
    EXPECT_EQ(stored("Brantel", "0", "ProductName"), "B's");
    EXPECT_FALSE(vnl.DeleteProduct());
    EXPECT_EQ(records("Brantel"), std::vector<std::string>{"0"});

    // Opened again, B's record is B's to A as well.
    ASSERT_EQ(vnl.QueryProducts("Brantel", "Y"), 1);
    vnl.OpenIndexedProduct(0);
    EXPECT_EQ(read(vnl.GetProductName), "B's");
}

TEST_F(ProductRegistryTest, TheRegistryFolderIsTakenOnEveryCall)
{
    vnl.AddThisProduct("Brantel", "Dapplex");
    vnl.SetProductName("in the first folder");

    testing_support::TempFolder second;
    ::setenv("DAPPLEX_REGISTRY_DIR", second.path().c_str(), 1);
    EXPECT_EQ(read(vnl.GetProductName), "");
    EXPECT_EQ(vnl.QueryProducts("Brantel", ""), 0);

    ::setenv("DAPPLEX_REGISTRY_DIR", registryDir.path().c_str(), 1);
    ASSERT_EQ(vnl.QueryProducts("Brantel", ""), 1);
    vnl.OpenIndexedProduct(0);
    // Once the first folder is back, the record and its name are found again.
    EXPECT_EQ(read(vnl.GetProductName), "in the first folder");
}

TEST_F(ProductRegistryTest, ProcessesRegisteringAtOnceEachGetTheirOwnRecord)
{
    constexpr int kProcesses = 8;
    constexpr int kClassesEach = 3;
    // The pipe serves as a gate: each child blocks in read until every write end is closed.
    int gate[2];
    ASSERT_EQ(::pipe(gate), 0);

    std::vector<pid_t> children;
    for (int p = 0; p < kProcesses; ++p) {
        pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            ::close(gate[1]);
            char go;
            // read returns 0 only at end of file, once the parent has closed its ends after
            // forking every child; a byte or an error makes the child exit with 2.
            if (::read(gate[0], &go, 1) != 0)  // every child starts when the gate closes
                ::_exit(2);
            for (int c = 0; c < kClassesEach; ++c) {
                std::string productClass = "Tool" + std::to_string(p) + "-" + std::to_string(c);
                // _exit below ends the child without running the parent's exit handlers or
                // destructors.
                vnl.AddThisProduct("Brantel", productClass.c_str());
            }
            ::_exit(0);
        }
        children.push_back(pid);
    }
    ::close(gate[0]);
    ::close(gate[1]);
    for (pid_t pid : children) {
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }

    std::set<std::string> names, classes;
    for (const std::string& name : records("Brantel")) {
        names.insert(name);
        classes.insert(stored("Brantel", name, "ProductClass"));
    }
    std::set<std::string> expectedNames, expectedClasses;
    // 8 processes times 3 classes gives names 0 to 23, each one once, so no two processes took the
    // same index and no record was lost.
    for (int i = 0; i < kProcesses * kClassesEach; ++i)
        expectedNames.insert(std::to_string(i));
    for (int p = 0; p < kProcesses; ++p)
        for (int c = 0; c < kClassesEach; ++c)
            expectedClasses.insert("Tool" + std::to_string(p) + "-" + std::to_string(c));
    EXPECT_EQ(names, expectedNames);
    EXPECT_EQ(classes, expectedClasses);
}

} // namespace
