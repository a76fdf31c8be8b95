// Replacing files: the new bytes arrive whole or not at all, and nothing is
// left beside the target.
#include "host/AtomicFile.h"
#include "host/BoundedRead.h"
#include "host/FolderListing.h"
#include "host/Paths.h"

#include "DisarmedAtExit.h"
#include "TempFolder.h"

#include <cstdint>
#include <algorithm>
#include <cerrno>
#include <functional>
#include <filesystem>
#include <fcntl.h>
#include <fstream>
#include <stdexcept>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// A failed read fails the test, naming the path; SIZE_MAX puts no limit on the size read.
std::string contentOf(const std::string& path)
{
    std::string bytes;
    EXPECT_TRUE(host::readWholeFile(path, bytes, SIZE_MAX)) << path;
    return bytes;
}

// Hidden entries are listed too, so a leftover temporary whose name starts with a dot shows up;
// some checks compare the names in the order listFolder gives.
std::vector<std::string> everythingIn(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& e : host::listFolder(folder, host::ListAll | host::ListHidden))
        names.push_back(e.name);
    return names;
}

// Each byte keeps the low byte of i*131 + i/977, as i=2 gives 262, stored as 6; the i/977 term
// shifts the pattern every 977 bytes, so a piece written in the wrong place would not match.
std::string patterned(std::size_t size)
{
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = char(i * 131 + i / 977);
    return bytes;
}

TEST(AtomicFile, ReplacesKeepingModeAndCaseOfTheTarget)
{
    testing_support::TempFolder root;
    fs::create_directories(root / "Data");
    std::ofstream(root / "Data/Config.TXT") << "old";
    ::chmod((root / "Data/Config.TXT").c_str(), 0640);

    // The NUL byte in the tail makes sure the content is compared as raw bytes, not as a C string.
    std::string bytes = patterned(300000) + std::string("\0tail", 5);
    // The path differs in case and uses a backslash, yet it resolves to the existing
    // Data/Config.TXT; the file keeps the case of its name and its mode 0640, and a single entry
    // afterwards means no temporary or second file was left behind.
    ASSERT_TRUE(host::replaceFileAtomically(root / "data\\config.txt", bytes));
    EXPECT_EQ(contentOf(root / "Data/Config.TXT"), bytes);
    EXPECT_EQ(fs::status(root / "Data/Config.TXT").permissions(), fs::perms(0640));
    EXPECT_EQ(everythingIn(root / "Data/"), std::vector<std::string>{"Config.TXT"});

    // DATA resolves to the existing Data folder; the new file is created empty, with the name as
    // it was given.
    ASSERT_TRUE(host::replaceFileAtomically(root / "DATA/new.txt", ""));
    EXPECT_EQ(everythingIn(root / "Data/"), (std::vector<std::string>{"Config.TXT", "new.txt"}));

    // A missing folder is not created, and a folder standing at the target is not replaced.
    EXPECT_FALSE(host::replaceFileAtomically(root / "Missing/new.txt", "x"));
    EXPECT_FALSE(host::replaceFileAtomically(root / "Data", "x")); // a folder is not replaced
    EXPECT_TRUE(fs::is_directory(root / "Data"));
}

