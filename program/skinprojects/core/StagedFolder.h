// A folder built beside its final place and swapped in by rename, so that a
// failure or a kill at any moment leaves either the old folder whole or the
// new one complete, never a mixture.
//
// The staging area is the hidden folder ".dapplex-staging/" in the product
// folder: on the same file system as the product's content folders (so the
// swap is a rename) and outside every folder the game scans. One save runs
// at a time (the program is a single instance), so the area is emptied
// whenever a new staging begins: what a killed save left there is the half
// of a save that never happened, or an old project that was already
// replaced.
//
// Commit exchanges the staged folder with an existing target in one
// rename (RENAME_EXCHANGE); where the file system cannot exchange, the old
// folder is first renamed into the staging area and renamed back when the
// second rename fails.
#pragma once

#include "host/DeferredCopies.h"
#include "host/FaultPoint.h"

#include <string>

namespace skinprojects {

class StagedFolder {
public:
    // Prepares an empty staging folder below `productFolder` for `target`
    // (a folder path without or with its trailing "/"); ready() tells
    // whether it could.
    StagedFolder(const std::string& productFolder, const std::string& target);
    // Removes the staging area unless committed and cleaned.
    ~StagedFolder();
    StagedFolder(const StagedFolder&) = delete;
    StagedFolder& operator=(const StagedFolder&) = delete;

    bool ready() const { return ready_; }
    // Why the staging folder could not be prepared, or why the last
    // carryExisting() or commit() failed (host/Cause.h); 0 after success.
    int cause() const { return cause_; }
    // The staging folder, with a trailing "/".
    const std::string& path() const { return staging_; }

    // Copies every file of the existing target (hidden ones too, at any
    // depth, not through symbolic links) into the staging folder; true
    // when there is no target or every file was copied. The copies go
    // through `copies` when given (which may put some off).
    bool carryExisting(host::DeferredCopies* copies = nullptr);

    // Puts the staged folder in the target's place. False, with the old
    // target in place, when it could not.
    bool commit();

    // The fault point between the steps of commit, measured 1: after the
    // staged folder took the target's place and before the old one is
    // removed. The swap is done by then, so nothing fails there; a test ends
    // the process there to see what a kill in the middle leaves.
    static host::FaultPoint& commitFault();

private:
    void removeArea();

    std::string area_;
    std::string staging_;
    std::string target_;
    bool ready_ = false;
    int cause_ = 0;
    bool committed_ = false;
};

} // namespace skinprojects
