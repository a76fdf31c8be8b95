// The local KUID allocator and the edits of the configuration functions:
// counting from the base, a first base drawn at random, the local user id,
// reloading, several processes allocating at once, and edits that must
// leave a file alone.
#include "library/content/BinaryTags.h"
#include "library/content/TagText.h"
#include "TempFolder.h"
#include "ChildProcess.h"
#include "DisarmedAtExit.h"
#include "HugeFile.h"
#include "MemoryInUse.h"

#include "content/kuids/KUIDGenerator.h"
#include "content/tagfiles/TagFileFaults.h"
#include "dapplex_config.h"
#include "dapplex_packages.h"
#include "host/AtomicFile.h"
#include "host/BoundedRead.h"
#include "FileBytes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <new>
#include <set>
#include <string>
#include <thread>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using namespace dapplex;

namespace {

namespace fs = std::filesystem;

using testing_support::fileBytes;

using testing_support::writeFile;

KUID baseOnDisk(const std::string& root)
{
    return tagtest::readTags(fileBytes(root + "settings/kuid.txt")).GetKUID(Qor::PString("base-kuid"), kNullKUID);
}

class KUIDGeneratorTest : public ::testing::Test {
protected:
    // A game folder `folder` with a "settings" folder, and `kuidText` as its
    // "settings/kuid.txt" when given.
    std::string useRoot(const std::string& kuidText, const std::string& folder = "game/")
    {
        const std::string root = temp / folder;
        fs::create_directories(root + "settings");
        if (!kuidText.empty())
            writeFile(root + "settings/kuid.txt", kuidText);
        KUIDGenerator::SetBuildPath(root);
        return root;
    }
    testing_support::TempFolder temp;
};

TEST_F(KUIDGeneratorTest, CountsOnFromTheBaseWithTheVersionTheUserGives)
{
    struct Case {
        const char* base;
        KUID first;
    } cases[] = {
        {"<kuid:321:99>", KUID(321, 100)},
        {"<kuid2:5:7:3>", KUID::FromFields(5, 8, 0)},
        {"<kuid:-10:41>", KUID::FromFields(-10, 42, 127)},
    };
    for (const Case& c : cases) {
        const std::string root = useRoot(std::string("base-kuid ") + c.base + "\nother-tag 4\n");
        const KUID first = KUIDGenerator::NewUniqueKUID();
        EXPECT_EQ(first, c.first) << c.base;
        EXPECT_EQ(KUIDGenerator::NewUniqueKUID(), KUID::FromFields(first.user, first.content + 1, first.version)) << c.base;
        // The file is rewritten with the one tag.
        EXPECT_EQ(baseOnDisk(root), KUID::FromFields(first.user, first.content + 1, first.version)) << c.base;
        EXPECT_EQ(tagtest::namesOf(tagtest::readTags(fileBytes(root + "settings/kuid.txt"))), "base-kuid");
    }
}

// Past the highest content number the count wraps to the lowest and goes
// on from there, also after a later start: the count kept at the top does
// not hold it back.
TEST_F(KUIDGeneratorTest, CountWrapsPastTheHighestContentAndGoesOn)
{
    const std::string root = useRoot("base-kuid <kuid:523:2147483646>\n");
    EXPECT_EQ(KUIDGenerator::NewUniqueKUID(), KUID(523, 2147483647));
    for (int n = 0; n < 3; ++n) {
        EXPECT_EQ(KUIDGenerator::NewUniqueKUID(), KUID(523, -2147483647 - 1 + n)) << n;
        KUIDGenerator::SetBuildPath(root); // a later start
    }
}

TEST_F(KUIDGeneratorTest, FirstBaseOfARootIsALocalRandomKuidAndIsRecorded)
{
    const std::string root = useRoot("");
    bool written = false;
    const KUID first = KUIDGenerator::NewUniqueKUID(&written);
    EXPECT_TRUE(written);
    EXPECT_EQ(first.user, -2);
    EXPECT_EQ(first.version, 127);
    EXPECT_GE(first.content, 1);
    EXPECT_LE(first.content, 1073741824);
    EXPECT_EQ(baseOnDisk(root), first);
    EXPECT_EQ(KUIDGenerator::GetOwnUserId(), -1);
}

// A KUID tag holds the packed form, in which the null KUID is the KUID
// -1:-1:127: a base that reads as null (written so, malformed, or cut short
// after its "<") is no base, and the next KUID is a local one drawn at
// random, not -1:0 on every machine that meets such a file. So is a base
// that is not a KUID written whole: cut short anywhere, or with a field
// that holds no number, the parse would fill it out to the user -1, to
// someone else's user, or to a count behind the one handed out.
TEST_F(KUIDGeneratorTest, BaseThatReadsAsNullGivesALocalRandomBase)
{
    const std::string cut = "\xEF\xBB\xBF\r\nbase-kuid\t";
    const std::pair<const char*, std::string> files[] = {
        {"null", "base-kuid <NULL>\n"},
        {"null lower case", "base-kuid <null>\n"},
        {"bare bracket", "base-kuid <\n"},
        {"empty brackets", "base-kuid <>\n"},
        {"quoted word", "base-kuid \"word\"\n"},
        {"cut after the bracket", cut + "<ku"},
        {"cut after the prefix", cut + "<kuid:"},
        {"cut after the sign", cut + "<kuid:-"},
        {"cut after the long prefix", cut + "<kuid2:"},
        {"cut inside the user", cut + "<kuid:382"},
        {"cut after the user", cut + "<kuid:382021:"},
        {"cut inside the content", cut + "<kuid:382021:5"},
        {"cut before the version", cut + "<kuid2:382021:55:"},
        {"no number", "base-kuid <kuid:abc>\n"},
        {"no fields", "base-kuid <KUID:>\n"},
        {"no content number", "base-kuid <kuid:382021:x>\n"},
        {"quoted, cut", "base-kuid \"<kuid:382021:5\"\n"},
    };
    for (const auto& [name, text] : files) {
        useRoot(text, std::string(name) + "/");
        EXPECT_EQ(KUIDGenerator::GetBaseKUID(), kNullKUID) << name;
        const KUID first = KUIDGenerator::NewUniqueKUID();
        EXPECT_EQ(first.user, -2) << name;
        EXPECT_GE(first.content, 1) << name;
        EXPECT_LE(first.content, 1073741824) << name;
    }

    // Saved, the KUID the null KUID packs to is the null base too.
    const std::string root = useRoot("", "saved/");
    EXPECT_TRUE(KUIDGenerator::SaveBaseKUID(KUID::FromFields(-1, -1, 127)));
    EXPECT_EQ(KUIDGenerator::GetBaseKUID(), kNullKUID);
    EXPECT_EQ(KUIDGenerator::NewUniqueKUID().user, -2);
    EXPECT_EQ(baseOnDisk(root).user, -2);
}

// A running process that meets its base cut short on disk keeps counting
// from the one it holds, instead of taking up what the parse fills the cut
// text out to.
TEST_F(KUIDGeneratorTest, BaseCutShortOnDiskLeavesTheHeldBaseAlone)
{
    const char* cuts[] = {"<kuid:", "<kuid:-", "<kuid:abc>", "<kuid:382", "<kuid2:382021:60"};
    for (std::size_t i = 0; i < std::size(cuts); ++i) {
        const char* cut = cuts[i];
        const std::string root = useRoot("base-kuid <kuid:382021:55>\n", "cut" + std::to_string(i) + "/");
        ASSERT_EQ(KUIDGenerator::NewUniqueKUID(), KUID(382021, 56)) << cut;
        writeFile(root + "settings/kuid.txt", std::string("\xEF\xBB\xBF\r\nbase-kuid\t") + cut);
        EXPECT_EQ(KUIDGenerator::NewUniqueKUID(), KUID(382021, 57)) << cut;
        EXPECT_EQ(baseOnDisk(root), KUID(382021, 57)) << cut;
    }
}

// A count kept for a user that is not a KUID written whole keeps no count:
// the local user -2 without a base draws one at random rather than
// counting on from what the parse fills the text out to (-2:-1, -2:5 ...).
TEST_F(KUIDGeneratorTest, KeptCountNotWrittenWholeIsNoCount)
{
    const char* counts[] = {"<kuid:-2:abc>", "<kuid:-2:", "<kuid:-2:-1", "<kuid2:-2:5>"};
    for (std::size_t i = 0; i < std::size(counts); ++i) {
        const char* count = counts[i];
        const std::string root = useRoot("", "count" + std::to_string(i) + "/");
        writeFile(root + "settings/kuid-users.txt", std::string("\xEF\xBB\xBF" "0\t") + count + "\r\n");
        const KUID first = KUIDGenerator::NewUniqueKUID();
        EXPECT_EQ(first.user, -2) << count;
        EXPECT_GE(first.content, 1) << count;
        EXPECT_LE(first.content, 1073741824) << count;
        EXPECT_NE(first.content, 0) << count;
        EXPECT_NE(first.content, 6) << count;
    }
}

TEST_F(KUIDGeneratorTest, OwnUserIdIsTheBaseUserOutsideMinusNineToZero)
{
    useRoot("");
    // A user beyond the 25 bits of a KUID tag is the user the tag gives back:
    // 33554431 is -1 there.
    const std::pair<int, int> cases[] = {{-5, -1}, {-10, -10}, {0, -1}, {1, 1}, {-2, -1}, {16777215, 16777215}, {33554431, -1}};
    for (auto [user, expected] : cases) {
        EXPECT_TRUE(KUIDGenerator::SaveBaseKUID(KUID(user, 7)));
        EXPECT_EQ(KUIDGenerator::GetOwnUserId(), expected) << user;
    }
    KUIDGenerator::SaveBaseKUID(kNullKUID);
    EXPECT_EQ(KUIDGenerator::GetOwnUserId(), -1);
}

TEST_F(KUIDGeneratorTest, SettingsPathsGetOneSeparatorWhateverTheRootEndsIn)
{
    const std::pair<const char*, const char*> cases[] = {
        {"/games/brantel", "/games/brantel/settings/kuid.txt"},
        {"/games/brantel/", "/games/brantel/settings/kuid.txt"},
        {"C:\\Game", "C:/Game/settings/kuid.txt"},
        {"C:\\Game\\", "C:/Game/settings/kuid.txt"},
    };
    for (auto [root, expected] : cases) {
        KUIDGenerator::SetBuildPath(root);
        EXPECT_EQ(KUIDGenerator::SettingsFilePath("settings/kuid.txt"), expected) << root;
    }
    // A root is kept whole while its settings paths stay below 260 bytes,
    // "settings/kuid-users.txt" and "settings/kuid-alias.txt" the longest,
    // and refused beyond.
    EXPECT_TRUE(KUIDGenerator::SetBuildPath(std::string(235, 'r')));
    EXPECT_EQ(KUIDGenerator::GetBuildPath(), std::string(235, 'r'));
    EXPECT_TRUE(KUIDGenerator::SetBuildPath(std::string(235, 'r') + "/"));
    EXPECT_FALSE(KUIDGenerator::SetBuildPath(std::string(236, 'r')));
    EXPECT_FALSE(KUIDGenerator::IsBuildPathSet());
    EXPECT_FALSE(KUIDGenerator::SetBuildPath(std::string(260, 'r')));
    EXPECT_FALSE(KUIDGenerator::IsBuildPathSet());
}

TEST_F(KUIDGeneratorTest, SettingTheRootLoadsBaseAndAliases)
{
    const std::string root = useRoot("base-kuid <kuid:321:99>\n");
    writeFile(root + "settings/kuid-alias.txt", "<kuid:1:2> <kuid:3:4>\n");
    const std::size_t aliasesBefore = KUIDGenerator::AliasCount();
    KUIDGenerator::SetBuildPath(root);
    ASSERT_EQ(KUIDGenerator::AliasCount(), aliasesBefore + 1);
    EXPECT_EQ(KUIDGenerator::GetAlias(aliasesBefore).alias, KUID(1, 2));
    EXPECT_EQ(KUIDGenerator::GetAlias(aliasesBefore).target, KUID(3, 4));

    // A root without "settings/kuid.txt" has no base, whatever was held.
    fs::remove(root + "settings/kuid.txt");
    KUIDGenerator::SetBuildPath(root);
    EXPECT_TRUE(KUIDGenerator::GetBaseKUID().IsNull());
}

// A root whose "settings/kuid.txt" cannot be read because its read throws
// (memory that runs out) holds no base, not the base of the root before,
// which would stand as the local user of a game folder that never chose
// it.
TEST_F(KUIDGeneratorTest, ARootWhoseBaseReadThrowsHoldsNoBaseOfTheRootBefore)
{
    useRoot("base-kuid <kuid:321:99>\n");
    ASSERT_EQ(KUIDGenerator::GetBaseKUID(), KUID(321, 99));
    const std::string other = temp / "other/";
    fs::create_directories(other + "settings");
    writeFile(other + "settings/kuid.txt", "base-kuid <kuid:654:7>\n");
    {
        const testing_support::DisarmedAtExit disarm(tagFileReadFault());
        tagFileReadFault().arm([](std::size_t) -> bool { throw std::bad_alloc(); });
        EXPECT_THROW(KUIDGenerator::SetBuildPath(other), std::bad_alloc);
    }
    EXPECT_EQ(KUIDGenerator::GetBaseKUID(), kNullKUID);
    EXPECT_EQ(KUIDGenerator::GetOwnUserId(), -1);
    // Once it reads, its own base counts on.
    EXPECT_EQ(KUIDGenerator::NewUniqueKUID(), KUID(654, 8));
}

// Each setting of a root replaces the aliases with its own: the same root set again holds its aliases once, and a root
// without the files holds none. A repeated alias is read as the text file
// reads a repeated tag: the later one replaces it, last.
TEST_F(KUIDGeneratorTest, SettingTheRootAgainReplacesItsAliases)
{
    const std::string root = useRoot("base-kuid <kuid:321:99>\n");
    writeFile(root + "settings/kuid-alias.txt", "<kuid:1:2> <kuid:3:4>\n<kuid:7:8> <kuid:9:10>\n<kuid:1:2> <kuid:5:6>\n");
    for (int round = 0; round < 3; ++round) {
        KUIDGenerator::SetBuildPath(root);
        ASSERT_EQ(KUIDGenerator::AliasCount(), 2u) << "round " << round;
        const KUID alias[2] = {KUID(7, 8), KUID(1, 2)};
        const KUID target[2] = {KUID(9, 10), KUID(5, 6)};
        for (std::size_t i = 0; i < 2; ++i) {
            EXPECT_EQ(KUIDGenerator::GetAlias(i).alias, alias[i]) << i;
            EXPECT_EQ(KUIDGenerator::GetAlias(i).target, target[i]) << i;
        }
    }
    useRoot("base-kuid <kuid:321:99>\n", "other/");
    EXPECT_EQ(KUIDGenerator::AliasCount(), 0u);
    // A refused root holds none either.
    KUIDGenerator::SetBuildPath(root);
    ASSERT_EQ(KUIDGenerator::AliasCount(), 2u);
    EXPECT_FALSE(KUIDGenerator::SetBuildPath(std::string(260, 'r')));
    EXPECT_EQ(KUIDGenerator::AliasCount(), 0u);
}


// Nothing of the library uses the caching settings: setting a root neither
// reads "settings/caching.txt" nor keeps a tree of it until the next root.
TEST_F(KUIDGeneratorTest, TheCachingSettingsAreNeitherReadNorKept)
{
    const std::string root = useRoot("base-kuid <kuid:321:99>\n");
    std::string caching;
    for (int i = 0; caching.size() < (std::size_t(2) << 20); ++i)
        caching += "cache-" + std::to_string(i) + " " + std::to_string(i) + "\r\n";
    writeFile(root + "settings/caching.txt", caching);
    const std::size_t before = testing_support::memoryInUse();
    KUIDGenerator::SetBuildPath(root);
    EXPECT_LT(testing_support::memoryGrownSince(before), std::size_t(1) << 20);
    EXPECT_EQ(KUIDGenerator::GetBaseKUID(), KUID(321, 99));
}

// An alias line whose either side is cut short or holds no number names
// no item: only the whole line is an alias.
TEST_F(KUIDGeneratorTest, AnAliasNotWrittenWholeIsNoAlias)
{
    const std::string root = useRoot("base-kuid <kuid:321:99>\n");
    writeFile(root + "settings/kuid-alias.txt",
              "<kuid:1:> <kuid:3:4>\n<kuid:5:6> <kuid:7:\n<kuid:2:x> <kuid:4:4>\n"
              "<kuid:8:9> <kuid:10:11>\n<kuid:12:13> <kuid:14:abc>\n");
    KUIDGenerator::SetBuildPath(root);
    ASSERT_EQ(KUIDGenerator::AliasCount(), 1u);
    EXPECT_EQ(KUIDGenerator::GetAlias(0).alias, KUID(8, 9));
    EXPECT_EQ(KUIDGenerator::GetAlias(0).target, KUID(10, 11));
}

// Runs `children` processes that start together and each make `each`
// KUIDs with `allocate(child, n)` (the null KUID for one it could not
// record); answers every KUID they made.
std::vector<KUID> allocateInProcesses(int children, int each, const std::function<KUID(int, int)>& allocate)
{
    int results[2], start[2];
    EXPECT_EQ(::pipe(results), 0);
    EXPECT_EQ(::pipe(start), 0);
    std::vector<pid_t> pids;
    for (int i = 0; i < children; ++i) {
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::close(start[1]);
            char go;
            (void)!::read(start[0], &go, 1); // returns when the parent closes its end
            for (int n = 0; n < each; ++n) {
                const KUID made = allocate(i, n);
                (void)!::write(results[1], &made, sizeof made);
            }
            ::_exit(0);
        }
        pids.push_back(pid);
    }
    ::close(start[0]);
    ::close(start[1]);
    ::close(results[1]);
    std::vector<KUID> got;
    KUID made;
    while (::read(results[0], &made, sizeof made) == ssize_t(sizeof made))
        got.push_back(made);
    ::close(results[0]);
    for (pid_t pid : pids) {
        int status = 0;
        ::waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    return got;
}

// The content numbers of `children` processes that each allocate `each`
// KUIDs at once from the base they find (-1 for one not recorded).
std::vector<int> allocateInProcesses(int children, int each)
{
    std::vector<int> contents;
    for (const KUID& made : allocateInProcesses(children, each, [](int, int) {
             bool written = false;
             const KUID fresh = KUIDGenerator::NewUniqueKUID(&written);
             return written ? fresh : kNullKUID;
         }))
        contents.push_back(made.IsNull() ? -1 : made.content);
    return contents;
}

TEST_F(KUIDGeneratorTest, ProcessesAllocatingAtOnceNeverShareAKuid)
{
    const std::string root = useRoot("base-kuid <kuid:321:99>\n");
    constexpr int kChildren = 8, kEach = 25;
    std::vector<int> got = allocateInProcesses(kChildren, kEach);
    ASSERT_EQ(got.size(), std::size_t(kChildren * kEach));
    const std::set<int> distinct(got.begin(), got.end());
    EXPECT_EQ(distinct.size(), got.size());
    EXPECT_EQ(*distinct.begin(), 100);
    EXPECT_EQ(*distinct.rbegin(), 99 + kChildren * kEach);
    EXPECT_EQ(baseOnDisk(root), KUID(321, 99 + kChildren * kEach));

    // This process held the old base; it continues after the others.
    EXPECT_EQ(KUIDGenerator::NewUniqueKUID(), KUID(321, 100 + kChildren * kEach));
}

TEST_F(KUIDGeneratorTest, FirstBaseDrawnByProcessesAtOnceIsShared)
{
    const std::string root = useRoot("");
    std::vector<int> got = allocateInProcesses(8, 1);
    ASSERT_EQ(got.size(), 8u);
    const std::set<int> distinct(got.begin(), got.end());
    EXPECT_EQ(distinct.size(), 8u);
    EXPECT_EQ(*distinct.rbegin() - *distinct.begin(), 7);
    EXPECT_EQ(baseOnDisk(root).content, *distinct.rbegin());
}

// This process (A) chooses its user after another process (B) has counted on
// from a base: A decides from what "settings/kuid.txt" holds then, and a
// base of A's user is never moved back.
TEST_F(KUIDGeneratorTest, SetMyKuidAfterAnotherProcessCountedNeverRepeatsAKuid)
{
    struct Case {
        const char* name;
        int userOfA, allocatedByA; // before B runs; user 0: none chosen
        int userOfB, allocatedByB;
        KUID nextOfA; // after A chooses 523
    } cases[] = {
        // A set the root before any local user existed.
        {"same user", 0, 0, 523, 10, KUID(523, 100011)},
        // B chose another user after A had counted to 100020.
        {"other user", 523, 20, 777, 1, KUID(523, 100021)},
    };
    for (const Case& c : cases) {
        const std::string root = temp / (std::string(c.name) + "/");
        fs::create_directories(root + "settings");
        KUIDGenerator::SetBuildPath(root);
        if (c.userOfA)
            SetMyKUID(c.userOfA);
        for (int n = 0; n < c.allocatedByA; ++n)
            KUIDGenerator::NewUniqueKUID();
        ASSERT_EQ(testing_support::runInChild([&] {
            SetMyKUID(c.userOfB);
            for (int n = 0; n < c.allocatedByB; ++n)
                if (GetNewUniqueKUID() != 100001 + n)
                    return 1;
            return 0;
        }),
                  0)
            << c.name;
        SetMyKUID(523);
        EXPECT_EQ(GetMyKUID(), 523) << c.name;
        EXPECT_EQ(KUIDGenerator::NewUniqueKUID(), c.nextOfA) << c.name;
        EXPECT_EQ(baseOnDisk(root), c.nextOfA) << c.name;
    }
}

// A user that was the local user before continues its own count when it is
// chosen again: after other users, after a user that gives no base, after
// the root is set again, and in a later process on the same root.
TEST_F(KUIDGeneratorTest, UserChosenAgainContinuesItsOwnCount)
{
    const std::string root = useRoot("");
    struct Step {
        int user, allocate, first; // the first content number it gets
    } steps[] = {
        {523, 5, 100001},
        {777, 2, 100001},
        {523, 1, 100006},
        {-10, 1, 100001},
        {777, 1, 100003},
        {99999999, 0, 0}, // outside the valid users: no base
        {523, 2, 100007},
        {-10, 1, 100002},
    };
    for (const Step& step : steps) {
        SetMyKUID(step.user);
        for (int n = 0; n < step.allocate; ++n)
            EXPECT_EQ(GetNewUniqueKUID(), step.first + n) << step.user;
        if (step.allocate) {
            EXPECT_EQ(GetMyKUID(), step.user);
        }
        // Setting the root again reloads only the base of the user chosen.
        KUIDGenerator::SetBuildPath(root);
    }
    // "settings/kuid.txt" keeps its one tag.
    EXPECT_EQ(tagtest::namesOf(tagtest::readTags(fileBytes(root + "settings/kuid.txt"))), "base-kuid");
    EXPECT_EQ(baseOnDisk(root), KUID(-10, 100002));

    ASSERT_EQ(testing_support::runInChild([&] {
        KUIDGenerator::SetBuildPath(root);
        SetMyKUID(777);
        const int first = GetNewUniqueKUID();
        SetMyKUID(523);
        return first == 100004 && GetNewUniqueKUID() == 100009 ? 0 : 1;
    }),
              0);
    SetMyKUID(777);
    EXPECT_EQ(GetNewUniqueKUID(), 100005);
}

// Counts of earlier users that cannot be read whole are not known: the
// local user stays as it is, and the file is left alone.
TEST_F(KUIDGeneratorTest, UnreadableCountsOfEarlierUsersKeepTheLocalUser)
{
    const std::string root = useRoot("base-kuid <kuid:523:100005>\n");
    const std::string partial = "0 <kuid:777:100009>\n}\n1 <kuid:901:100004>\n";
    writeFile(root + "settings/kuid-users.txt", partial);
    SetMyKUID(901);
    EXPECT_EQ(GetMyKUID(), 523);
    EXPECT_EQ(GetNewUniqueKUID(), 100006);
    EXPECT_EQ(fileBytes(root + "settings/kuid-users.txt"), partial);
}

// The file of the earlier users' counts is written whole, with a byte order
// mark in front and a line end behind every line: one cut short or emptied
// does not say how far they counted, so the local user stays as it is.
TEST_F(KUIDGeneratorTest, CountsOfEarlierUsersCutShortKeepTheLocalUser)
{
    const std::string cutInNumber = "<kuid:101:1000";
    const std::pair<const char*, std::function<std::string(const std::string&)>> damages[] = {
        {"cut in a number", [&](const std::string& whole) { return whole.substr(0, whole.find(cutInNumber) + cutInNumber.size()); }},
        {"cut before the last line feed", [](const std::string& whole) { return whole.substr(0, whole.size() - 1); }},
        {"emptied", [](const std::string&) { return std::string(); }},
    };
    for (const auto& [name, damage] : damages) {
        const std::string root = useRoot("", std::string(name) + "/");
        SetMyKUID(101);
        for (int n = 0; n < 3; ++n)
            KUIDGenerator::NewUniqueKUID();
        SetMyKUID(777);
        EXPECT_EQ(KUIDGenerator::NewUniqueKUID(), KUID(777, 100001)) << name;
        const std::string users = root + "settings/kuid-users.txt";
        const std::string damaged = damage(fileBytes(users));
        writeFile(users, damaged);

        SetMyKUID(101);
        EXPECT_EQ(GetMyKUID(), 777) << name;
        EXPECT_EQ(KUIDGenerator::NewUniqueKUID(), KUID(777, 100002)) << name;
        EXPECT_EQ(fileBytes(users), damaged) << name;
    }
}

// A damaged "settings/kuid.txt" loses no count: its user, chosen again
// after the file was replaced, continues after its last KUID, and a base
// cut short does not move the count back.
TEST_F(KUIDGeneratorTest, DamagedBaseFileKeepsTheCountOfItsUser)
{
    const std::pair<const char*, std::string> damages[] = {
        {"garbage", "\x7F\x01{{ }}}\xFF"},
        {"emptied", ""},
        {"cut in a number", "\xEF\xBB\xBF\r\nbase-kuid\t\t\t\t\t\t<kuid:101:1000"},
    };
    for (const auto& [name, damage] : damages) {
        const std::string root = useRoot("", std::string(name) + "/");
        SetMyKUID(101);
        std::set<std::pair<int, int>> handedOut;
        for (int n = 0; n < 5; ++n) {
            const KUID made = KUIDGenerator::NewUniqueKUID();
            handedOut.insert({made.user, made.content});
        }
        writeFile(root + "settings/kuid.txt", damage);
        KUIDGenerator::SetBuildPath(root); // a later start

        const KUID replacing = KUIDGenerator::NewUniqueKUID();
        EXPECT_TRUE(handedOut.insert({replacing.user, replacing.content}).second) << name;
        SetMyKUID(101);
        const KUID next = KUIDGenerator::NewUniqueKUID();
        EXPECT_EQ(next.user, 101) << name;
        EXPECT_GT(next.content, 100005) << name;
        EXPECT_TRUE(handedOut.insert({next.user, next.content}).second) << name;
    }
}

// The local user -2 keeps its count too: when no base can be read, or a
// user that gives no base was chosen, the next KUID continues after that
// count instead of a base drawn at random. The count here starts at the
// highest first base a draw gives, so a drawn base always lies below it.
TEST_F(KUIDGeneratorTest, LocalUserWithoutABaseContinuesItsKeptCount)
{
    const std::pair<const char*, std::function<void(const std::string&)>> damages[] = {
        {"garbage", [](const std::string& root) { writeFile(root + "settings/kuid.txt", "\x7F\x01{{ }}}\xFF"); }},
        {"emptied", [](const std::string& root) { writeFile(root + "settings/kuid.txt", ""); }},
        {"removed", [](const std::string& root) { fs::remove(root + "settings/kuid.txt"); }},
        {"user without a base chosen", [](const std::string&) { SetMyKUID(99999999); }},
    };
    constexpr int kHighestDrawn = 1073741824;
    for (const auto& [name, damage] : damages) {
        const std::string root = useRoot("base-kuid <kuid:-2:" + std::to_string(kHighestDrawn) + ">\n", std::string(name) + "/");
        for (int n = 1; n <= 3; ++n)
            ASSERT_EQ(KUIDGenerator::NewUniqueKUID(), KUID(-2, kHighestDrawn + n)) << name;
        damage(root);
        KUIDGenerator::SetBuildPath(root); // a later start
        EXPECT_EQ(KUIDGenerator::NewUniqueKUID(), KUID(-2, kHighestDrawn + 4)) << name;
        EXPECT_EQ(baseOnDisk(root), KUID(-2, kHighestDrawn + 4)) << name;
    }
}

// A user beyond the 25 bits of a KUID tag is the user that
// "settings/kuid.txt" gives back from the start: choosing it again, in this
// process or a later one, continues its count.
TEST_F(KUIDGeneratorTest, UserBeyondTwentyFiveBitsIsTheUserItsTagGivesBack)
{
    const std::string root = useRoot("");
    SetMyKUID(20000000);
    EXPECT_EQ(GetMyKUID(), -13554432);
    for (int n = 1; n <= 3; ++n)
        EXPECT_EQ(KUIDGenerator::NewUniqueKUID(), KUID(-13554432, 100000 + n)) << n;
    SetMyKUID(20000000);
    EXPECT_EQ(KUIDGenerator::NewUniqueKUID(), KUID(-13554432, 100004));
    KUIDGenerator::SetBuildPath(root);
    SetMyKUID(20000000);
    EXPECT_EQ(KUIDGenerator::NewUniqueKUID(), KUID(-13554432, 100005));
    EXPECT_TRUE(KUIDGenerator::SaveBaseKUID(KUID(20000000, 7)));
    EXPECT_EQ(KUIDGenerator::GetBaseKUID(), baseOnDisk(root));
}

// Processes that switch among three users while they allocate, all at once:
// no KUID comes out twice, and each user continues after all of them.
TEST_F(KUIDGeneratorTest, ProcessesSwitchingUsersAtOnceNeverShareAKuid)
{
    useRoot("");
    constexpr int kChildren = 4, kEach = 30;
    const int users[] = {523, 777, -10};
    const std::vector<KUID> got = allocateInProcesses(kChildren, kEach, [&](int child, int n) {
        SetMyKUID(users[(child + n) % 3]);
        bool written = false;
        const KUID fresh = KUIDGenerator::NewUniqueKUID(&written);
        return written ? fresh : kNullKUID;
    });
    ASSERT_EQ(got.size(), std::size_t(kChildren * kEach));
    std::set<std::pair<int, int>> distinct;
    std::map<int, int> last;
    for (const KUID& made : got) {
        EXPECT_FALSE(made.IsNull());
        distinct.insert({made.user, made.content});
        last[made.user] = std::max(last[made.user], made.content);
    }
    EXPECT_EQ(distinct.size(), got.size());
    for (int user : users) {
        SetMyKUID(user);
        EXPECT_EQ(KUIDGenerator::NewUniqueKUID().content, last[user] + 1) << user;
    }
}

TEST_F(KUIDGeneratorTest, FailedRecordKeepsTheBaseAdvancedAndSaysSo)
{
    const std::string root = useRoot("base-kuid <kuid:321:99>\n");
    // Without its folder nothing can be recorded any more.
    fs::remove_all(root + "settings");
    testing::internal::CaptureStdout();
    bool written = true;
    EXPECT_EQ(KUIDGenerator::NewUniqueKUID(&written), KUID(321, 100));
    EXPECT_EQ(KUIDGenerator::NewUniqueKUID(), KUID(321, 101));
    EXPECT_FALSE(written);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Unable to write 'settings/kuid.txt' file.\nUnable to write 'settings/kuid.txt' file.\n");
}

// A "settings/kuid.txt" that stands but is refused for its size (past the
// bound of outside text, or past what the file layer opens) is not a
// missing one: its base is not known, so no KUID is handed out and no user
// chosen, and the user's file is left as it is, not written over with a
// base drawn at random.
TEST_F(KUIDGeneratorTest, AKuidFileRefusedForItsSizeIsKeptAndNoKuidIsHandedOut)
{
    const std::string head = "base-kuid <kuid:321:99>\r\n";
    const std::pair<const char*, off_t> sizes[] = {
        {"one byte past the bound", off_t(host::kMostTextFileBytes) + 1},
        {"64 GiB", off_t(64) << 30},
    };
    for (const auto& [name, size] : sizes) {
        const std::string root = temp / (std::string(name) + "/");
        const std::string kuidFile = root + "settings/kuid.txt";
        ASSERT_TRUE(testing_support::putSparseFile(kuidFile, head, size)) << name;
        EXPECT_FALSE(KUIDGenerator::SetBuildPath(root)) << name;
        writeFile(root + "item/config.txt", "kuid <kuid:321:5>\nusername \"Item\"\n");
        writeFile(root + "item/a.txt", "a");

        testing::internal::CaptureStdout();
        EXPECT_EQ(GetMyKUID(), -1) << name;
        EXPECT_EQ(GetNewUniqueKUID(), -1) << name;
        SaveNewAssetKUID((root + "item/config.txt").c_str());
        SetMyKUID(523);
        EXPECT_EQ(GetMyKUID(), -1) << name;
        ClosePackage();
        CreatePackage((root + "out.cdp").c_str());
        char err[512] = "";
        EXPECT_FALSE(AddToPackageSpecial((root + "item").c_str(), "Item", "", "AB", err)) << name;
        EXPECT_STREQ(err, "Unable to read 'settings/kuid.txt' file.") << name;
        EXPECT_FALSE(KUIDGenerator::SaveBaseKUID(KUID(321, 200))) << name;
        EXPECT_EQ(testing::internal::GetCapturedStdout(),
                  "Unable to read 'settings/kuid.txt' file.\nUnable to read 'settings/kuid.txt' file.\n"
                  "Unable to read 'settings/kuid.txt' file.\n")
            << name;
        ClosePackage();

        std::string kept;
        EXPECT_EQ(fs::file_size(kuidFile), std::uintmax_t(size)) << name;
        EXPECT_TRUE(host::readFileHead(kuidFile, kept, head.size()) && kept == head) << name;
        EXPECT_EQ(fileBytes(root + "item/config.txt"), "kuid <kuid:321:5>\nusername \"Item\"\n") << name;
        EXPECT_EQ(std::distance(fs::directory_iterator(root + "settings"), fs::directory_iterator()), 1) << name;
    }
}

// The other settings files far past the bound are refused by their size
// before any of them is held: the aliases are none, the caching settings
// are not read at all, and the kept counts are unknown, so the local user
// stays as it is and the file is left alone, while KUIDs go on from the
// base.
TEST_F(KUIDGeneratorTest, OtherSettingsFilesFarPastTheBoundAreRefusedBeforeAnyOfThemIsHeld)
{
    const std::string root = useRoot("base-kuid <kuid:523:100005>\n");
    const off_t farPast = off_t(3) << 30;
    const std::string users = "\xEF\xBB\xBF" "0\t<kuid:777:100009>\r\n";
    ASSERT_TRUE(testing_support::putSparseFile(root + "settings/kuid-users.txt", users, farPast));
    ASSERT_TRUE(testing_support::putSparseFile(root + "settings/kuid-alias.txt", "<kuid:1:2> <kuid:3:4>\r\n", farPast));
    ASSERT_TRUE(testing_support::putSparseFile(root + "settings/caching.txt", "max-cache 64\r\n", farPast));
    EXPECT_EQ(testing_support::exitWhereNoAllocationFails([&] {
        const bool rootSet = KUIDGenerator::SetBuildPath(root) && KUIDGenerator::AliasCount() == 0;
        SetMyKUID(777);
        const bool userKept = GetMyKUID() == 523;
        return rootSet && userKept && GetNewUniqueKUID() == 100006;
    }), 0);
    std::string head;
    EXPECT_EQ(fs::file_size(root + "settings/kuid-users.txt"), std::uintmax_t(farPast));
    EXPECT_TRUE(host::readFileHead(root + "settings/kuid-users.txt", head, users.size()) && head == users);
}

// After a write of the base that failed, the library reports what it
// stored: a user chosen or a base saved that "settings/kuid.txt" could not
// take is not taken up, and the KUIDs handed out go on from the user that
// GetMyKUID reports.
TEST_F(KUIDGeneratorTest, ABaseThatCannotBeWrittenIsNotTakenUp)
{
    const std::string root = useRoot("base-kuid <kuid:523:100005>\n");
    testing_support::DisarmedAtExit disarm(host::atomicWriteFault());
    // The counts of the earlier users are recorded; the base after them is
    // not, as on a disk that fills up between the two.
    host::atomicWriteFault().arm([&](std::size_t) {
        errno = ENOSPC;
        return fileBytes(root + "settings/kuid-users.txt").find("777") != std::string::npos;
    });
    SetMyKUID(777);
    EXPECT_EQ(GetMyKUID(), 523);
    host::atomicWriteFault().arm([](std::size_t) { return true; });
    EXPECT_FALSE(KUIDGenerator::SaveBaseKUID(KUID(523, 200000)));
    host::atomicWriteFault().disarm();

    EXPECT_EQ(KUIDGenerator::GetBaseKUID(), KUID(523, 100005));
    EXPECT_EQ(baseOnDisk(root), KUID(523, 100005));
    EXPECT_EQ(GetNewUniqueKUID(), 100006);
    EXPECT_EQ(GetMyKUID(), 523);
}

// --- the configuration functions, called directly ---

class ConfigEdit : public KUIDGeneratorTest {};

TEST_F(ConfigEdit, SetTagMovesToTheEndAndMatchesWithoutCase)
{
    const std::string config = temp / "config.txt";
    writeFile(config, "kind traincar\nusername \"Old\"\nkuid <kuid:321:5>\n");
    SetConfigValue(config.c_str(), "Username", "Red 42");
    const TDBContainer tags = tagtest::readTags(fileBytes(config));
    EXPECT_EQ(tagtest::namesOf(tags), "kind kuid username");
    EXPECT_STREQ(tags.GetString(Qor::PString("username")).Text(), "Red 42");
}

TEST_F(ConfigEdit, MissingFileIsCreatedOnlyForAKnownForm)
{
    const std::string txt = temp / "new.txt", ini = temp / "new.ini";
    SetConfigValue(txt.c_str(), "name", "x");
    SetConfigValue(ini.c_str(), "name", "x");
    EXPECT_EQ(tagtest::namesOf(tagtest::readTags(fileBytes(txt))), "name");
    EXPECT_FALSE(fs::exists(ini));
    SetConfigValue(txt.c_str(), "", "y"); // no name: nothing to set
    EXPECT_EQ(tagtest::namesOf(tagtest::readTags(fileBytes(txt))), "name");
}

TEST_F(ConfigEdit, NewKuidWithoutOldOneLeavesTheNullAlias)
{
    useRoot("base-kuid <kuid:321:99>\n");
    const std::string config = temp / "config.txt";
    writeFile(config, "kind traincar\n");
    SaveNewAssetKUID(config.c_str());
    const TDBContainer tags = tagtest::readTags(fileBytes(config));
    EXPECT_EQ(tagtest::namesOf(tags), "kind alias kuid");
    EXPECT_NE(fileBytes(config).find("<kuid:-1:-1>"), std::string::npos);
    EXPECT_EQ(tags.GetKUID(Qor::PString("kuid"), kNullKUID), KUID(321, 100));
}

// An old "kuid" that is not a KUID written whole names no item: it is kept
// as the null alias, as a missing one is, not as the KUID the parse fills
// it out to.
TEST_F(ConfigEdit, NewKuidWithAnOldOneNotWrittenWholeLeavesTheNullAlias)
{
    const char* olds[] = {"<kuid:abc>", "<kuid:", "<kuid:321:5", "<kuid2:321:5>", "\"<kuid:321:\""};
    for (std::size_t i = 0; i < std::size(olds); ++i) {
        const char* old = olds[i];
        const std::string root = useRoot("base-kuid <kuid:321:99>\n", "old" + std::to_string(i) + "/");
        const std::string config = root + "config.txt";
        writeFile(config, std::string("kind traincar\nkuid ") + old + "\n");
        SaveNewAssetKUID(config.c_str());
        const TDBContainer tags = tagtest::readTags(fileBytes(config));
        EXPECT_EQ(tagtest::namesOf(tags), "kind alias kuid") << old;
        EXPECT_EQ(tags.GetKUID(Qor::PString("alias"), kNullKUID), KUID::FromFields(-1, -1, 127)) << old;
        EXPECT_EQ(tags.GetKUID(Qor::PString("kuid"), kNullKUID), KUID(321, 100)) << old;
    }
}

TEST_F(ConfigEdit, NewKuidThatCannotBeRecordedLeavesTheConfigAlone)
{
    const std::string root = temp / "no-settings/";
    fs::create_directories(root);
    KUIDGenerator::SetBuildPath(root);
    const std::string config = temp / "config.txt";
    const std::string before = "kind traincar\nkuid <kuid:321:5>\n";
    writeFile(config, before);
    testing::internal::CaptureStdout();
    SaveNewAssetKUID(config.c_str());
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(fileBytes(config), before);
}

TEST_F(ConfigEdit, FileThatCannotBeReadIsLeftAsItIs)
{
    useRoot("base-kuid <kuid:321:99>\n");
    const std::string loop = temp / "loop.txt";
    fs::create_symlink("loop.txt", loop);
    const std::string locked = temp / "locked.txt";
    writeFile(locked, "kind traincar\n");
    ::chmod(locked.c_str(), 0);
    const bool lockHolds = ::access(locked.c_str(), R_OK) != 0; // not for a superuser

    SetConfigValue(loop.c_str(), "name", "x");
    SaveNewAssetKUID(loop.c_str());
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(loop)));
    EXPECT_EQ(fs::read_symlink(loop), "loop.txt");

    if (lockHolds) {
        SetConfigValue(locked.c_str(), "name", "x");
        SaveNewAssetKUID(locked.c_str());
        ::chmod(locked.c_str(), 0644);
        EXPECT_EQ(fileBytes(locked), "kind traincar\n");
    }
    ::chmod(locked.c_str(), 0644);
}