TEST(AtomicFile, FailedWriteLeavesTheOldFileByteForByte)
{
    testing_support::TempFolder root;
    std::string old = patterned(5000);
    ASSERT_TRUE(host::replaceFileAtomically(root / "skin.dat", old));
    testing_support::DisarmedAtExit reset(host::atomicWriteFault());

    std::size_t calls = 0;
    // The hook is given the count of bytes written so far; it makes the write fail once 200000
    // bytes are out, partway into the 1 MiB payload.
    host::atomicWriteFault().arm([&](std::size_t written) {
        ++calls;
        return written >= 200000;
    });
    EXPECT_FALSE(host::replaceFileAtomically(root / "skin.dat", patterned(1 << 20)));
    EXPECT_GT(calls, 1u); // it failed midway, not before the first byte
    EXPECT_EQ(contentOf(root / "skin.dat"), old);
    // A hook that fails at once makes the copy fail without leaving anything at the copy's target.
    host::atomicWriteFault().arm([](std::size_t) { return true; });
    EXPECT_FALSE(host::copyFileReplacing(root / "skin.dat", root / "copy.dat"));
    EXPECT_FALSE(fs::exists(root / "copy.dat"));

    host::atomicWriteFault().disarm();
    // A writer that writes bytes and then answers false leaves the old content and no temporary
    // behind.
    EXPECT_FALSE(host::replaceFileAtomicallyWith(root / "skin.dat", [](int fd) {
        host::writeAllBytes(fd, "partial");
        return false; // the writer gives up
    }));
    EXPECT_EQ(contentOf(root / "skin.dat"), old);
    EXPECT_EQ(everythingIn(root.path()), std::vector<std::string>{"skin.dat"});

    // A writer that throws: the exception passes, the temporary does not stay.
    EXPECT_THROW(host::replaceFileAtomicallyWith(root / "skin.dat", [](int fd) -> bool {
        host::writeAllBytes(fd, "partial");
        throw std::runtime_error("writer failed");
    }), std::runtime_error);
    EXPECT_EQ(contentOf(root / "skin.dat"), old);
    EXPECT_EQ(everythingIn(root.path()), std::vector<std::string>{"skin.dat"});
}

