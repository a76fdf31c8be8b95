// Staging a folder and swapping it in.
#include "host/StagedFolder.h"

#include "host/AtomicFile.h"
#include "host/BoundedRead.h"
#include "host/FileOwner.h"
#include "host/FolderListing.h"
#include "host/OpenFolder.h"
#include "host/PathRename.h"
#include "host/Paths.h"
#include "host/StagingArea.h"
#include "host/SystemRandom.h"

#include <cerrno>
#include <filesystem>
#include <sys/stat.h>

namespace host {

namespace {

namespace fs = std::filesystem;

constexpr const char* kLockName = "lock";
constexpr const char* kTargetName = "target";
// The target file holds one path; anything longer is no staging's.
constexpr std::size_t kMostTargetBytes = 64 * 1024;
constexpr const char* kNewName = "new/";
constexpr const char* kOldName = "old";
constexpr int kMaxCarryDepth = 32;
constexpr int kNameAttempts = 16;

// The carry goes on past a failure; the first one's cause is kept in
// `cause`, which names what went wrong first.
bool carryTree(const std::string& from, const std::string& to, int depth, DeferredCopies* copies, int& cause)
{
    const auto failed = [&cause](int why) {
        if (cause == 0)
            cause = why;
        return false;
    };
    int why = EIO; // a tree too deep for the carry
    if (depth > kMaxCarryDepth || !createFolders(to, nullptr, nullptr, &why))
        return failed(why);
    bool ok = true;
    for (const FolderEntry& entry : listFolder(from, ListAll | ListHidden | ListNoLinks)) {
        if (entry.isFolder) {
            ok = carryTree(from + entry.name + "/", to + entry.name + "/", depth + 1, copies, cause) && ok;
        } else if (copies ? !copies->copy(from + entry.name, to + entry.name, &why)
                          : !copyFileReplacing(from + entry.name, to + entry.name, &why)) {
            ok = failed(why);
        }
    }
    return ok;
}

// True for a folder itself, not for a link to one.
bool isFolder(const std::string& path)
{
    std::error_code error;
    return fs::is_directory(fs::symlink_status(withoutTrailingSlashes(path), error));
}

// Whether `path`, as a staging's "target" file gives it, names a project
// folder of `trains` ("/" at its end): a direct child with a safe name.
bool isProjectIn(const std::string& path, const std::string& trains)
{
    const std::string name = fileNameOf(path);
    return path == trains + name && name != "." && isSafeFileName(name);
}

// Removes a staging's folder ("/" at its end), its lock file last: a removal
// cut short (a kill) leaves the lock, by which a later staging knows the
// folder for one whose staging is gone, and clears it. Where anything else
// stays, the lock stays with it.
void removeStagingFolder(const std::string& folder)
{
    std::vector<FolderEntry> entries;
    bool emptied = listFolder(folder, entries, ListAll | ListHidden);
    std::size_t removed = 0;
    for (const FolderEntry& entry : entries) {
        if (entry.name == kLockName)
            continue;
        if (StagedFolder::removalFault().fails(++removed)) {
            emptied = false;
            continue;
        }
        std::error_code error;
        fs::remove_all(folder + entry.name, error);
        emptied = !error && emptied;
    }
    if (!emptied)
        return;
    (void)StagedFolder::removalFault().fails(++removed);
    std::error_code error;
    fs::remove(folder + kLockName, error);
    fs::remove(withoutTrailingSlashes(folder), error);
}

// Removes a staging's folder ("/" at its end) whose staging is over; first,
// where it was left between the two renames of a commit, puts the old
// target back, which may go only to a free project folder of `trains`. The
// folder is kept when the old target could not go back: it may be the only
// copy of the project.
void settleStaging(const std::string& folder, const std::string& trains)
{
    if (isFolder(folder + kOldName) && isFolder(folder + kNewName)) {
        std::string target;
        if (!readWholeFile(folder + kTargetName, target, kMostTargetBytes) || !isProjectIn(target, trains) ||
            !nothingAt(target) || !renamePath(folder + kOldName, target))
            return;
    }
    removeStagingFolder(folder);
}

// Settles the folders of the area whose stagings are gone and that the
// calling user owns; those of other users are left as they are (the area is
// shared, and a folder planted there must not make this user move or
// remove anything). A folder without a lock file never became a staging
// (its maker ended before it took the lock) and goes when it is empty. Runs
// while the product folder's lock is held, so no staging is between making
// its folder and locking it.
void settleLeftStagings(const std::string& area, const std::string& trains)
{
    for (const FolderEntry& entry : listFolder(area, ListFolders | ListHidden)) {
        if (entry.isSymlink || !ownedByCaller(area + entry.name))
            continue;
        const std::string folder = area + entry.name + "/";
        if (nothingAt(folder + kLockName)) {
            std::error_code error;
            fs::remove(withoutTrailingSlashes(folder), error); // fails unless empty
            continue;
        }
        const ExclusiveFileLock owner(folder + kLockName, ExclusiveFileLock::NoWait{});
        if (owner.held())
            settleStaging(folder, trains);
    }
}

// Earlier versions staged a delete in the hidden ".dapplex-staging/" of the
// game's "World/" folder, which the game scans: what such a delete left
// there (a whole project, its KUID included) is settled as the area's own
// leftovers are, and the folder goes once it is empty. Nothing but each
// staging's own lock keeps a live one apart, as in the area, so the folder
// is left alone where it is this staging's own area.
void settleFormerArea(const std::string& gameFolder, const std::string& area, const std::string& trains)
{
    const std::optional<std::string> world = resolvePath(asFolderPath(normalizeSeparators(gameFolder)) + "World/");
    if (!world)
        return;
    const std::string former = asFolderPath(*world) + ".dapplex-staging/";
    std::error_code error;
    if (!isFolder(former) || fs::equivalent(withoutTrailingSlashes(former), withoutTrailingSlashes(area), error) ||
        error)
        return;
    {
        // Settled through the open folder, as the area is.
        const OpenFolder open(former);
        if (!open.isOpen())
            return;
        settleLeftStagings(open.path(), trains);
    }
    if (isFolder(former))
        fs::remove(withoutTrailingSlashes(former), error); // fails unless empty
}

// The staging area takes the permissions of the product folder, so that
// whoever may write into the product may stage there beside the others.
void shareAreaAsProduct(const std::string& area, const std::string& product)
{
    std::error_code error;
    const fs::perms perms = fs::status(product, error).permissions();
    if (!error)
        fs::permissions(withoutTrailingSlashes(area), perms, error);
}

} // namespace

FaultPoint& StagedFolder::commitFault()
{
    static FaultPoint point;
    return point;
}

FaultPoint& StagedFolder::removalFault()
{
    static FaultPoint point;
    return point;
}

StagedFolder::StagedFolder(const std::string& gameFolder, const std::string& target)
    : target_(withoutTrailingSlashes(normalizeSeparators(target)))
{
    // The Trains folder as its real place names it, so that every staging
    // writes and compares the "target" of a staging in one spelling,
    // however its caller reached the folder.
    std::error_code error;
    trains_ = parentFolderOf(fs::absolute(target_, error).string());
    if (const fs::path real = fs::weakly_canonical(trains_, error); !error)
        trains_ = asFolderPath(real.string());
    where_ = stagingAreaOf(gameFolder);
    if (!where_.found()) {
        cause_ = where_.cause;
        return;
    }
    product_ = where_.holder;
    area_ = resolveForCreate(where_.area());
    staging_ = area_;
    const StagingLock stagings(where_);
    if (!stagings.held()) {
        cause_ = stagings.cause();
        return;
    }
    // The area's folders are settled and the area removed, so it must be a
    // folder of the product itself: through a link, both would reach
    // folders elsewhere. It is looked at once, when it is opened; every
    // later step goes through the open folder, so that nothing put at its
    // name afterwards leads there.
    bool madeArea = false;
    if (nothingAt(withoutTrailingSlashes(area_)) && !createFolders(area_, &madeArea, nullptr, &cause_))
        return;
    openArea_ = std::make_unique<OpenFolder>(area_);
    if (!openArea_->isOpen()) {
        cause_ = openArea_->cause();
        return;
    }
    const std::string& area = openArea_->path();
    if (madeArea)
        shareAreaAsProduct(area, product_);
    settleLeftStagings(area, trains_);
    settleFormerArea(gameFolder, area, trains_);

    // The area is shared; this staging's own folder is its user's alone
    // from the moment it is made, so that nobody else can put anything (a
    // link above all, which a write would follow) where the staging writes.
    for (int attempt = 0; own_.empty(); ++attempt) {
        const std::string folder = area + std::to_string(randomSeed()) + "/";
        if (::mkdir(withoutTrailingSlashes(folder).c_str(), 0700) == 0)
            own_ = folder;
        else if (errno != EEXIST || attempt + 1 == kNameAttempts) {
            cause_ = errno;
            return;
        }
    }
    lock_ = std::make_unique<ExclusiveFileLock>(own_ + kLockName, ExclusiveFileLock::NoWait{});
    if (!lock_->held()) {
        cause_ = lock_->cause();
        return;
    }
    staging_ = own_ + kNewName;
    ready_ = createFolders(staging_, nullptr, nullptr, &cause_);
}

StagedFolder::~StagedFolder()
{
    if (own_.empty())
        return;
    const StagingLock stagings(where_);
    settleStaging(own_, trains_);
    lock_.reset();
    // The area goes by its name in the product; a link that someone else
    // has put at the name by now is theirs, and stays.
    std::error_code error;
    if (stagings.held() && isFolder(area_))
        fs::remove(withoutTrailingSlashes(area_), error); // fails unless empty
}

bool StagedFolder::carryExisting(DeferredCopies* copies)
{
    if (!ready_) {
        cause_ = EIO;
        return false;
    }
    cause_ = 0;
    if (!isFolder(target_))
        return true;
    return carryTree(target_ + "/", staging_, 0, copies, cause_);
}

bool StagedFolder::takeTarget()
{
    if (!ready_ || committed_) {
        cause_ = EIO;
        return false;
    }
    cause_ = 0;
    return renamePath(target_, withoutTrailingSlashes(staging_), &cause_);
}

bool StagedFolder::commit()
{
    if (!ready_ || committed_) {
        cause_ = EIO;
        return false;
    }
    cause_ = 0;
    const std::string staged = withoutTrailingSlashes(staging_);
    std::error_code error;
    const bool existing = fs::exists(fs::symlink_status(target_, error));
    bool placed = false;
    if (!existing) {
        placed = renamePath(staged, target_, &cause_);
    } else {
        switch (exchangePaths(staged, target_, &cause_)) {
        case PathExchange::Exchanged: placed = true; break;
        case PathExchange::Failed: break;
        case PathExchange::Unsupported: {
            const std::string old = own_ + kOldName;
            if (!replaceFileAtomically(own_ + kTargetName, trains_ + fileNameOf(target_), &cause_) ||
                !renamePath(target_, old, &cause_))
                break;
            if (commitFault().fails(1))
                cause_ = EIO;
            else
                placed = renamePath(staged, target_, &cause_);
            // Where the old target cannot go back now, it stays in "old"
            // for the destructor or a later staging to put back.
            if (!placed)
                (void)renamePath(old, target_);
            break;
        }
        }
    }
    if (!placed)
        return false;
    committed_ = true;
    (void)commitFault().fails(2);
    return true;
}

} // namespace host