// Each file below reads only in part: written back, "keep" (or everything)
// would be gone. An edit leaves such a file byte for byte.
TEST_F(ConfigEdit, FileReadOnlyInPartIsLeftAsItIs)
{
    useRoot("base-kuid <kuid:321:99>\n");
    using bintest::file;
    using bintest::record;
    using bintest::u32;
    std::string deep;
    for (int i = 0; i < 1001; ++i)
        deep += "a {\r\n";
    deep += "keep 2\r\n" + std::string(1001, '}');
    std::string deepBinary = record("keep", 1, u32(2));
    for (int i = 0; i < 1002; ++i)
        deepBinary = record("a", 0, deepBinary);
    const std::string utf16("\xFF\xFE" "a\0 \0" "1\0\r\0\n\0k\0e\0e\0p\0 \0" "2\0", 22);
    const std::string keep = record("keep", 1, u32(2));
    const std::pair<const char*, std::string> cases[] = {
        {"stray brace.txt", "a 1\r\n}\r\nkeep 2\r\n"},
        {"nul.txt", std::string("a 1\r\n\0keep 2", 12)},
        {"nul in text.txt", std::string("a \"x\0y\"\r\nkeep 2", 15)},
        {"deep.txt", deep},
        {"utf16.txt", utf16},
        {"long name.txt", std::string(600, 'n') + " 1\r\nkeep 2\r\n"},
        {"long list.txt", "keep 1,2\r\nlist " + std::string(300, '1') + ",2\r\n"},
        {"version 2.chump", file(keep, 2)},
        {"magic.chump", "MKB#" + file(keep).substr(4)},
        {"short body.chump", file(keep).substr(0, 20)},
        {"length 0 with a body.chump", "MKB$" + u32(1) + u32(0) + u32(0) + keep},
        {"trailing bytes.chump", file(keep) + "more"},
        {"broken record.chump", file(keep + u32(99) + "x")},
        {"two of a name.chump", file(keep + record("keep", 1, u32(3)))},
        {"unknown type.chump", file(keep + record("odd", 9, "bytes"))},
        {"empty tag with bytes.chump", file(keep + record("odd", 5, "bytes"))},
        {"deep.chump", file(deepBinary)},
    };
    for (const auto& [name, bytes] : cases) {
        const std::string path = temp / name;
        writeFile(path, bytes);
        SetConfigValue(path.c_str(), "name", "x");
        SaveNewAssetKUID(path.c_str());
        EXPECT_EQ(fileBytes(path), bytes) << name;
    }
    // No KUID was taken for the refused edits.
    EXPECT_EQ(KUIDGenerator::GetBaseKUID(), KUID(321, 99));
}