// A replacement through a copy of a fixed name: the copy never outlives
// the call, and the target changes only by the final rename.
TEST(AtomicFile, FailuresHandBackTheirOwnCause)
{
    testing_support::TempFolder root;
    std::ofstream(root / "file") << "x";
    const std::string underFile = root / "file/inner.txt";
    std::string bytes;
    // What errno holds from before a call is never its cause.
    const auto calls = {
        std::pair<const char*, std::function<bool(int*)>>{"replace under a file",
            [&](int* cause) { return host::replaceFileAtomically(underFile, "x", cause); }},
        {"replace a folder path", [&](int* cause) { return host::replaceFileAtomically(root / "sub/", "x", cause); }},
        {"copy a missing file", [&](int* cause) { return host::copyFileReplacing(root / "missing", root / "to", cause); }},
        {"read a missing file", [&](int* cause) { return host::readWholeFile(root / "missing", bytes, SIZE_MAX, cause); }},
        {"make folders under a file", [&](int* cause) { return host::createFolders(underFile, nullptr, nullptr, cause); }},
        {"replace with a writer under a file",
            [&](int* cause) { return host::replaceFileAtomicallyWith(underFile, [](int) { return true; }, cause); }},
        {"replace in no folder",
            [&](int* cause) { return host::replaceFileInFolderWith(-1, "a.txt", [](int) { return true; }, {}, cause); }},
        {"flush no folder", [&](int* cause) { return host::flushFolder(-1, cause); }},
        {"make a temporary under a file", [&](int* cause) {
             std::string temporary;
             return host::createTemporaryBeside(underFile, temporary, cause) >= 0;
         }},
        {"replace through a copy under a file", [&](int* cause) {
             return host::replaceFileThroughNamedCopy(underFile, "~inner.txt", "x", {}, cause)
                    == host::NamedCopyReplacement::Replaced;
         }},
    };
    // The calls fail for causes of their own: a path through a regular file, a path that ends in a
    // slash, a missing source, a folder descriptor of -1; a cause of 0 would mean the call never
    // set it.
    for (const auto& [what, call] : calls) {
        errno = EDQUOT;
        int cause = 0;
        EXPECT_FALSE(call(&cause)) << what;
        EXPECT_NE(cause, 0) << what;
        EXPECT_NE(cause, EDQUOT) << what;
    }
    // The cause starts at -1, so a call that left it unset would show.
    int cause = -1;
    errno = EDQUOT;
    EXPECT_FALSE(host::replaceFileAtomically(root / "sub/", "x", &cause));
    EXPECT_EQ(cause, EIO) << "a refusal of the host's own";
    // A path through a regular file fails in the system itself, and its ENOTDIR is handed on.
    EXPECT_FALSE(host::replaceFileAtomically(underFile, "x", &cause));
    EXPECT_EQ(cause, ENOTDIR);
    // A success writes 0 over the ENOTDIR left by the call before.
    EXPECT_TRUE(host::replaceFileAtomically(root / "ok.txt", "x", &cause));
    EXPECT_EQ(cause, 0);
    EXPECT_TRUE(host::readWholeFile(root / "ok.txt", bytes, SIZE_MAX, &cause));
    EXPECT_EQ(cause, 0);

    // A writer's failure hands back the errno it left, in a folder or not.
    const auto fullDisk = [](int) {
        errno = ENOSPC;
        return false;
    };
    // The writer's ENOSPC is handed back both by the path form and by the form that takes an open
    // folder.
    EXPECT_FALSE(host::replaceFileAtomicallyWith(root / "ok.txt", fullDisk, &cause));
    EXPECT_EQ(cause, ENOSPC);
    const int folder = ::open(root.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(folder, 0);
    EXPECT_FALSE(host::replaceFileInFolderWith(folder, "ok.txt", fullDisk, {}, &cause));
    EXPECT_EQ(cause, ENOSPC);
    // A writer that names no cause fails with EIO, also where the target is
    // not there yet.
    const auto silent = [](int) { return false; };
    EXPECT_FALSE(host::replaceFileAtomicallyWith(root / "new.txt", silent, &cause));
    EXPECT_EQ(cause, EIO);
    EXPECT_FALSE(host::replaceFileInFolderWith(folder, "new.txt", silent, {}, &cause));
    EXPECT_EQ(cause, EIO);
    EXPECT_TRUE(host::flushFolder(folder, &cause));
    EXPECT_EQ(cause, 0);
    ::close(folder);
    std::string temporary;
    // A missing parent folder gives no descriptor and ENOENT.
    const int fd = host::createTemporaryBeside(root / "missing/x.txt", temporary, &cause);
    EXPECT_LT(fd, 0);
    EXPECT_EQ(cause, ENOENT);

    // A replacement through a named copy: the failing write's cause, EIO for
    // a stop before the rename, the rename's own.
    testing_support::DisarmedAtExit reset(host::atomicWriteFault());
    // The hook sets ENOSPC and fails the write, so the copy is never written and its cause is
    // ENOSPC.
    host::atomicWriteFault().arm([](std::size_t) {
        errno = ENOSPC;
        return true;
    });
    EXPECT_EQ(host::replaceFileThroughNamedCopy(root / "ok.txt", "~ok.txt", "new", {}, &cause),
              host::NamedCopyReplacement::CopyNotWritten);
    EXPECT_EQ(cause, ENOSPC);
    host::atomicWriteFault().disarm();
    // The check is given the copy's path; its false answer stops before the rename, and with no
    // failing system call the cause is EIO.
    EXPECT_EQ(host::replaceFileThroughNamedCopy(root / "ok.txt", "~ok.txt", "new", [](const std::string&) { return false; },
                                                &cause),
              host::NamedCopyReplacement::NotRenamed);
    EXPECT_EQ(cause, EIO);
    fs::create_directories(root / "Folder/inside");
    // The rename onto a folder that is not empty fails with the rename's own EISDIR.
    EXPECT_EQ(host::replaceFileThroughNamedCopy(root / "Folder", "~Folder", "new", {}, &cause),
              host::NamedCopyReplacement::NotRenamed);
    EXPECT_EQ(cause, EISDIR);
    // With the hook off and no check given, the copy is renamed over the target and the cause is
    // 0.
    EXPECT_EQ(host::replaceFileThroughNamedCopy(root / "ok.txt", "~ok.txt", "new", {}, &cause),
              host::NamedCopyReplacement::Replaced);
    EXPECT_EQ(cause, 0);
    EXPECT_EQ(contentOf(root / "ok.txt"), "new");
}

TEST(AtomicFile, NamedCopyReplacesOrLeavesTheTargetAsItWas)
{
    testing_support::TempFolder root;
    const std::string target = root / "Interface.txt";
    std::ofstream(target) << "old";
    testing_support::DisarmedAtExit reset(host::atomicWriteFault());

    // A write that fails at once ends the replacement with the copy gone and the target untouched.
    host::atomicWriteFault().arm([](std::size_t) { return true; });
    EXPECT_EQ(host::replaceFileThroughNamedCopy(target, "~Interface.txt", patterned(1000)),
              host::NamedCopyReplacement::CopyNotWritten);
    host::atomicWriteFault().disarm();
    EXPECT_EQ(contentOf(target), "old");
    EXPECT_EQ(everythingIn(root.path()), std::vector<std::string>{"Interface.txt"});

    std::string seen;
    // The check reads the copy and then refuses, so the rename never happens and the copy is
    // removed.
    EXPECT_EQ(host::replaceFileThroughNamedCopy(target, "~Interface.txt", "new",
                                                [&](const std::string& copy) {
                                                    seen = contentOf(copy);
                                                    return false;
                                                }),
              host::NamedCopyReplacement::NotRenamed);
    EXPECT_EQ(seen, "new"); // the copy was whole when the rename was due
    EXPECT_EQ(contentOf(target), "old");
    EXPECT_EQ(everythingIn(root.path()), std::vector<std::string>{"Interface.txt"});

    // Nothing is written through a link standing at the copy's name.
    std::ofstream(root / "elsewhere.txt") << "kept";
    // A link stands at the copy's name, pointing at another file; the replacement refuses it as
    // CopyNotWritten and leaves the file it points at as it was.
    fs::create_symlink(root / "elsewhere.txt", root / "~Interface.txt");
    EXPECT_EQ(host::replaceFileThroughNamedCopy(target, "~Interface.txt", "new"), host::NamedCopyReplacement::CopyNotWritten);
    EXPECT_EQ(contentOf(root / "elsewhere.txt"), "kept");
    EXPECT_EQ(contentOf(target), "old");
    fs::remove(root / "~Interface.txt");

    // With the link gone the replacement goes through, and the copy's name is no longer there
    // afterwards.
    EXPECT_EQ(host::replaceFileThroughNamedCopy(target, "~Interface.txt", "new"), host::NamedCopyReplacement::Replaced);
    EXPECT_EQ(contentOf(target), "new");
    EXPECT_EQ(everythingIn(root.path()), (std::vector<std::string>{"elsewhere.txt", "Interface.txt"}));
}

TEST(AtomicFile, CopyReadAndLinks)
{
    testing_support::TempFolder root;
    std::string bytes = patterned(200000);
    std::ofstream(root / "Source.bin", std::ios::binary) << bytes;
    std::ofstream(root / "target.bin") << "old";

    // The names of both the source and the target differ in case from the files on disk, and both
    // resolve to them.
    ASSERT_TRUE(host::copyFileReplacing(root / "source.BIN", root / "Target.bin"));
    EXPECT_EQ(contentOf(root / "TARGET.BIN"), bytes);
    // A missing source leaves the target's bytes as they were.
    EXPECT_FALSE(host::copyFileReplacing(root / "absent", root / "target.bin"));
    EXPECT_EQ(contentOf(root / "target.bin"), bytes);

    // The string starts as "stale" to show that a failed read leaves it empty.
    std::string read = "stale";
    EXPECT_FALSE(host::readWholeFile(root / "absent", read, SIZE_MAX));
    EXPECT_TRUE(read.empty());
    // Reading a folder fails.
    EXPECT_FALSE(host::readWholeFile(root.path(), read, SIZE_MAX));

    // Replacing through a symbolic link rewrites the file it points at.
    fs::create_symlink(root / "target.bin", root / "link.bin");
    ASSERT_TRUE(host::replaceFileAtomically(root / "link.bin", "through"));
    EXPECT_TRUE(fs::is_symlink(root / "link.bin"));
    EXPECT_EQ(contentOf(root / "target.bin"), "through");
}

// A killed writer leaves its temporary behind. A later process with the same
// process id (process 1 in every container) must still replace the file,
// and the leftovers go: those of the scheme for any target of the folder,
// and those of the earlier scheme, which named its target, for this one. A
// temporary that a live writer holds and names of other schemes stay.
TEST(AtomicFile, LeftoverTemporariesNeitherBlockNorStay)
{
    testing_support::TempFolder root;
    const std::string pid = std::to_string(::getpid());
    std::ofstream(root / "config.txt") << "old";
    // 300 leftovers of the earlier scheme carry this process's own id and the counters 0 to 299;
    // the replacement must still succeed past them all.
    for (int n = 0; n < 300; ++n)
        std::ofstream(root / (".config.txt.tmp-" + pid + "-" + std::to_string(n))) << "stale";
    // Unlocked leftovers of both schemes: the named one for this target and two of the current
    // scheme, one of them with this process's id, all to be removed.
    std::ofstream(root / (".config.txt.tmp-1-0123456789abcdef")) << "stale";
    std::ofstream(root / (".tmp-1-0123456789abcdef")) << "stale";
    std::ofstream(root / (".tmp-" + pid + "-00000000ffffffff")) << "stale";
    const std::vector<std::string> held = {".config.txt.tmp-1-fedcba9876543210", ".tmp-1-fedcba9876543210"};
    std::vector<int> holders;
    for (const std::string& name : held) {
        std::ofstream(root / name) << "being written";
        holders.push_back(::open((root / name).c_str(), O_RDONLY | O_CLOEXEC));
        ASSERT_GE(holders.back(), 0);
        // flock locks belong to each open file description, so a lock taken through this separate
        // descriptor makes these two look held by a live writer even within this process.
        ASSERT_EQ(::flock(holders.back(), LOCK_EX), 0);
    }
    // Each name differs from the two schemes in one way: an empty or non-numeric id, an empty,
    // short, long, upper-case or non-hex hex part, an extra suffix, no leading dot, or another
    // target's name.
    const std::vector<std::string> foreign = {".config.txt.tmp-", ".config.txt.tmp-x-1", ".config.txt.tmp-1-", ".other.txt.tmp-1-2",
                                              "config.txt.tmp-1-2", ".config.txt.tmp-1-2.keep", ".tmp-1-2",
                                              ".tmp--0123456789abcdef", ".tmp-1-0123456789ABCDEF", ".tmp-1-0123456789abcdef0",
                                              ".tmp-1-0123456789abcdeg", "tmp-1-0123456789abcdef"};
    for (const std::string& name : foreign)
        std::ofstream(root / name) << "not ours";

    ASSERT_TRUE(host::replaceFileAtomically(root / "config.txt", "new"));
    EXPECT_EQ(contentOf(root / "config.txt"), "new");
    std::vector<std::string> expected = foreign;
    expected.insert(expected.end(), held.begin(), held.end());
    expected.push_back("config.txt");
    std::vector<std::string> left = everythingIn(root.path());
    // Both lists are sorted, since the order of the listing is not relied on here.
    std::sort(left.begin(), left.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(left, expected);
    for (int holder : holders)
        ::close(holder);
}

// The temporary's name holds nothing of its target's, so a target of the
// system's longest name (255 bytes) is replaced like any other, by every
// writer that goes through a temporary.
TEST(AtomicFile, TargetsOfTheLongestNamesAreReplaced)
{
    testing_support::TempFolder root;
    const int folder = ::open(root.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(folder, 0);
    for (std::size_t length : {200u, 228u, 240u, 255u}) {
        // For 255 the name is 251 'n's and ".txt"; a temporary that embedded it with a leading dot
        // and a suffix would go past 255 bytes.
        const std::string name = std::string(length - 4, 'n') + ".txt";
        EXPECT_TRUE(host::replaceFileAtomically(root / name, "first")) << length;
        EXPECT_EQ(contentOf(root / name), "first") << length;
        EXPECT_TRUE(host::replaceFileInFolderWith(folder, name, [](int fd) { return host::writeAllBytes(fd, "second"); }))
            << length;
        EXPECT_EQ(contentOf(root / name), "second") << length;
        std::string temporary;
        const int fd = host::createTemporaryBeside(root / name, temporary);
        EXPECT_GE(fd, 0) << length;
        if (fd >= 0) {
            ::unlink(temporary.c_str());
            ::close(fd);
        }
        // The copy's name has the same length, so each length leaves two files, and 8 entries at
        // the end mean no temporary is left.
        EXPECT_TRUE(host::copyFileReplacing(root / name, root / (name.substr(1) + "c"))) << length;
    }
    ::close(folder);
    EXPECT_EQ(everythingIn(root.path()).size(), 8u);
}

// The names of temporaries carry the writer's process id and a part that
// never repeats, in a forked child as in its parent.
// A file replaced inside an open folder is one entry of it by the host's
// name rule, with "a..b" allowed; a refused name writes nothing, and the
// writer is never asked.
TEST(AtomicFile, AFileInAnOpenFolderIsOneEntryByTheNameRule)
{
    testing_support::TempFolder root;
    const int folder = ::open(root.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(folder, 0);
    const struct {
        std::string name;
        bool taken;
    } cases[] = {{"plain.txt", true}, {"a..b", true},   {"", false},    {".", false},       {"..", false},
                 {"...", false},      {"a/b", false},   {"a\\b", false}, {"c:d", false}, {"a\x01" "b", false}};
    // Each case records whether the writer was called, so a refused name must fail before anything
    // is opened.
    for (const auto& c : cases) {
        bool asked = false;
        const bool replaced = host::replaceFileInFolderWith(folder, c.name, [&](int fd) {
            asked = true;
            return host::writeAllBytes(fd, "x");
        });
        EXPECT_EQ(replaced, c.taken) << c.name;
        EXPECT_EQ(asked, c.taken) << c.name;
    }
    ::close(folder);
    std::vector<std::string> left;
    // directory_iterator lists the folder on its own, apart from listFolder, and only the two
    // accepted names are there.
    for (const auto& entry : std::filesystem::directory_iterator(root.path()))
        left.push_back(entry.path().filename().string());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"a..b", "plain.txt"}));
}

TEST(AtomicFile, TemporaryNamesAreNewInEveryProcess)
{
    testing_support::TempFolder root;
    const std::string target = root / "skin.dat";
    auto temporaryOf = [&target] {
        std::string temporary;
        const int fd = host::createTemporaryBeside(target, temporary);
        EXPECT_GE(fd, 0);
        if (fd >= 0)
            ::close(fd); // unlocked: a leftover that the next call beside the target removes
        return fs::path(temporary).filename().string();
    };
    const std::string prefix = ".tmp-";
    const std::string first = temporaryOf();
    const std::string second = temporaryOf();
    // rfind at position 0 checks the prefix ".tmp-<pid>-" of the name.
    EXPECT_EQ(first.rfind(prefix + std::to_string(::getpid()) + "-", 0), 0u) << first;
    EXPECT_NE(first, second);

    int pipeFds[2];
    ASSERT_EQ(::pipe(pipeFds), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child makes a temporary, sends its name up the pipe and leaves by _exit, which skips the
    // exit handlers and test teardown it copied from the parent.
    if (child == 0) {
        const std::string name = temporaryOf();
        const bool written = ::write(pipeFds[1], name.data(), name.size()) == ssize_t(name.size());
        ::_exit(written ? 0 : 1);
    }
    ::close(pipeFds[1]);
    std::string fromChild(256, '\0');
    const ssize_t got = ::read(pipeFds[0], fromChild.data(), fromChild.size());
    ::close(pipeFds[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    fromChild.resize(std::size_t(std::max<ssize_t>(got, 0)));
    // The child's name carries the child's own process id.
    EXPECT_EQ(fromChild.rfind(prefix + std::to_string(child) + "-", 0), 0u) << fromChild;
    const std::string third = temporaryOf();
    // find('-', 5) skips the pid, so ".tmp-123-abc" gives "-abc"; the part the child made after
    // the fork must differ from the parent's next one.
    EXPECT_NE(fromChild.substr(fromChild.find('-', prefix.size())), third.substr(third.find('-', prefix.size())));
}

} // namespace
