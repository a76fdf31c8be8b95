// Named substitutions with folder layers: which layer a read, a write, a
// search and each path operation reaches, the names that may not leave a
// folder, and the substitution that is missing.
#include "Qor/Tarvik/diagnostics/Exception.h"
#include "Qor/Tarvik/files/File.h"
#include "Qor/Tarvik/files/FileSubstList.h"
#include "Qor/Tarvik/files/FileSubstitute.h"
#include "SubstitutionTestSupport.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <set>
#include <thread>
#include <vector>
#include <sys/stat.h>

using Qor::File;
using Qor::PString;
using testing_support::fileBytes;
using substitution_test::readThrough;
using substitution_test::ScopedSubst;
using substitution_test::writeDisk;
using substitution_test::writeThrough;
using testing_support::TempFolder;
namespace fs = std::filesystem;

namespace {

// Returns the open-file count of the substitution with this name, or -1 when the list holds no
// such substitution, so a test can tell "no files open" (0) apart from "gone". The lookup and the
// count are both made while hold owns the list's lock.
long openFilesOf(const PString& name)
{
    Qor::SingleLock hold(&Qor::FileSubstList::Lock(), true);
    Qor::FileSubstitute* s = Qor::FileSubstList::Find(name);
    return s ? s->OpenFiles() : -1;
}

// The folder a is added before b, so a name found in both layers reads from b, and a name found
// only in a still falls through to it.
TEST(FileSubstitute, TheLayerAddedLastIsAskedFirst)
{
    TempFolder dir;
    writeDisk(dir / "a/both.txt", "aa");
    writeDisk(dir / "a/only_a.txt", "from a");
    writeDisk(dir / "b/both.txt", "bbbb");
    ScopedSubst data("order-data");
    data.Add(dir / "a/");
    data.Add(dir / "b/");

    EXPECT_EQ(readThrough(data("both.txt")), "bbbb");
    // A leading slash after the substitution name still looks inside the layers and does not reach
    // the disk root.
    EXPECT_EQ(readThrough(data("/only_a.txt")), "from a");
    EXPECT_EQ(readThrough(data("none.txt")), "<none>");

    File f;
    // This opens by substitution name and file name. The name differs from the disk in case and
    // still resolves to b's copy, and Name() reports that file's full disk path.
    ASSERT_TRUE(f.Open(data.name, "BOTH.TXT", 0x10).Succeeded());
    EXPECT_EQ(std::string(f.Name()), dir / "b/both.txt");
    f.Close();

    EXPECT_EQ(File::Exists(data("only_a.txt").c_str()), File::RES_OK);
    EXPECT_EQ(File::Exists(data("sub/none").c_str()), File::RES_FILENOTFOUND);
    char path[File::kNameSize];
    std::strcpy(path, data("both.txt").c_str());
    // TrueName rewrites the buffer in place with the disk path of the layer that holds the file.
    EXPECT_TRUE(File::TrueName(path));
    EXPECT_EQ(std::string(path), dir / "b/both.txt");
    std::strcpy(path, data("/none.txt").c_str());
    EXPECT_FALSE(File::TrueName(path));
    EXPECT_STREQ(path, "none.txt");

    // A search merges the layers and reports a name once, with the entry
    // of the layer searched first: the oldest.
    File::Find find;
    std::set<std::string> names;
    std::uint32_t bothSize = 0;
    // Each name must be reported once. If both layers gave an entry, insert would fail and print
    // the duplicate.
    for (bool more = find.Open(data("*.txt").c_str()); more; more = find.Next()) {
        EXPECT_TRUE(names.insert(find.GetEntry().name).second) << find.GetEntry().name;
        if (std::string(find.GetEntry().name) == "both.txt")
            bothSize = find.GetEntry().size;
    }
    EXPECT_EQ(names, (std::set<std::string>{"both.txt", "only_a.txt"}));
    // A size of 2 is the length of a's "aa", not b's "bbbb". So the search takes the entry of the
    // oldest layer, which is the reverse of the order reads use.
    EXPECT_EQ(bothSize, 2u);
}

TEST(FileSubstitute, WritesLandInTheFirstWritableLayer)
{
    TempFolder dir;
    writeDisk(dir / "shipped/kept.txt", "shipped");
    ScopedSubst data("write-data");
    data.Add(dir / "user/");
    // The read-only layer is added last, so reads ask it first, while writes skip it and go to
    // user.
    data.Add(dir / "shipped/", true);

    ASSERT_TRUE(writeThrough(data("new.txt"), "made"));
    EXPECT_EQ(fileBytes(dir / "user/new.txt"), "made");
    EXPECT_FALSE(fs::exists(dir / "shipped/new.txt"));
    EXPECT_EQ(readThrough(data("new.txt")), "made");

    // A file of the read-only layer is read, never opened for a change.
    EXPECT_EQ(readThrough(data("kept.txt")), "shipped");
    File f;
    // kept.txt exists only in the read-only layer. An open with 0x11 finds no file it may change
    // and reports not found rather than opening the shipped copy.
    EXPECT_EQ(f.Open(data("kept.txt").c_str(), 0x11), File::RES_FILENOTFOUND);
    EXPECT_EQ(fileBytes(dir / "shipped/kept.txt"), "shipped");

    // A copy written through the substitution lands in the writable layer,
    // behind the read-only one that reads still find first.
    ASSERT_TRUE(writeThrough(data("kept.txt"), "changed"));
    EXPECT_EQ(fileBytes(dir / "user/kept.txt"), "changed");
    EXPECT_EQ(readThrough(data("kept.txt")), "shipped");

    // Every layer is read-only, so creating a file, making a folder and deleting a file all fail,
    // and user/new.txt stays on disk.
    ScopedSubst frozen("write-frozen");
    frozen.Add(dir / "shipped/", true);
    frozen.Add(dir / "user/", true);
    EXPECT_EQ(f.Open(frozen("x.bin").c_str(), 0x101), File::RES_FILENOTFOUND);
    EXPECT_FALSE(File::Md(frozen("folder").c_str()));
    EXPECT_FALSE(File::Unlink(frozen("new.txt").c_str()));
    EXPECT_TRUE(fs::exists(dir / "user/new.txt"));
}

TEST(FileSubstitute, AMissingFolderIsNotReadButTakesTheFirstWrite)
{
    TempFolder dir;
    writeDisk(dir / "old/x.txt", "old");
    ScopedSubst data("missing-data");
    data.Add(dir / "old/");
    // This layer's folder does not exist yet. It is asked first but skipped for reads and for Md.
    data.Add(dir / "new/deeper/");

    EXPECT_EQ(readThrough(data("x.txt")), "old");
    // Folders are made only in layers that are open.
    EXPECT_TRUE(File::Md(data("made").c_str()));
    EXPECT_TRUE(fs::is_directory(dir / "old/made"));
    EXPECT_FALSE(fs::exists(dir / "new"));

    ASSERT_TRUE(writeThrough(data("sub/x.txt"), "new"));
    EXPECT_EQ(fileBytes(dir / "new/deeper/sub/x.txt"), "new");
    // Made by the write, the folder is searched from now on.
    writeDisk(dir / "new/deeper/x.txt", "newer");
    EXPECT_EQ(readThrough(data("x.txt")), "newer");
}

TEST(FileSubstitute, PathOperationsGoThroughTheLayers)
{
    TempFolder dir;
    writeDisk(dir / "one/x.txt", "1");
    writeDisk(dir / "two/x.txt", "2");
    writeDisk(dir / "two/only.txt", "2");
    ScopedSubst data("ops-data");
    data.Add(dir / "one/");
    data.Add(dir / "two/");

    EXPECT_TRUE(File::Rename(data("only.txt").c_str(), data("renamed.txt").c_str()));
    EXPECT_TRUE(fs::exists(dir / "two/renamed.txt"));
    EXPECT_TRUE(File::Rename(data.name, "renamed.txt", "again.txt"));
    EXPECT_TRUE(fs::exists(dir / "two/again.txt"));

    // The backslash acts as a separator, and the folders are made in two, the layer added last.
    EXPECT_TRUE(File::Md(data("a\\b").c_str()));
    EXPECT_TRUE(fs::is_directory(dir / "two/a/b"));

    // The stamp is set to 7 first, so a failed GetStamp is seen to reset it to 0 rather than leave
    // it as it was.
    File::Time stamp(7);
    EXPECT_TRUE(File::GetStamp(stamp, data("x.txt").c_str()));
    EXPECT_NE(stamp.Seconds(), 0);
    EXPECT_FALSE(File::GetStamp(stamp, data("none").c_str()));
    EXPECT_EQ(stamp.Seconds(), 0);

    // The test checks the change in layer one's copy, through the owner-write bit that stat
    // reports.
    File::SetReadonly(data("x.txt").c_str(), true);
    struct stat st;
    ASSERT_EQ(::stat((dir / "one/x.txt").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & S_IWUSR, 0u);
    File::SetReadonly(data.name, "x.txt", false);
    ASSERT_EQ(::stat((dir / "one/x.txt").c_str(), &st), 0);
    EXPECT_NE(st.st_mode & S_IWUSR, 0u);

    // Deleting through a substitution deletes from every writable layer.
    EXPECT_TRUE(File::Unlink(data("x.txt").c_str()));
    EXPECT_FALSE(fs::exists(dir / "one/x.txt"));
    EXPECT_FALSE(fs::exists(dir / "two/x.txt"));
    EXPECT_FALSE(File::Remove(data.name, "x.txt"));
}

TEST(FileSubstitute, NamesNeverLeaveTheLayersFolder)
{
    TempFolder dir;
    writeDisk(dir / "secret.txt", "secret");
    writeDisk(dir / "layer/inner/ok.txt", "ok");
    ScopedSubst data("escape-data");
    data.Add(dir / "layer/");

    EXPECT_EQ(readThrough(data("inner/ok.txt")), "ok");
    // A "." part is accepted, unlike any ".." that climbs above the layer folder.
    EXPECT_EQ(readThrough(data("inner/./ok.txt")), "ok");
    // An absolute path written after the substitution name, with a doubled slash, must also stay
    // refused.
    const std::string absolute = "//" + dir / "secret.txt";
    for (const char* name : {"../secret.txt", "inner/../../secret.txt", "..\\secret.txt", absolute.c_str()}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(readThrough(data(name)), "<none>");
        EXPECT_EQ(File::Exists(data(name).c_str()), File::RES_FILENOTFOUND);
        EXPECT_FALSE(File::Unlink(data(name).c_str()));
        EXPECT_FALSE(File::Rename(data("inner/ok.txt").c_str(), data(name).c_str()));
        File::SetReadonly(data(name).c_str(), true);
        EXPECT_FALSE(writeThrough(data(name), "overwritten"));
    }
    EXPECT_FALSE(writeThrough(data("../made.txt"), "x"));
    EXPECT_FALSE(File::Md(data("../madefolder").c_str()));
    EXPECT_FALSE(fs::exists(dir / "made.txt"));
    EXPECT_FALSE(fs::exists(dir / "madefolder"));
    EXPECT_EQ(fileBytes(dir / "secret.txt"), "secret");
    struct stat st;
    ASSERT_EQ(::stat((dir / "secret.txt").c_str(), &st), 0);
    EXPECT_NE(st.st_mode & S_IWUSR, 0u);

    File::Find find;
    // Searches that climb out of the layer are refused in both forms, the full name and the
    // pattern plus substitution name.
    EXPECT_FALSE(find.Open(data("../*.txt").c_str()));
    find.Close();
    EXPECT_FALSE(find.Open("../*.txt", data.name));
}

TEST(FileSubstitute, FilesAreCountedUntilTheyCloseAndCompressOnClose)
{
    TempFolder dir;
    ScopedSubst data("count-data");
    data.Add(dir / "layer/");
    EXPECT_EQ(openFilesOf(data.name), 0);
    {
        File f;
        // The file counts as open in its substitution from a successful Open until Close. The 5000
        // bytes are compressed only when the file closes.
        ASSERT_TRUE(f.Open(data("packed.bin").c_str(), 0x102).Succeeded());
        EXPECT_EQ(openFilesOf(data.name), 1);
        f.Write(std::string(5000, 'z').data(), 1, 5000);
        EXPECT_TRUE(f.Close().Succeeded());
        EXPECT_EQ(openFilesOf(data.name), 0);
    }
    // The disk copy starts with the compressed-file tag, yet a read through the substitution
    // returns the plain bytes.
    EXPECT_EQ(fileBytes(dir / "layer/packed.bin").substr(0, 4), "CFIL");
    EXPECT_EQ(readThrough(data("packed.bin")), std::string(5000, 'z'));

    // An open the layer made but the file refused leaves nothing counted.
    File f;
    // The layer has already resolved this open when the file refuses to be written while
    // compressed. The count must go back to 0 all the same.
    EXPECT_EQ(f.Open(data("packed.bin").c_str(), 0x11), File::RES_CANTWRITECOMPRESSED);
    EXPECT_EQ(openFilesOf(data.name), 0);
}

TEST(FileSubstitute, RemovingASubstitutionWithAnOpenFileKeepsThatFileUsable)
{
    TempFolder dir;
    File f;
    {
        ScopedSubst data("removed-while-open");
        data.Add(dir / "layer/");
        // The file is created inside the scope. The substitution is then removed while the file is
        // still open, and writing and closing afterwards still reach the layer folder.
        ASSERT_TRUE(f.Open(data("late.txt").c_str(), 0x101).Succeeded());
    }
    EXPECT_EQ(File::SubstExists(PString("removed-while-open")), File::RES_SUBSTNOTFOUND);
    f.Write("late", 1, 4);
    EXPECT_TRUE(f.Close().Succeeded());
    EXPECT_EQ(fileBytes(dir / "layer/late.txt"), "late");
}

TEST(FileSubstitute, AMissingSubstitutionIsReportedOrIsNoSubstitution)
{
    TempFolder dir;
    EXPECT_EQ(File::SubstExists(PString("never-made")), File::RES_SUBSTNOTFOUND);
    // The empty name is reported like any other missing name.
    EXPECT_EQ(File::SubstExists(PString()), File::RES_SUBSTNOTFOUND);
    try {
        File::SubstLink(PString("link-from"), PString("never-made"));
        ADD_FAILURE() << "no exception";
    } catch (const Qor::FileEx& e) {
        // The reason names the call, both arguments and the missing target.
        EXPECT_STREQ(e.Reason(), "SubstLink(link-from,never-made) Other subst (never-made) not found");
    }
    // The failed link does not leave the source substitution behind.
    EXPECT_EQ(File::SubstExists(PString("link-from")), File::RES_SUBSTNOTFOUND);
    EXPECT_THROW(Qor::FileSubstList::Remove(PString("never-made")), Qor::FileEx);

    {
        ScopedSubst data("exists-data");
        data.Add(dir.path());
        EXPECT_EQ(File::SubstExists(data.name), File::RES_OK);
        EXPECT_NE(File::Path::GetSubst(data("x").c_str()), nullptr);
    }
    EXPECT_EQ(File::SubstExists(PString("exists-data")), File::RES_SUBSTNOTFOUND);
    EXPECT_EQ(File::Path::GetSubst("exists-data:x"), nullptr);
    // Removing what is not there does nothing.
    File::Subst(PString("exists-data"), nullptr, false);

    // A prefix of no substitution is part of a disk path, for every
    // operation.
    writeDisk(dir / "plain:x.txt", "p");
    // No substitution named "plain" exists, so the whole text, colon included, is used as a disk
    // path.
    EXPECT_EQ(File::Exists((dir / "plain:x.txt").c_str()), File::RES_OK);
    EXPECT_TRUE(File::Unlink((dir / "plain:x.txt").c_str()));
}

TEST(FileSubstitute, ASubstitutionMayBeNamedAfterTheFolderItSearches)
{
    // The asset search names its substitution after the root folder text.
    TempFolder dir;
    writeDisk(dir / "kuid 1 2/config.txt", "kuid <kuid:1:2>");
    // The substitution's name is the folder's own full path.
    ScopedSubst root(dir.path().c_str());
    root.Add(dir.path());

    File::Find find;
    ASSERT_TRUE(find.Open("*", root.name));
    // The folder's only entry is one folder whose name holds spaces, and Next then reports nothing
    // more.
    EXPECT_STREQ(find.GetEntry().name, "kuid 1 2");
    EXPECT_TRUE(find.GetEntry().IsDir());
    EXPECT_FALSE(find.Next());

    File f;
    ASSERT_TRUE(f.Open(root.name, "kuid 1 2/config.txt", 0x10).Succeeded());
    // 15 is the byte count of "kuid <kuid:1:2>": five for "kuid " and ten for the rest.
    EXPECT_EQ(f.Size(), 15u);
    f.Close();
    EXPECT_EQ(f.Open(root.name, "kuid 1 2/none.txt", 0x10), File::RES_FILENOTFOUND);
}

TEST(FileSubstitute, SubstitutionsChangeWhileOtherThreadsUseThem)
{
    TempFolder dir;
    writeDisk(dir / "a/x.txt", "x");
    ScopedSubst stable("threads-stable");
    stable.Add(dir / "a/");
    const PString churn("threads-churn");
    std::atomic<bool> stop{false};
    std::atomic<int> misses{0};

    // Three readers loop until stop is set. Reads through stable must always give "x", and each
    // other answer is counted in misses.
    std::vector<std::thread> readers;
    for (int t = 0; t < 3; ++t)
        readers.emplace_back([&] {
            while (!stop.load()) {
                if (readThrough(stable("x.txt")) != "x")
                    ++misses;
                // Through a substitution that comes and goes: either answer,
                // never a crash.
                readThrough("threads-churn:x.txt");
                File::Exists("threads-churn:x.txt");
            }
        });
    // In each round, churn is added, pointed at stable by a link, and removed again, 300 times
    // while the readers run.
    for (int i = 0; i < 300; ++i) {
        File::Subst(churn, (dir / "a/").c_str(), true);
        File::SubstLink(churn, stable.name);
        File::Subst(churn, nullptr, false);
    }
    stop = true;
    for (std::thread& reader : readers)
        reader.join();
    EXPECT_EQ(misses.load(), 0);
}

} // namespace
