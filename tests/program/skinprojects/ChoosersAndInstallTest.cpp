// The era and existing-name choosers, the save dialog's own fields, and the
// install copy with its overwrite rules and its dialog.
#include "skinprojects/core/InstallCopy.h"
#include "skinprojects/core/OriginList.h"
#include "skinprojects/core/SkinName.h"
#include "skinprojects/frmChooseEra.h"
#include "skinprojects/frmChooseExisting.h"
#include "skinprojects/frmInstall.h"
#include "skinprojects/frmSave.h"

#include "DemoGame.h"
#include "QtTestApplication.h"

#include "PutFile.h"
#include "host/AtomicFile.h"
#include "host/StagingArea.h"
#include "window/Dialogs.h"

#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QLayout>
#include <QProgressBar>
#include <QTextLayout>

#include <cerrno>
#include <filesystem>
#include <optional>
#include <thread>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <utime.h>

namespace {

using namespace skinprojects;
namespace fs = std::filesystem;

using skinprojectstest::put;

// Sets both the access and the modification time to the given seconds since the epoch; the result
// of utime is not checked.
void setTime(const std::string& path, long seconds)
{
    struct utimbuf t{seconds, seconds};
    ::utime(path.c_str(), &t);
}

// DemoGame::read hands back "<missing>" for a file that is not there, so an absent target fails
// the comparison instead of reading as empty.
std::string read(const std::string& path)
{
    return testing_support::DemoGame::read(path);
}

class Choosers : public ::testing::Test {
protected:
    // The choosers make Qt widgets, which need the application made first.
    void SetUp() override { testing_support::qtTestApplication(); }
};

TEST_F(Choosers, EraChooserSelectsWhatItsTagNamesAndAnswersInListOrder)
{
    struct Case {
        const char* tag;
        std::vector<std::string> select;  // clicked after the refresh
        const char* answer;
    };
    // A tag with no spaces selects both eras it names; with a space, " 1910" matches no entry and
    // only 1900 is selected; eras clicked by hand come back in list order, 1820 before 1950; a tag
    // naming no era leaves nothing selected.
    for (const Case& c : {Case{"1900,1910", {}, "1900,1910"}, Case{"1900, 1910", {}, "1900"}, Case{"2000", {}, "2000"},
                          Case{"", {"1950", "1820"}, "1820,1950"}, Case{"all eras", {}, ""}}) {
        frmChooseEra chooser;
        chooser.Load();
        // The list holds 18 eras, from "1800" to "Future".
        ASSERT_EQ(chooser.lstEras.entryCount(), 18);
        EXPECT_EQ(chooser.lstEras.entry(0), "1800");
        EXPECT_EQ(chooser.lstEras.entry(17), "Future");
        chooser.setTag(c.tag);
        chooser.RefreshEras();
        for (const std::string& era : c.select)
            chooser.lstEras.findItems(QString::fromStdString(era), Qt::MatchExactly).front()->setSelected(true);
        // Ok is enabled exactly when something is selected; otherwise the chooser is cancelled,
        // and then its tag reads as "".
        EXPECT_EQ(chooser.cmdOk.isEnabled(), std::string(c.answer) != "") << c.tag;
        if (chooser.cmdOk.isEnabled())
            chooser.cmdOk.click();
        else
            chooser.cmdCancel.click();
        EXPECT_EQ(chooser.tag(), c.answer) << c.tag;
    }
}

TEST_F(Choosers, ExistingNameChooserListsTheProductsProjects)
{
    testing_support::TempFolder product;
    frmChooseExisting empty;
    empty.Load();
    empty.BrantelPath = product.path();
    // A product with no projects yet gets its World/Custom/Trains folder made, and the list and Ok
    // are disabled.
    empty.RefreshFolders();
    EXPECT_TRUE(fs::exists(product / "World/Custom/Trains"));
    EXPECT_FALSE(empty.lstFolders.isEnabled());
    EXPECT_FALSE(empty.cmdOk.isEnabled());

    fs::create_directories(product / "World/Custom/Trains/MySkin");
    fs::create_directories(product / "World/Custom/Trains/another");
    frmChooseExisting chooser;
    chooser.Load();
    // The tag differs from the folder only in case; Ok with no click returns the folder's own
    // spelling, so the match ignores case.
    chooser.setTag("MYSKIN");
    chooser.BrantelPath = product.path();
    chooser.RefreshFolders();
    // "another" comes first, though in plain byte order "MySkin" would.
    EXPECT_EQ(chooser.lstFolders.entry(0), "another");
    chooser.cmdOk.click();
    EXPECT_EQ(chooser.tag(), "MySkin");
}

TEST(SkinNames, CleaningAndTheFolderTest)
{
    EXPECT_EQ(CleanSkinName("a\\b/c:d*e?f\"g<h>i|j"), "abcdefghij");
    // Refused: empty, "." and "..", a leading or trailing space, a trailing dot, and control
    // characters such as tab and DEL; a dot within the name, UTF-8 letters and "..a" are accepted.
    for (const char* bad : {"", ".", "..", " a", "a ", "a.", "a\tb", "a\x7f"})
        EXPECT_FALSE(IsSafeSkinName(bad)) << bad;
    for (const char* good : {"Blue Line", "a.b", "Caf\xC3\xA9", "..a"})
        EXPECT_TRUE(IsSafeSkinName(good)) << good;
}

TEST(OriginEntries, ListHoldsTheContinentsSeparatorAndCountries)
{
    const auto& list = OriginList();
    EXPECT_EQ(list[0], "Australasia");
    // The continents come first, then a line of 58 dashes, then entries of a code and a name, the
    // first at index 7.
    EXPECT_EQ(list[kOriginSeparator], std::string(58, '-'));
    EXPECT_EQ(list[7], "AF - AFGHANISTAN");
    EXPECT_EQ(list[kOriginCount - 1], "ZW - ZIMBABWE");
    // This entry ends in a space and is matched exactly as it stands.
    EXPECT_NE(std::find(list.begin(), list.end(), "GA - GABON "), list.end());
}

TEST(InstallCopy, RulesDecideWhichTargetIsReplaced)
{
    testing_support::TempFolder temp;
    const std::string source = temp / "source.txt", target = temp / "target.txt";
    struct Case {
        int rule;
        long sourceTime, targetTime;
        bool replaced;
    };
    // Rule 0 replaces a target that is not newer than its source, rule 1 only an older one, and
    // rule 2 always; rule 3 and an unknown rule 9 keep an existing target.
    for (const Case& c : {Case{0, 100, 100, true}, Case{0, 50, 100, false}, Case{1, 100, 100, false},
                          Case{1, 200, 100, true}, Case{2, 50, 100, true}, Case{3, 200, 100, false},
                          Case{9, 200, 100, false}}) {
        // Both files are written again for each case, since a copy changes the target.
        put(source, "new");
        put(target, "old");
        setTime(source, c.sourceTime);
        setTime(target, c.targetTime);
        const CopyOutcome outcome = CopyFileByRule(source, target, c.rule);
        EXPECT_EQ(read(target), c.replaced ? "new" : "old") << c.rule << " " << c.sourceTime;
        EXPECT_EQ(outcome, c.replaced ? CopyOutcome::Copied : CopyOutcome::Kept);
    }
    // Rule 4 asks; a missing target is made whatever the rule.
    put(target, "old");
    InstallCallbacks ask;
    std::string asked;
    // askOverwrite receives the target's path, and returning true lets the copy go ahead.
    ask.askOverwrite = [&](const std::string& t) { asked = t; return true; };
    EXPECT_EQ(CopyFileByRule(source, target, 4, ask), CopyOutcome::Copied);
    EXPECT_EQ(asked, target);
    // A target in folders that do not exist yet is made with those folders, even under rule 3.
    EXPECT_EQ(CopyFileByRule(source, temp / "deep/new/file.txt", 3), CopyOutcome::Copied);
    EXPECT_EQ(read(temp / "deep/new/file.txt"), "new");
}

TEST(InstallCopy, WholeTreeIsCopiedFilesBeforeSubfoldersAndFailuresAreCounted)
{
    testing_support::TempFolder temp;
    const std::string set = temp / "_inst";
    put(set + "/World/Dapplex.qa", "marker");
    put(set + "/top.txt", "top");
    put(set + "/a/b/c/deep.txt", "deep");
    fs::create_directories(set + "/empty");
    const std::string product = temp / "product";
    put(product + "/top.txt", "newer in the product");
    // The product's copy is made far newer than the set's; under rule 2 it is still replaced.
    setTime(product + "/top.txt", 4000000000L);
    // A folder in the way of a file: that one file cannot be copied.
    fs::create_directories(product + "/a/b/c/deep.txt/inside");

    InstallCallbacks callbacks;
    int files = 0;
    // fileDone runs once for each of the three files, the one that fails included, while
    // filesCopied counts only the two that arrived.
    callbacks.fileDone = [&] { ++files; };
    InstallReport report;
    BackupAllSubFolders(set, set, product, 2, callbacks, report);
    EXPECT_EQ(read(product + "/top.txt"), "top");
    EXPECT_TRUE(ProductIsPrepared(product));
    // A folder with no files is made in the product too.
    EXPECT_TRUE(fs::is_directory(product + "/empty"));
    EXPECT_EQ(files, 3);
    EXPECT_EQ(report.filesCopied, 2);
    ASSERT_EQ(report.failures.size(), 1u);
    // The failure names the file that could not be written.
    EXPECT_NE(report.failures[0].find("deep.txt"), std::string::npos);
    // The same with a trailing "/" on the target.
    testing_support::TempFolder other;
    InstallReport second;
    BackupAllSubFolders(set, set, other.path(), 2, {}, second);
    EXPECT_TRUE(second.ok());
    EXPECT_EQ(read(other / "a/b/c/deep.txt"), "deep");
}

// A content set that holds links copies neither what a file link nor what
// a folder link leads to.
TEST(InstallCopy, LinksInTheContentSetAreNotCopied)
{
    testing_support::TempFolder temp;
    const std::string set = temp / "_inst";
    put(set + "/World/Custom/Dapplex/loco/config.txt", "config");
    put(temp / "mine/secret.txt", "the user's own file");
    fs::create_symlink(temp / "mine/secret.txt", set + "/World/Custom/Dapplex/loco/readme.txt");
    fs::create_symlink(temp / "mine/secret.txt", set + "/top.txt");
    fs::create_symlink(temp / "mine", set + "/World/linked");
    const std::string product = temp / "product";
    InstallReport report;
    BackupAllSubFolders(set, set, product, 2, {}, report);
    EXPECT_TRUE(report.ok());
    // Only the plain file counts; none of the three links, to a file or to a folder, is copied.
    EXPECT_EQ(report.filesCopied, 1);
    EXPECT_EQ(read(product + "/World/Custom/Dapplex/loco/config.txt"), "config");
    // symlink_status is asked so that a link reaching the product would count as present even if
    // what it leads to were not.
    for (const char* name : {"/World/Custom/Dapplex/loco/readme.txt", "/top.txt", "/World/linked"})
        EXPECT_FALSE(fs::exists(fs::symlink_status(product + name))) << name;
}

// A link the game folder holds where the install writes, to a file or to a
// folder, leads outside it: nothing is written through it, the link is
// reported as a failed copy, and the other files are copied.
TEST(InstallCopy, LinksInTheGameFolderAreNotWrittenThrough)
{
    struct Case {
        const char* link;    // below the game folder
        const char* leadsTo; // below the outside folder
        const char* failed;  // the reported target, below the game folder
    };
    // A link to a file, to the file's folder, and to a folder higher up; a failed folder is
    // reported with a trailing "/".
    const Case cases[] = {
        {"World/Custom/Dapplex/loco/config.txt", "profile", "World/Custom/Dapplex/loco/config.txt"},
        {"World/Custom/Dapplex/loco", "folder", "World/Custom/Dapplex/loco/"},
        {"World/Custom", "folder", "World/Custom/"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.link);
        testing_support::TempFolder temp;
        const std::string set = temp / "_inst";
        put(set + "/World/Custom/Dapplex/loco/config.txt", "new config");
        put(set + "/World/top.txt", "top");
        put(temp / "outside/profile", "the user's own file");
        fs::create_directories(temp / "outside/folder");
        const std::string product = temp / "product";
        fs::create_directories(fs::path(product + "/" + c.link).parent_path());
        // The link sits in the product where the install writes and leads to the outside folder.
        fs::create_symlink(temp / ("outside/" + std::string(c.leadsTo)), product + "/" + c.link);
        InstallReport report;
        InstallContentSet(set, product, {}, report);
        EXPECT_EQ(read(temp / "outside/profile"), "the user's own file");
        EXPECT_TRUE(fs::is_empty(temp / "outside/folder"));
        EXPECT_TRUE(fs::is_symlink(product + "/" + c.link));
        EXPECT_EQ(report.failures, std::vector<std::string>{product + "/" + c.failed});
        // The cause recorded for a link in the way is ELOOP, while the rest of the set is still
        // copied.
        EXPECT_EQ(report.firstError, ELOOP);
        EXPECT_EQ(read(product + "/World/top.txt"), "top");
    }
}

// The install replaces the base skins and templates under the game's lock,
// which a save holds while it reads them: it waits for the lock, and holds
// it until the last file is copied.
TEST(InstallCopy, TheInstallWaitsForTheGamesLockAndHoldsIt)
{
    testing_support::TempFolder set, product;
    put(set / "World/Custom/Dapplex/loco/config.txt", "config");
    const host::StagingArea area = host::stagingAreaOf(product.path());
    ASSERT_TRUE(area.found());
    // The lock is held through an optional so that resetting it releases the lock while the
    // install runs.
    std::optional<host::StagingLock> saving(std::in_place, area);
    ASSERT_TRUE(saving->held());
    // Whether the lock was held by someone when the file was copied.
    bool heldWhileCopying = false;
    InstallCallbacks callbacks;
    callbacks.fileDone = [&] {
        // A second open of the holder folder: an exclusive non-blocking flock fails with
        // EWOULDBLOCK while another open holds it, even in this same process.
        const int fd = ::open(area.holder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        heldWhileCopying = fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
        ::close(fd);
    };
    InstallReport report;
    std::thread install([&] { InstallContentSet(set.path(), product.path(), callbacks, report); });
    // After 150 ms the file is still absent, so the install is waiting for the lock rather than
    // copying.
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    EXPECT_FALSE(fs::exists(product / "World/Custom/Dapplex/loco/config.txt"));
    // Releasing the save's lock lets the install go on; join waits for it to end.
    saving.reset();
    install.join();
    EXPECT_TRUE(report.ok());
    EXPECT_TRUE(heldWhileCopying);
    EXPECT_EQ(read(product / "World/Custom/Dapplex/loco/config.txt"), "config");
}

// The cause of a failed copy is the one the failing write handed back, not
// what errno held after the callbacks ran (the window system's turn may
// leave anything there); the write here fails naming none of its own (EIO).
TEST(InstallCopy, TheCauseComesFromTheFailingWrite)
{
    testing_support::TempFolder set, product;
    put(set / "top.txt", "top");
    InstallCallbacks callbacks;
    // Both callbacks leave ENOSPC in errno after each turn, so a cause read from errno at that
    // point would be ENOSPC, not EIO.
    callbacks.pumpMessages = [] { errno = ENOSPC; };
    callbacks.fileDone = [] { errno = ENOSPC; };
    // The armed fault makes each atomic write fail until it is disarmed.
    host::atomicWriteFault().arm([](std::size_t) { return true; });
    InstallReport report;
    BackupAllSubFolders(set.path(), set.path(), product.path(), 2, callbacks, report);
    int cause = 0;
    // The cause of the single copy comes back through the last argument.
    const CopyOutcome single = CopyFileByRule(set / "top.txt", product / "single.txt", 2, callbacks, &cause);
    host::atomicWriteFault().disarm();
    ASSERT_EQ(report.failures.size(), 1u);
    EXPECT_EQ(report.firstError, EIO);
    EXPECT_EQ(single, CopyOutcome::Failed);
    EXPECT_EQ(cause, EIO);
    // A source that is not there names its absence.
    EXPECT_EQ(CopyFileByRule(set / "missing.txt", product / "missing.txt", 2, {}, &cause), CopyOutcome::Failed);
    EXPECT_EQ(cause, ENOENT);
}

TEST(InstallDialog, CopiesTheContentSetAndFillsItsBar)
{
    testing_support::qtTestApplication();
    testing_support::DemoGame demo;
    // The raw pointer stays for reading shown after installDialogs takes ownership of the service.
    auto* dialogs = new window::ScriptedDialogService;
    window::installDialogs(std::unique_ptr<window::DialogService>(dialogs));
    // The game folder is given without its trailing "/".
    InstallTargetPath = demo.game.substr(0, demo.game.size() - 1);
    frmInstall install;
    // Shown modally, the dialog runs the whole install and unloads itself when done.
    install.Show(window::ShowMode::Modal);
    EXPECT_FALSE(install.isLoaded());
    EXPECT_TRUE(ProductIsPrepared(demo.game));
    EXPECT_GT(install.lastReport.filesCopied, 4);
    EXPECT_TRUE(install.lastReport.ok());
    EXPECT_EQ(install.pctFile->value(), 4);
    // A copy with no failures shows no message.
    EXPECT_TRUE(dialogs->shown.empty());
    // Handing installDialogs nullptr ends the scripted service before the next test.
    window::installDialogs(nullptr);
}

TEST(InstallDialog, NamesTheCauseOfTheFilesItCouldNotCopy)
{
    testing_support::qtTestApplication();
    const std::pair<int, std::string> causes[] = {
        {EROFS, " The disk is read-only."}, {ENOSPC, " The disk is full."}, {EACCES, " Permission was denied."}};
    for (const auto& [error, named] : causes) {
        const int cause = error; // a lambda captures a variable, not a binding
        testing_support::DemoGame demo;
        auto* dialogs = new window::ScriptedDialogService;
        window::installDialogs(std::unique_ptr<window::DialogService>(dialogs));
        InstallTargetPath = demo.game;
        // Each write fails, leaving this case's errno for the dialog to name.
        host::atomicWriteFault().arm([cause](std::size_t) {
            errno = cause;
            return true;
        });
        frmInstall install;
        install.Show(window::ShowMode::Modal);
        host::atomicWriteFault().disarm();
        EXPECT_EQ(install.lastReport.firstError, cause);
        ASSERT_EQ(dialogs->shown.size(), 1u) << cause;
        const std::string& text = dialogs->shown[0].text;
        // The message holds the number of failed files followed by " files".
        EXPECT_NE(text.find(std::to_string(install.lastReport.failures.size()) + " files"), std::string::npos) << text;
        // The message ends in the sentence for its cause; min keeps substr in range when the text
        // is shorter.
        EXPECT_EQ(text.substr(text.size() - std::min(text.size(), named.size())), named) << text;
        window::installDialogs(nullptr);
    }
    InstallTargetPath.clear();
}

TEST(InstallDialog, ShowsTheProgramIconAndBreaksTheFolderOnlyAtItsSeparators)
{
    testing_support::qtTestApplication();
    // Hyphens, dots and spaces give the wrapper places to break other than "/".
    const std::string folder = "/srv/games-2.5/Brantel Railway Collection/product.data-folder/x";
    InstallTargetPath = folder;
    frmInstall install;
    install.Load();
    EXPECT_FALSE(install.windowIcon().isNull());
    EXPECT_FALSE(install.imgIcon.picture().empty());
    install.layout()->activate();
    // Once the layout is run the icon keeps its full 32 by 32.
    EXPECT_EQ(install.imgIcon.size(), QSize(32, 32)) << "the layout leaves the icon its room";
    EXPECT_NE(install.lblInstallTo.caption().find(folder), std::string::npos);

    // Lay the label's text out as narrow as a line of the folder's longest
    // name: every break inside the folder falls after a "/".
    const QString text = install.lblInstallTo.QLabel::text();
    // The folder starts at the first "/"; breaks in the caption's words before it are skipped.
    const qsizetype folderStart = text.indexOf(u'/');
    ASSERT_GE(folderStart, 0);
    QTextLayout layout(text, install.lblInstallTo.font());
    QTextOption option;
    option.setWrapMode(QTextOption::WordWrap); // as a word-wrapping label
    layout.setTextOption(option);
    layout.beginLayout();
    std::vector<qsizetype> breaks;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        // Lines as wide as "Collection/product" force several breaks within the folder.
        line.setLineWidth(QFontMetrics(install.lblInstallTo.font()).horizontalAdvance("Collection/product"));
        breaks.push_back(line.textStart() + line.textLength());
    }
    layout.endLayout();
    ASSERT_GT(breaks.size(), 2u);
    // The last line ends at the end of the text, which is no break.
    breaks.pop_back();
    // A zero width space, a word joiner and a plain space, which can stand between a "/" and a
    // break.
    const QString invisible = QString(QChar(0x200B)) + QChar(0x2060) + u' ';
    for (qsizetype end : breaks) {
        if (end <= folderStart)
            continue;
        qsizetype last = end - 1;
        // Steps back over those invisible characters to the last visible one before the break.
        while (last > 0 && invisible.contains(text[last]))
            --last;
        EXPECT_EQ(text[last], u'/') << "a break after " << text.left(end).toStdString();
    }
    // InstallTargetPath is shared by every test, so it is cleared after use.
    install.Unload();
    InstallTargetPath.clear();
}

} // namespace
