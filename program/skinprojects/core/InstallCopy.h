// The file work of installing the program's content set ("_inst" in the
// program folder) into a product: the tree is copied file by file, the files
// of a folder before its subfolders, to any depth. Symbolic links, to files
// or folders, are neither copied nor entered: what they lead to lies outside
// the content set (and the walk stays bounded).
//
// A file is copied to a temporary beside its target and renamed over it, so
// no target is ever deleted before its copy exists; the target then gets the
// source's permission bits. A file that cannot be copied is counted and
// named in the report, and the copy goes on with the next.
//
// Overwrite rules of one file (the install uses rule 2):
//   0  replace when the source is not older than the target (whole seconds)
//   1  replace when the source is newer
//   2  always
//   3  never
//   4  when the question answers yes
//   other values never. A missing target is always created; times that
//   cannot be compared replace the target.
#pragma once

#include "skinprojects/core/FileFailures.h"

#include <functional>
#include <string>
#include <vector>

namespace skinprojects {

inline constexpr const char* kProductMarker = "World/Dapplex.qa";

// The failures are the targets that could not be written.
struct InstallReport : FileFailures {
    int filesCopied = 0;
    int filesKept = 0;  // left alone by the rule
};

// What the copy asks of its caller: to let the window system run before
// every folder entry, to count one more file on the progress bar, and (rule
// 4) whether to overwrite a target.
struct InstallCallbacks {
    std::function<void()> pumpMessages;
    std::function<void()> fileDone;
    std::function<bool(const std::string& target)> askOverwrite;
};

enum class CopyOutcome { Copied, Kept, Failed };

// `CopyFileByRule`. `cause`, when given, receives why a Failed copy failed
// (host/Cause.h).
CopyOutcome CopyFileByRule(const std::string& source, const std::string& target, int rule,
                           const InstallCallbacks& callbacks = {}, int* cause = nullptr);

// `BackupAllSubFolders`: the tree below `folder` (at or below `srcBase`) to
// the same relative place below `destBase`.
void BackupAllSubFolders(const std::string& folder, const std::string& srcBase, const std::string& destBase,
                         int rule, const InstallCallbacks& callbacks, InstallReport& report);

// The install: the content set `source` (the "_inst" folder) into the
// product `productFolder` by rule 2, holding the game's lock
// (host/StagingArea.h) meanwhile, so that a save of another program,
// which copies the base skin's train and exports from the base skin and
// template under that lock, never reads a set replaced only in part.
void InstallContentSet(const std::string& source, const std::string& productFolder, const InstallCallbacks& callbacks,
                       InstallReport& report);

// True when the product folder holds the preparation marker.
bool ProductIsPrepared(const std::string& productFolder);

} // namespace skinprojects