// A list that a file holds whole stays whole through every edit: "%g"
// would write each ".5" as "0.5", longer than the reader keeps the line,
// and the edit after would leave the file alone for good.
TEST_F(ConfigEdit, AListReadWholeStaysWholeThroughEveryEdit)
{
    useRoot("base-kuid <kuid:321:99>\n");
    std::string list = ".5";
    for (int i = 1; i < 85; ++i)
        list += ",.5";
    const std::string config = temp / "config.txt";
    writeFile(config, "kuid <kuid:321:5>\nscale " + list + "\n");
    SetConfigValue(config.c_str(), "name", "first");
    SetConfigValue(config.c_str(), "name", "second");
    SaveNewAssetKUID(config.c_str());
    SetConfigValue(config.c_str(), "username", "third");
    TDBContainer tags;
    bool whole = false;
    ASSERT_TRUE(tags.Load(nullptr, config.c_str(), nullptr, &whole));
    EXPECT_TRUE(whole);
    EXPECT_EQ(tagtest::namesOf(tags), "scale name alias kuid username");
    EXPECT_EQ(tags.GetData(Qor::PString("scale"))->Size(), 85u * 4);
    EXPECT_NE(fileBytes(config).find(list + "\r\n"), std::string::npos);
    EXPECT_EQ(tags.GetKUID(Qor::PString("kuid"), kNullKUID), KUID(321, 100));
}

