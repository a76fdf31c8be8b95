// Copying the content set into a product.
#include "skinprojects/core/InstallCopy.h"

#include "host/AtomicFile.h"
#include "host/FolderListing.h"
#include "host/Paths.h"

#include <sys/stat.h>

namespace skinprojects {

namespace {

constexpr int kMaxDepth = 64;

std::optional<struct stat> statOf(const std::string& path)
{
    const auto resolved = host::resolvePath(path);
    struct stat st;
    if (!resolved || ::stat(resolved->c_str(), &st) != 0)
        return std::nullopt;
    return st;
}

bool replaces(int rule, const struct stat& source, const struct stat& target, const InstallCallbacks& callbacks,
              const std::string& targetPath)
{
    const long long difference = (long long)source.st_mtime - (long long)target.st_mtime;
    switch (rule) {
    case 0: return difference >= 0;
    case 1: return difference > 0;
    case 2: return true;
    case 4: return callbacks.askOverwrite && callbacks.askOverwrite(targetPath);
    default: return false;
    }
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
    for (const host::FolderEntry& entry : host::listFolder(from, host::ListAll | host::ListHidden)) {
        if (callbacks.pumpMessages)
            callbacks.pumpMessages();
        const std::string target = host::asFolderPath(destBase) + relativeFolder + entry.name;
        if (entry.isFolder) {
            if (entry.isSymlink)
                continue;
            folders.push_back(entry.name);
            if (!host::createFolders(host::resolveForCreate(target + "/")))
                report.failures.push_back(target + "/");
            continue;
        }
        switch (CopyFileByRule(from + entry.name, target, rule, callbacks)) {
        case CopyOutcome::Copied: ++report.filesCopied; break;
        case CopyOutcome::Kept: ++report.filesKept; break;
        case CopyOutcome::Failed: report.failures.push_back(target); break;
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
                           const InstallCallbacks& callbacks)
{
    const std::string to = host::resolveForCreate(host::normalizeSeparators(target));
    if (!host::createFolders(host::parentFolderOf(to)))
        return CopyOutcome::Failed;
    const auto sourceStat = statOf(source);
    if (!sourceStat)
        return CopyOutcome::Failed;
    if (const auto targetStat = statOf(to))
        if (!replaces(rule, *sourceStat, *targetStat, callbacks, to))
            return CopyOutcome::Kept;
    if (!host::CopyFileReplacing(source, to))
        return CopyOutcome::Failed;
    ::chmod(to.c_str(), sourceStat->st_mode & 07777);
    return CopyOutcome::Copied;
}

void BackupAllSubFolders(const std::string& folder, const std::string& srcBase, const std::string& destBase,
                         int rule, const InstallCallbacks& callbacks, InstallReport& report)
{
    walk(folder, srcBase, destBase, rule, callbacks, report, 0);
}

bool ProductIsPrepared(const std::string& productFolder)
{
    return bool(host::resolvePath(host::asFolderPath(productFolder) + kProductMarker));
}

} // namespace skinprojects
