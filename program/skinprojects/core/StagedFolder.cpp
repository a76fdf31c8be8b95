// Staging a folder and swapping it in.
#include "skinprojects/core/StagedFolder.h"

#include "host/AtomicFile.h"
#include "host/FolderListing.h"
#include "host/PathRename.h"
#include "host/Paths.h"

#include <cerrno>
#include <filesystem>

namespace skinprojects {

namespace {

// removeArea deletes this whole folder, so anything else placed below it is lost at the next
// staging.
constexpr const char* kAreaName = ".dapplex-staging/";
// The carried root has depth 0, so folders down to 32 levels below it are carried and a deeper one
// fails the carry.
constexpr int kMaxCarryDepth = 32;

// The carry goes on past a failure; the first one's cause is kept in
// `cause`, which names what went wrong first.
bool carryTree(const std::string& from, const std::string& to, int depth, host::DeferredCopies* copies, int& cause)
{
    // The first failure's errno stays in `cause`; returning false lets each failing branch end in
    // one expression.
    const auto failed = [&cause](int why) {
        if (cause == 0)
            cause = why;
        return false;
    };
    // EIO remains the cause when the depth check stops the carry before createFolders runs.
    int why = EIO; // a tree too deep for the carry
    if (depth > kMaxCarryDepth || !host::createFolders(to, nullptr, nullptr, &why))
        return failed(why);
    bool ok = true;
    for (const host::FolderEntry& entry : host::listFolder(from, host::ListAll | host::ListHidden)) {
        // A link is neither followed nor copied, so nothing it points at enters the staging
        // folder.
        if (entry.isSymlink)
            continue;
        if (entry.isFolder) {
            // The recursive call comes before `&& ok` so it still runs after an earlier failure.
            ok = carryTree(from + entry.name + "/", to + entry.name + "/", depth + 1, copies, cause) && ok;
        } else if (copies ? !copies->copy(from + entry.name, to + entry.name, &why)
                          : !host::copyFileReplacing(from + entry.name, to + entry.name, &why)) {
            ok = failed(why);
        }
    }
    return ok;
}

} // namespace

host::FaultPoint& StagedFolder::commitFault()
{
    static host::FaultPoint point;
    return point;
}

StagedFolder::StagedFolder(const std::string& productFolder, const std::string& target)
    : target_(host::withoutTrailingSlashes(host::normalizeSeparators(target)))
{
    area_ = host::resolveForCreate(host::joinPath(host::normalizeSeparators(productFolder), kAreaName));
    // area_ must be set first; clearing here drops whatever a killed save left behind.
    removeArea();
    staging_ = area_ + "new/";
    ready_ = host::createFolders(staging_, nullptr, nullptr, &cause_);
}

StagedFolder::~StagedFolder()
{
    removeArea();
}

void StagedFolder::removeArea()
{
    std::error_code ignored;
    std::filesystem::remove_all(host::withoutTrailingSlashes(area_), ignored);
}

bool StagedFolder::carryExisting(host::DeferredCopies* copies)
{
    cause_ = 0;
    std::error_code error;
    // symlink_status makes a target that is a link to a folder count as no folder; a missing
    // target carries nothing and succeeds.
    if (!std::filesystem::is_directory(std::filesystem::symlink_status(target_, error)))
        return true;
    return carryTree(target_ + "/", staging_, 0, copies, cause_);
}

bool StagedFolder::commit()
{
    if (!ready_ || committed_) {
        cause_ = EIO;
        return false;
    }
    cause_ = 0;
    const std::string staged = host::withoutTrailingSlashes(staging_);
    std::error_code error;
    // symlink_status counts a dangling link as an existing target, so it is exchanged or moved
    // aside rather than renamed over.
    const bool existing = std::filesystem::exists(std::filesystem::symlink_status(target_, error));
    bool placed = false;
    if (!existing) {
        placed = host::renamePath(staged, target_, &cause_);
    } else {
        switch (host::exchangePaths(staged, target_, &cause_)) {
        case host::PathExchange::Exchanged: placed = true; break;
        case host::PathExchange::Failed: break;
        case host::PathExchange::Unsupported:
            // When the rename back runs, cause_ keeps the failed second rename's errno.
            if (const std::string old = area_ + "old"; host::renamePath(target_, old, &cause_)) {
                placed = host::renamePath(staged, target_, &cause_);
                if (!placed)
                    host::renamePath(old, target_);
            }
            break;
        }
    }
    if (!placed)
        return false;
    committed_ = true;
    (void)commitFault().fails(1);
    // After either swap the old target sits inside the area, so this removes it.
    removeArea();
    return true;
}

} // namespace skinprojects