// Edits of one file by processes at once are all kept: each reads, sets
// and writes back under the lock of the file's folder. Four processes set
// tags of their own while a fifth gives the asset new KUIDs, each alias
// the KUID before it.
TEST_F(ConfigEdit, EditsOfOneFileByProcessesAtOnceAreAllKept)
{
    useRoot("base-kuid <kuid:321:99>\n");
    const std::string config = temp / "config.txt";
    writeFile(config, "kuid <kuid:321:5>\n");
    constexpr int kSetters = 4, kEach = 15;
    allocateInProcesses(kSetters + 1, kEach, [&](int child, int n) {
        if (child == kSetters)
            SaveNewAssetKUID(config.c_str());
        else
            SetConfigValue(config.c_str(), ("p" + std::to_string(child) + "-" + std::to_string(n)).c_str(), "x");
        return kNullKUID;
    });
    const TDBContainer tags = tagtest::readTags(fileBytes(config));
    for (int child = 0; child < kSetters; ++child)
        for (int n = 0; n < kEach; ++n)
            EXPECT_TRUE(tags.Has(Qor::PString(("p" + std::to_string(child) + "-" + std::to_string(n)).c_str())))
                << child << " " << n;
    EXPECT_EQ(tags.GetKUID(Qor::PString("kuid"), kNullKUID), KUID(321, 99 + kEach));
    EXPECT_EQ(tags.GetKUID(Qor::PString("alias"), kNullKUID), KUID(321, 99 + kEach - 1));
}

