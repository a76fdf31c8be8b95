// The upgrade of skins kept in the old folder layout. Earlier versions saved
// a skin as a folder with a "skin.dat" under the game's "Custom/Trains/";
// the current layout keeps it as a content item under "World/Custom/Trains/".
// One skin N is upgraded by copying its files into the new folder (the top
// level, the files of a "*_body" subfolder's "main.bmp" and
// "main.texture.txt" at the top level, nothing of a "*_shadow" subfolder,
// every other first-level subfolder as it is), making sure its "config.txt"
// names a KUID and giving it a new one through the library, and then moving
// the old files into the backup "Obsolete/N/" of the game folder.
//
// Invariants the upgrade keeps:
// - Nothing of an old skin moves to the backup until every file of it has
//   been copied and checked (each copy goes to a temporary file that is
//   renamed into place only when complete). A skin with a failed file, a
//   folder of it that cannot be listed, or a "config.txt" whose KUID the
//   library did not change (read back from the file), keeps its old folder
//   byte for byte and is reported.
// - A skin whose old files cannot all be moved into the backup once its
//   new folder stands is reported too: the files not moved stay in the old
//   folder, those moved stay in the backup, and none is lost. The backup
//   is written through no link below the game folder
//   (host/LinkFreeWrites.h): a link at "Obsolete/N" or below it keeps the
//   files it would have taken in, and what it leads to, as they were.
// - The upgraded skin is built apart, in the game's staging area
//   (host/StagedFolder.h): what a new folder of its name holds already,
//   with the old skin's files over it. It takes the new folder's place in
//   one rename only once it is whole with its new KUID, so a skin that is
//   not upgraded leaves an existing new folder byte for byte too, and no
//   second asset of the base train's KUID ever stands in the game.
// - Line 2 of an old "skin.dat" (Windows-1252 text) names the base skin
//   under the program's "skins/" folder; a line that would lead out of that
//   folder is refused and the skin is reported and left alone. Only the
//   first 64 KiB of a "skin.dat" are read: a line 2 that does not end
//   within them counts as none. The "config.txt" files are taken as bytes:
//   their "kuid" lines are found by their ASCII words, and every other byte
//   is copied as it stands; one larger than frame::kMostConfigBytes
//   (16 MiB) is not read, and its skin is reported and left alone.
// - New KUIDs come from the game being upgraded: the library's content root
//   is set to it before the first allocation, and set back to the game
//   start-up chose when the upgrade ends.
// Hidden files (names starting with ".") are neither copied nor moved, and
// deeper folders stay in the old folder, which then stays too. Symbolic
// links are neither copied nor moved nor followed: what they lead to is not
// the old skin's. An old skin folder that is itself a link, or lies behind
// one below the game folder, is not upgraded.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace frame {

// The game folder of the upgrade: value "Path" of the machine's "App Paths"
// key of the game program, with "/" separators and a trailing "/"; empty
// when the registry names none.
std::string upgradeGameFolder();

// True when `gameFolder` + "Custom/Trains/" has a subfolder holding a
// "skin.dat" (in any case).
bool hasOldSkins(const std::string& gameFolder);

// What the upgrade shows while it runs; every call has a default that does
// nothing.
class UpgradeProgress {
public:
    virtual ~UpgradeProgress() = default;
    // The files (or first-level folders) of the old skin folder being
    // upgraded: the number done and the count.
    virtual void skinStep(const std::string& oldFolder, int done, int count) { (void)oldFolder, (void)done, (void)count; }
};

// Appends `kuidLine` to a config text unless it holds a kuid line already
// (frame/core/assetconfig/ConfigKuidLine.h);
// the line starts a line of its own, CR LF after it.
std::string withKuidLine(std::string configText, std::string_view kuidLine);

// The base skin's folder below `skinsFolder` that line 2 of a "skin.dat"
// names (its text up to its last separator, "\" taken as "/"); empty when
// that folder would lie outside `skinsFolder`. `ok` tells the two apart from
// an empty line.
std::string baseSkinFolderOf(std::string_view line2, const std::string& skinsFolder, bool& ok);

class OldSkinUpgrade {
public:
    // `gameFolder` and `programFolder` end with "/".
    OldSkinUpgrade(std::string gameFolder, std::string programFolder, UpgradeProgress* progress = nullptr);
    // Sets the library's content root back to the game start-up chose.
    ~OldSkinUpgrade();
    OldSkinUpgrade(const OldSkinUpgrade&) = delete;
    OldSkinUpgrade& operator=(const OldSkinUpgrade&) = delete;

    std::string oldBase() const { return game_ + "Custom/Trains/"; }
    std::string newBase() const { return game_ + "World/Custom/Trains/"; }

    // Upgrades the old skin folder `oldFolder` into `newFolder` (both with a
    // trailing "/"). False when the skin was not upgraded: its old folder is
    // then as it was, and the skin is among failedSkins(). False too, the
    // skin among failedSkins(), when the new skin stands but a file of the
    // old one could not be moved into the backup: that file stays in the
    // old folder, and what was moved stays in the backup.
    bool UpgradeFolder(const std::string& oldFolder, const std::string& newFolder);

    // Names of the skins not upgraded, in the order they were tried.
    const std::vector<std::string>& failedSkins() const { return failed_; }
    // Why each of failedSkins() was not upgraded, in the same order, where
    // the upgrade knows (host/Cause.h; ELOOP: a link in the game folder
    // stood where the backup or "settings/kuid.txt" is written); 0 where it
    // does not.
    const std::vector<int>& failureCauses() const { return causes_; }

private:
    enum class KuidFix { Done, NoBaseSkin, Failed };
    KuidFix fixKuid(const std::string& oldFolder, const std::string& newFolder, const std::string& configPath);
    // `cause` receives why the first step that failed did.
    bool moveToBackup(const std::string& oldFolder, const std::string& backup, int& cause);

    std::string game_;
    std::string program_;
    UpgradeProgress* progress_;
    bool rootSet_ = false;
    std::vector<std::string> failed_;
    std::vector<int> causes_;
};

} // namespace frame
