// Where a game's staging area lies, and the lock by which the program's
// writers of that game take turns: the save, the delete and the upgrade of
// skin projects (host/StagedFolder.h) and the install of the content set.
//
// A staged folder takes its target's place by rename, so the area lies on
// the mount of the game's project folder "World/Custom/Trains/" (the
// folder the targets go into), and outside every folder the game scans
// ("World/" and below). It is the hidden folder ".dapplex-staging/" in
// the area's holder:
// - the game folder, when that lies on the project folder's mount: the
//   usual case;
// - else the way from the game folder to the project folder leaves the
//   game's mount through a link (World/Custom/Trains/ a link to another
//   disk, say): the holder is the folder that holds the first folder of
//   the way that really lies on the project folder's mount, beside what the
//   link leads to and outside the game.
// A way that reaches the project folder's mount only through a mount point
// has no holder: no folder outside the game lies on that mount, and the
// area is none (EXDEV).
// Where the project folder does not exist yet, the deepest folder of the
// way that does stands for it: a folder made in it lies on its mount.
//
// The lock is an exclusive flock() on the holder itself, so every program
// that stages into one area, whichever game folder it came from, takes the
// same lock.
#pragma once

#include "host/ExclusiveFileLock.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace host {

// The folder of a game that its staged folders go into.
inline constexpr const char* kGameProjectsFolder = "World/Custom/Trains/";

struct StagingArea {
    std::string holder;  // the folder holding the area, "/" at its end; empty when there is none
    int cause = 0;       // why there is none (host/Cause.h)
    bool found() const { return !holder.empty(); }
    // The area itself, with "/".
    std::string area() const { return holder + ".dapplex-staging/"; }
};

// The staging area of the game in `gameFolder` (with or without its "/").
StagingArea stagingAreaOf(const std::string& gameFolder);

// What a rename cannot cross: the file system and the mount of a folder.
struct MountIdentity {
    std::uint64_t device = 0;
    std::uint64_t mount = 0;  // 0 where the system does not tell it
    bool operator==(const MountIdentity&) const = default;
};
// The mount of the folder at a path (links followed); nullopt when nothing
// stands there.
using MountOfPath = std::function<std::optional<MountIdentity>(const std::string& path)>;
std::optional<MountIdentity> mountOf(const std::string& path);

// The same as stagingAreaOf(gameFolder), with the mount of each folder told
// by `mount`.
StagingArea stagingAreaOf(const std::string& gameFolder, const MountOfPath& mount);

// The lock of the area, waited for and then held for as long as the
// object lives; held() tells whether it could be taken.
class StagingLock {
public:
    explicit StagingLock(const StagingArea& area) : lock_(area.holder, ExclusiveFileLock::On::ExistingFolder) {}
    bool held() const { return lock_.held(); }
    int cause() const { return lock_.cause(); }

private:
    ExclusiveFileLock lock_;
};

} // namespace host