// An edit that comes while another is between its read and its write waits
// for it, and then edits what it wrote: held at its write, the first edit
// An edit of a file in the settings folder and a KUID asked for at once
// both end: the edit, held between its lock and its write while the KUID
// is asked for, does not wait for the generator under its lock while the
// generator waits for that lock.
TEST_F(ConfigEdit, AnEditInTheSettingsFolderAndANewKuidAtOnceBothEnd)
{
    const std::string root = useRoot("base-kuid <kuid:321:99>\n");
    const std::string config = root + "settings/extra.txt";
    writeFile(config, "kuid <kuid:321:5>\n");
    const pid_t child = testing_support::startInChild([&] {
        std::atomic<bool> held{false};
        tagFileReadFault().arm([&](std::size_t) {
            tagFileReadFault().disarm();
            held = true;
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            return false;
        });
        std::thread edit([&] { SetConfigValue(config.c_str(), "extra", "1"); });
        while (!held)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        const int fresh = GetNewUniqueKUID();
        edit.join();
        return fresh > 0 ? 0 : 1;
    });
    int status = 0;
    bool ended = false;
    for (int wait = 0; wait < 1000 && !ended; ++wait) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ended = ::waitpid(child, &status, WNOHANG) == child;
    }
    if (!ended) {
        ::kill(child, SIGKILL);
        ::waitpid(child, &status, 0);
    }
    ASSERT_TRUE(ended) << "the edit and the new KUID waited for each other";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_TRUE(tagtest::readTags(fileBytes(config)).Has(Qor::PString("extra")));
}

