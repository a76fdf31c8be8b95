// Copying the content set into a product.
#include "skinprojects/core/InstallCopy.h"

#include "host/AtomicFile.h"
#include "host/FolderListing.h"
#include "host/LinkFreeWrites.h"
#include "host/Paths.h"
#include "host/StagingArea.h"

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <optional>

namespace skinprojects {

namespace {

constexpr int kMaxDepth = 64;

// What the copy rules ask of a file: when it was last written, in whole
// seconds, and its permission bits.
struct FileFacts {
    std::chrono::seconds modified;
    std::filesystem::perms permissions;
};

// `cause`, when given, receives why the facts could not be read.
std::optional<FileFacts> factsOf(const std::string& path, int* cause = nullptr)
{
    const auto fail = [cause](int why) {
        if (cause)
            *cause = why;
        return std::nullopt;
    };
    const auto resolved = host::resolvePath(path);
    if (!resolved)
        return fail(ENOENT);
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(*resolved, error);
    if (error)
        return fail(error.value());
    const auto modified = std::filesystem::last_write_time(*resolved, error);
    if (error)
        return fail(error.value());
    // Whole seconds, rounded down: the file clock's epoch lies a whole number
    // of seconds from the system's, so differences come out as the system's.
    return FileFacts{std::chrono::floor<std::chrono::seconds>(modified.time_since_epoch()), status.permissions()};
}

bool replaces(int rule, const FileFacts& source, const FileFacts& target, const InstallCallbacks& callbacks,
              const std::string& targetPath)
{
    const long long difference = (source.modified - target.modified).count();
    switch (rule) {
    case 0: return difference >= 0;
    case 1: return difference > 0;
    case 2: return true;
    case 4: return callbacks.askOverwrite && callbacks.askOverwrite(targetPath);
    default: return false;
    }
}

// CopyFileByRule, writing through no link below `root` (none when empty).
CopyOutcome copyByRule(const std::string& source, const std::string& target, int rule,
                       const InstallCallbacks& callbacks, const std::string& root, int* cause)
{
    const std::string to = host::resolveForCreate(host::normalizeSeparators(target));
    if (!host::createFoldersBelow(root, host::parentFolderOf(to), cause))
        return CopyOutcome::Failed;
    const auto sourceFacts = factsOf(source, cause);
    if (!sourceFacts)
        return CopyOutcome::Failed;
    if (const auto targetFacts = factsOf(to))
        if (!replaces(rule, *sourceFacts, *targetFacts, callbacks, to))
            return CopyOutcome::Kept;
    if (!host::copyFileBelow(root, source, to, cause))
        return CopyOutcome::Failed;
    std::error_code ignored;
    std::filesystem::permissions(to, sourceFacts->permissions, ignored);
    return CopyOutcome::Copied;
}

void walk(const std::string& folder, const std::string& srcBase, const std::string& destBase, int rule,
          const InstallCallbacks& callbacks, InstallReport& report, int depth)
{
    if (depth > kMaxDepth)
        return;
    const auto resolved = host::resolvePath(host::asFolderPath(folder));
    if (!resolved)
        return;
    const std::string from = host::asFolderPath(*resolved);
    const std::string base = host::asFolderPath(srcBase);
    const std::string relativeFolder = from.compare(0, base.size(), base) == 0 ? from.substr(base.size()) : std::string();
    std::vector<std::string> folders;
    for (const host::FolderEntry& entry : host::listFolder(from, host::ListAll | host::ListHidden | host::ListNoLinks)) {
        if (callbacks.pumpMessages)
            callbacks.pumpMessages();
        const std::string target = host::asFolderPath(destBase) + relativeFolder + entry.name;
        // A folder made or a file written through a link would land wherever
        // the link leads, outside the game folder: nothing is written
        // through one (host/LinkFreeWrites.h), and a linked folder is not
        // entered, so it is reported once.
        if (host::linkBelow(destBase, target)) {
            report.fail(ELOOP, entry.isFolder ? target + "/" : target);
            continue;
        }
        if (entry.isFolder) {
            folders.push_back(entry.name);
            int cause = 0;
            if (!host::createFoldersBelow(destBase, target + "/", &cause))
                report.fail(cause, target + "/");
            continue;
        }
        int cause = 0;
        switch (copyByRule(from + entry.name, target, rule, callbacks, destBase, &cause)) {
        case CopyOutcome::Copied: ++report.filesCopied; break;
        case CopyOutcome::Kept: ++report.filesKept; break;
        case CopyOutcome::Failed: report.fail(cause, target); break;
        }
        if (callbacks.fileDone)
            callbacks.fileDone();
    }
    for (const std::string& name : folders) {
        if (callbacks.pumpMessages)
            callbacks.pumpMessages();
        walk(from + name + "/", base, destBase, rule, callbacks, report, depth + 1);
    }
}

} // namespace

CopyOutcome CopyFileByRule(const std::string& source, const std::string& target, int rule,
                           const InstallCallbacks& callbacks, int* cause)
{
    return copyByRule(source, target, rule, callbacks, {}, cause);
}

void BackupAllSubFolders(const std::string& folder, const std::string& srcBase, const std::string& destBase,
                         int rule, const InstallCallbacks& callbacks, InstallReport& report)
{
    walk(folder, srcBase, destBase, rule, callbacks, report, 0);
}

void InstallContentSet(const std::string& source, const std::string& productFolder, const InstallCallbacks& callbacks,
                       InstallReport& report)
{
    // A game without a staging area has no staging that could read
    // meanwhile: the lock is taken where there is one to take.
    const host::StagingArea area = host::stagingAreaOf(productFolder);
    std::optional<host::StagingLock> lock;
    if (area.found())
        lock.emplace(area);
    BackupAllSubFolders(source, source, productFolder, 2, callbacks, report);
}

bool ProductIsPrepared(const std::string& productFolder)
{
    return bool(host::resolvePath(host::asFolderPath(productFolder) + kProductMarker));
}

} // namespace skinprojects
