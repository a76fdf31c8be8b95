// A folder built beside its final place and swapped in by rename, so that a
// failure or a kill at any moment leaves either the old folder whole or the
// new one complete, never a mixture.
//
// The staging area is the game's (host/StagingArea.h): on the mount of the
// game's Trains folder (so the swap is a rename) and outside every folder
// the game scans, in the folder that holds it (the game folder, as a
// rule; "the product folder" below). Programs of
// two users or sessions may stage into one product at once, so each staging
// has a folder of its own in the area, which only its user may enter
// (0700), holding:
//   lock    flock()ed for as long as the staging lives: a folder whose lock
//           nobody holds was left by a staging that is gone;
//   new/    the folder being built;
//   old     only while a commit on a file system that cannot exchange is
//           under way: the old target, moved aside;
//   target  written just before "old" is made: the path of the target.
// A staging removes its own folder when it ends, the lock file last, so
// that a removal cut short still leaves a folder known for a staging that
// is gone. One that begins settles
// the folders of stagings that are gone (killed): each is removed, except
// that one holding both "old" and "new" was left between the two renames of
// a commit, with the project only in "old", which goes back to the target
// first; a folder whose "old" cannot go back is kept. The beginnings and
// ends of stagings take turns through a flock() on the product folder, so
// that none settles a folder that is being made or makes one in an area
// that is being removed: the lock of the area (StagingLock). The area goes
// when its last folder does.
//
// Whoever may write the product folder may put anything into the area, so
// a staging settles only the folders that its own user owns, puts an "old"
// back only where no file is and only directly into the target's own folder
// (the Trains folder), under a safe name, and keeps every other folder as it
// is. The area must be a folder, not a link to one: where anything else
// stands at its name, no staging is prepared and nothing there is touched.
// It is opened once, and every later step in it goes through the open
// folder, so that a link put at its name meanwhile leads nowhere.
//
// Commit exchanges the staged folder with an existing target in one
// rename (RENAME_EXCHANGE); where the file system cannot exchange, the old
// folder is first renamed into the staging's own folder and renamed back
// when the second rename fails.
#pragma once

#include "host/DeferredCopies.h"
#include "host/ExclusiveFileLock.h"
#include "host/FaultPoint.h"
#include "host/OpenFolder.h"
#include "host/StagingArea.h"

#include <memory>
#include <string>

namespace host {

class StagedFolder {
public:
    // Prepares an empty staging folder in the staging area of the game in
    // `gameFolder` for `target` (a folder of the game's Trains folder, its
    // path without or with its trailing "/"); ready() tells whether it
    // could (EXDEV in cause(): the game has no area on the Trains folder's
    // mount).
    StagedFolder(const std::string& gameFolder, const std::string& target);
    // Removes the staging's own folder (after a commit, with the old target
    // in it), unless it holds the only copy of the target.
    ~StagedFolder();
    StagedFolder(const StagedFolder&) = delete;
    StagedFolder& operator=(const StagedFolder&) = delete;

    bool ready() const { return ready_; }
    // The staging area it stages in, and so the lock of the game's writers.
    const StagingArea& area() const { return where_; }
    // Why the staging folder could not be prepared, or why the last
    // carryExisting() or commit() failed (host/Cause.h); 0 after success.
    int cause() const { return cause_; }
    // The staging folder, with a trailing "/" (the area, while it has none;
    // empty when the game has no area).
    const std::string& path() const { return staging_; }
    // A path below path() as the product folder names it, for a message:
    // path() itself goes through the open area, not its name.
    std::string shown(const std::string& inside) const { return openArea_ ? openArea_->shown(inside) : inside; }

    // Copies every file of the existing target (hidden ones too, at any
    // depth, not through symbolic links) into the staging folder; true
    // when there is no target or every file was copied, false when the
    // staging is not ready. The copies go through `copies` when given
    // (which may put some off).
    bool carryExisting(DeferredCopies* copies = nullptr);

    // Moves the existing target into the staging folder in one rename, in
    // place of the empty folder staged there: its path is free at once, and
    // whoever works on that path next finds it gone, not half removed. The
    // target then goes with the staging's folder when this object does.
    // False when it could not be moved; it then stays where it is.
    bool takeTarget();

    // Puts the staged folder in the target's place. False when it could
    // not; the old target is then in place, or, when even putting it back
    // failed, kept in the staging's folder until a later staging can.
    bool commit();

    // The fault point between the steps of commit, measured 1: on a file
    // system that cannot exchange, after the old target was moved aside and
    // before the staged folder takes its place (a failure there stands for
    // the second rename failing); 2: after the staged folder took the
    // target's place and before the old one is removed (the swap is done
    // by then, so nothing fails there). A test ends the process at either
    // to see what a kill in the middle leaves.
    static FaultPoint& commitFault();
    // The fault point of removing a staging's folder once its staging is
    // over, checked before each of its entries goes, measured by the
    // entry's number from 1; the lock file goes last. A test ends the
    // process there to see what a kill during the removal leaves, or fails
    // it for an entry that cannot be removed (it stays, and the lock with
    // it).
    static FaultPoint& removalFault();

private:
    StagingArea where_;
    std::string product_;  // the folder that holds the area, "/"
    std::string area_;     // by its name in the product, "/"
    std::unique_ptr<OpenFolder> openArea_;
    std::string own_;      // this staging's folder in the area, "/"; empty until made
    std::string staging_;
    std::string target_;
    std::string trains_;   // the folder of the target, absolute, "/"
    std::unique_ptr<ExclusiveFileLock> lock_;
    bool ready_ = false;
    int cause_ = 0;
    bool committed_ = false;
};

} // namespace host