// keeps the second from ending, and both edits are in the file.
TEST_F(ConfigEdit, AnEditWaitsForOneBetweenItsReadAndItsWrite)
{
    useRoot("base-kuid <kuid:321:99>\n");
    const std::string config = temp / "config.txt";
    const struct {
        const char* second;
        const char* tag;
    } cases[] = {{"SetConfigValue", "second"}, {"SaveNewAssetKUID", "alias"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.second);
        writeFile(config, "kuid <kuid:321:5>\n");
        testing_support::StartGate held;
        ASSERT_TRUE(held.made());
        const pid_t first = testing_support::startInChild([&] {
            host::atomicWriteFault().arm([&](std::size_t) {
                host::atomicWriteFault().disarm();
                return !held.ready() || !held.waitForStart();
            });
            SetConfigValue(config.c_str(), "first", "1");
            return 0;
        });
        EXPECT_TRUE(held.waitForReady(1));
        const pid_t second = testing_support::startInChild([&] {
            if (std::string(c.second) == "SetConfigValue")
                SetConfigValue(config.c_str(), "second", "2");
            else
                SaveNewAssetKUID(config.c_str());
            return 0;
        });
        int status = 0;
        bool endedWhileHeld = false;
        for (int wait = 0; wait < 60 && !endedWhileHeld; ++wait) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            endedWhileHeld = ::waitpid(second, &status, WNOHANG) == second;
        }
        EXPECT_FALSE(endedWhileHeld);
        EXPECT_TRUE(held.start(1));
        EXPECT_EQ(testing_support::waitForChild(first), 0);
        if (!endedWhileHeld) {
            EXPECT_EQ(testing_support::waitForChild(second), 0);
        }
        const TDBContainer tags = tagtest::readTags(fileBytes(config));
        EXPECT_TRUE(tags.Has(Qor::PString("first")));
        EXPECT_TRUE(tags.Has(Qor::PString(c.tag)));
    }
}

// Files that read whole are edited: an unclosed block (nothing after it is
// lost), the binary file of an empty tree, and nesting right at the limit.
TEST_F(ConfigEdit, FileReadWholeIsEdited)
{
    using bintest::file;
    std::string deepest;
    for (int i = 0; i < 1000; ++i)
        deepest += "a {\r\n";
    deepest += "keep 2\r\n";
    const std::pair<const char*, std::string> cases[] = {
        {"unclosed.txt", "keep 2\r\nblock {\r\nb 1\r\n"},
        {"empty tree.chump", file("")},
        {"deepest.txt", deepest},
    };
    for (const auto& [name, bytes] : cases) {
        const std::string path = temp / name;
        writeFile(path, bytes);
        SetConfigValue(path.c_str(), "name", "x");
        TDBContainer tags;
        bool whole = false;
        ASSERT_TRUE(tags.Load(nullptr, path.c_str(), nullptr, &whole)) << name;
        EXPECT_TRUE(whole) << name;
        EXPECT_STREQ(tags.GetString(Qor::PString("name")).Text(), "x") << name;
    }
}

// A user above 16777215 is packed into the 25 bits of a KUID tag when the
// text is read, and keeps that value through every rewrite; a text in the
// version-2 form is a text tag and stays as it stands.
TEST_F(ConfigEdit, UserAboveTwentyFiveBitsIsPackedWhenTheTextIsRead)
{
    useRoot("base-kuid <kuid:20000001:7>\n");
    const std::string config = temp / "config.txt";
    writeFile(config, "kuid <kuid:20000000:5>\nother <kuid2:-20000000:6:3>\n");
    SetConfigValue(config.c_str(), "name", "x");
    SetConfigValue(config.c_str(), "name", "y");
    SaveNewAssetKUID(config.c_str());
    const std::string text = fileBytes(config);
    EXPECT_NE(text.find("\"<kuid2:-20000000:6:3>\""), std::string::npos) << text;
    EXPECT_NE(text.find("<kuid2:-13554432:5:0>"), std::string::npos) << text;
    const TDBContainer tags = tagtest::readTags(text);
    EXPECT_EQ(tags.GetKUID(Qor::PString("alias"), kNullKUID), KUID::FromFields(-13554432, 5, 0));
    // The base's user, -13554431 as the tag gives it back, counts on with
    // the version a negative user gives.
    EXPECT_EQ(tags.GetKUID(Qor::PString("kuid"), kNullKUID), KUID(-13554431, 8));
    EXPECT_EQ(baseOnDisk(temp / "game/"), KUID(-13554431, 8));
    EXPECT_EQ(KUIDGenerator::GetOwnUserId(), -13554431);
    SetConfigValue(config.c_str(), "name", "z");
    EXPECT_EQ(tagtest::readTags(fileBytes(config)).GetKUID(Qor::PString("alias"), kNullKUID),
              KUID::FromFields(-13554432, 5, 0));

    TDBContainer binary;
    binary.SetKUID(Qor::PString("kuid"), KUID(20000000, 5));
    const std::string bytes = bintest::write(binary);
    EXPECT_EQ(bytes, bintest::file(bintest::record("kuid", 13, bintest::u32(20000000u & 0x1FFFFFFu) + bintest::u32(5))));
}

// A backslash followed by "n" is the format's line feed, and line ends and
// backslashes inside a text are written as they stand. A text set with a
// backslash and "n" reads back with a line feed from the first write on,
// and keeps it through every later rewrite, which writes the line feed
// itself; other backslashes stay.
// A rewrite keeps a "kuid" that is not a KUID written whole as it stood:
// written in the KUID text form, a cut text would come back as a whole
// KUID ("<kuid:382021:5" as <kuid:382021:5>, "<kuid:abc>" as
// <kuid2:-1:-1:0>), and be taken for the item's identity from then on.
TEST_F(ConfigEdit, KuidNotWrittenWholeStaysAsItStoodAcrossRewrites)
{
    const std::string config = temp / "config.txt";
    for (const char* kuid : {"<kuid:382021:5", "<kuid:abc>", "<kuid:"}) {
        writeFile(config, std::string("kuid ") + kuid + "\nkind traincar\n");
        for (const char* value : {"a", "b"}) {
            SetConfigValue(config.c_str(), "name", value);
            const std::string bytes = fileBytes(config);
            EXPECT_NE(bytes.find(std::string("kuid\t\t\t\t\t\t\t\"") + kuid + "\"\r\n"), std::string::npos) << bytes;
            EXPECT_TRUE(tagtest::readTags(bytes).GetWholeKUID(Qor::PString("kuid")).IsNull()) << kuid;
        }
    }
}

TEST_F(ConfigEdit, StoredTextKeepsItsValueAcrossRewrites)
{
    const std::string config = temp / "config.txt";
    writeFile(config, "kind traincar\n");
    SetConfigValue(config.c_str(), "description", "C:\\new\\dir\\");
    EXPECT_NE(fileBytes(config).find("description\t\t\t\t\t\t\"C:\\new\\dir\\\"\r\n"), std::string::npos);
    const std::string rewritten = "description\t\t\t\t\t\t\"C:\new\\dir\\\"\r\n";
    for (const char* value : {"a", "b", "c"}) {
        SetConfigValue(config.c_str(), "name", value);
        const std::string bytes = fileBytes(config);
        EXPECT_NE(bytes.find(rewritten), std::string::npos) << bytes;
        EXPECT_EQ(tagtest::str(tagtest::readTags(bytes).GetString(Qor::PString("description"))), "C:\n" "ew\\dir\\");
    }

    // Line ends held in memory are written as they are; inside the quotes
    // the reader takes them as ordinary bytes.
    TDBContainer tags;
    tags.SetString(Qor::PString("t"), Qor::PString("one\ntwo\\\r\nthree"));
    tags.SetInt(Qor::PString("after"), 1);
    const std::string written = tagtest::writeTags(tags);
    EXPECT_EQ(written, "\xEF\xBB\xBF\r\nt\t\t\t\t\t\t\t\"one\ntwo\\\r\nthree\"\r\nafter\t\t\t\t\t\t\t1\r\n");
    const TDBContainer back = tagtest::readTags(written);
    EXPECT_EQ(tagtest::str(back.GetString(Qor::PString("t"))), "one\ntwo\\\r\nthree");
    EXPECT_EQ(back.GetInt(Qor::PString("after"), 0), 1);
}

} // namespace

namespace {

TEST_F(KUIDGeneratorTest, AllocationLeavesNothingButTheBaseAndTheCountsInTheSettingsFolder)
{
    const std::string root = useRoot("base-kuid <kuid:321:99>\n");
    EXPECT_EQ(KUIDGenerator::NewUniqueKUID(), KUID(321, 100));
    EXPECT_TRUE(KUIDGenerator::SaveBaseKUID(KUID(321, 200)));
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(root + "settings"))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"kuid-users.txt", "kuid.txt"}));
}

} // namespace
