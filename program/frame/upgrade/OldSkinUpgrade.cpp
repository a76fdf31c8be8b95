// The upgrade of old skins: copy everything first, then fix the KUID, and
// only then move the old files into the backup.
#include "frame/upgrade/OldSkinUpgrade.h"

#include "frame/binding/DapplexLibrary.h"
#include "frame/state/ProgramState.h"
#include "frame/core/assetconfig/ConfigKuidLine.h"
#include "frame/core/paths/mdlPublicTypes.h"
#include "frame/core/registry/mdlRegistry.h"
#include "host/AtomicFile.h"
#include "host/BoundedRead.h"
#include "host/FolderListing.h"
#include "host/LinkFreeWrites.h"
#include "host/Paths.h"
#include "host/StagedFolder.h"
#include "host/Text.h"

#include <cerrno>
#include <filesystem>

namespace frame {

namespace {

constexpr const char* kBrantelAppPath = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\brantel.exe";

// What the upgrade copies and moves: the entries of an old skin's folders
// themselves, never a link's target, which may be any file or folder of the
// user's and would be taken away into the backup.
constexpr unsigned kOwnFiles = host::ListFiles | host::ListNoLinks;
constexpr unsigned kOwnFolders = host::ListFolders | host::ListNoLinks;

bool endsWithNoCase(std::string_view text, std::string_view end)
{
    return text.size() >= end.size() && host::asciiEqualNoCase(text.substr(text.size() - end.size()), end);
}

// The most of an old "skin.dat" the upgrade reads: its base-skin line is
// its second, a path, so a file whose first two lines do not end within
// this much is taken as one without them.
constexpr std::size_t kMostSkinFileHead = 64 * 1024;

// Line 2 of an old "skin.dat" (its base skin's line); empty when the file is
// missing, cannot be read or holds no such line within its head.
std::string baseSkinLineOf(const std::optional<std::string>& skinDat)
{
    std::string head;
    if (!skinDat || !host::readFileHead(*skinDat, head, kMostSkinFileHead))
        return {};
    std::string_view rest = head;
    const bool whole = head.size() < kMostSkinFileHead;
    if (!host::takeLine(rest, whole))
        return {};
    return std::string(host::takeLine(rest, whole).value_or(std::string_view()));
}

std::optional<std::string> existing(const std::string& path)
{
    std::optional<std::string> found = host::resolvePath(path);
    std::error_code error;
    if (!found || !std::filesystem::is_regular_file(*found, error))
        return std::nullopt;
    return found;
}

void removeEmptyFolder(const std::string& folder)
{
    std::error_code error;
    std::filesystem::remove(host::withoutLastSlash(folder), error); // fails unless empty
}

} // namespace

std::string upgradeGameFolder()
{
    const std::string folder = host::normalizeSeparators(GetRegString(RegistryRoot::LocalMachine, kBrantelAppPath, "Path"));
    return host::withTrailingSlashUnlessEmpty(folder);
}

bool hasOldSkins(const std::string& gameFolder)
{
    if (gameFolder.empty())
        return false;
    const std::string base = gameFolder + "Custom/Trains/";
    for (const host::FolderEntry& entry : host::listFolder(base, kOwnFolders))
        if (existing(base + entry.name + "/skin.dat"))
            return true;
    return false;
}

std::string withKuidLine(std::string configText, std::string_view kuidLine)
{
    if (kuidLine.empty() || !firstKuidLine(configText).empty())
        return configText;
    if (!configText.empty() && configText.back() != '\n')
        configText += "\r\n";
    configText.append(kuidLine);
    configText += "\r\n";
    return configText;
}

std::string baseSkinFolderOf(std::string_view line2, const std::string& skinsFolder, bool& ok)
{
    ok = false;
    // "skin.dat" is Windows-1252, as the skin's own reader takes it; the
    // folder names on disk are UTF-8, so a base skin named with a letter
    // beyond ASCII is found only once its line is converted.
    const std::string line = host::normalizeSeparators(host::trimBlanks(host::cp1252ToUtf8(line2)));
    const std::string parent = GetParentFolder(line);
    if (!parent.empty() && parent.front() == '/')
        return {};
    std::string relative;
    std::string rest = parent;
    while (!rest.empty()) {
        const std::string part = SplitToken(rest, "/");
        if (part.empty() || part == ".")
            continue;
        if (part == "..")
            return {};
        for (unsigned char c : part)
            if (c < 0x20 || c == ':')
                return {};
        relative += part + "/";
    }
    ok = true;
    return skinsFolder + relative;
}

OldSkinUpgrade::OldSkinUpgrade(std::string gameFolder, std::string programFolder, UpgradeProgress* progress)
    : game_(std::move(gameFolder)), program_(std::move(programFolder)), progress_(progress)
{
}

OldSkinUpgrade::~OldSkinUpgrade()
{
    if (rootSet_ && !StartupGameFolder.empty())
        DapplexLibrary::instance().MKB_SetBrantelBuildPath(StartupGameFolder);
}

OldSkinUpgrade::KuidFix OldSkinUpgrade::fixKuid(const std::string& oldFolder, const std::string& newFolder,
                                                const std::string& configPath)
{
    std::optional<std::string> skinDat = existing(newFolder + "skin.dat");
    if (!skinDat)
        skinDat = existing(oldFolder + "skin.dat");
    bool inside = false;
    const std::string base = baseSkinFolderOf(baseSkinLineOf(skinDat), program_ + "skins/", inside);
    if (!inside)
        return KuidFix::Failed;
    const std::optional<std::string> baseConfig = existing(base + "train/config.txt");
    if (!baseConfig)
        return KuidFix::NoBaseSkin;

    std::string baseText;
    (void)host::readWholeFile(*baseConfig, baseText, kMostConfigBytes);
    const std::string kept(firstKuidLine(baseText));
    std::string config;
    if (!host::readWholeFile(configPath, config, kMostConfigBytes))
        return KuidFix::Failed;
    const std::string fixed = withKuidLine(config, kept);
    if (fixed != config && !host::replaceFileAtomically(configPath, fixed))
        return KuidFix::Failed;

    DapplexLibrary& library = DapplexLibrary::instance();
    if (!rootSet_) {
        if (!library.MKB_SetBrantelBuildPath(game_))
            return KuidFix::Failed;
        rootSet_ = true;
    }
    // The library answers nothing about the allocation (it refuses a path
    // too long for it in silence): the file tells whether the KUID changed.
    std::string renewed;
    if (!library.SaveNewAssetKUID(configPath) || !host::readWholeFile(configPath, renewed, kMostConfigBytes))
        return KuidFix::Failed;
    const auto kuidOf = [](std::string_view configText) {
        return kuidLineValue(firstKuidLine(configText)).value_or(std::string());
    };
    return isRenewedKuid(kuidOf(renewed), kuidOf(fixed)) ? KuidFix::Done : KuidFix::Failed;
}

bool OldSkinUpgrade::UpgradeFolder(const std::string& oldFolder, const std::string& newFolder)
{
    const std::string name = GetFileName(host::withoutLastSlash(oldFolder));
    const auto fail = [&](int cause = 0) {
        failed_.push_back(name);
        causes_.push_back(cause);
        return false;
    };
    const std::string& caption = oldFolder;

    // A skin whose base-skin line leads out of the skins folder is left alone.
    if (const std::optional<std::string> skinDat = existing(oldFolder + "skin.dat")) {
        bool inside = false;
        (void)baseSkinFolderOf(baseSkinLineOf(skinDat), program_ + "skins/", inside);
        if (!inside)
            return fail();
    }

    // A folder that cannot be listed fails the skin as a failed copy does:
    // what it holds would be left behind. An old folder that is a link, or
    // reached through one below the game folder, is no skin of the game's:
    // its files are the link target's, and the move would take them away.
    if (host::linkBelow(game_, oldFolder))
        return fail(ELOOP);
    std::vector<host::FolderEntry> files;
    std::vector<host::FolderEntry> folders;
    if (!host::listFolder(oldFolder, files, kOwnFiles) || !host::listFolder(oldFolder, folders, kOwnFolders))
        return fail();
    // The upgraded skin is built apart, from what a new folder of its name
    // holds already and the old skin's files over it, and takes that
    // folder's place only once it is whole with its new KUID: a skin that
    // fails leaves an existing new folder byte for byte, and no second
    // asset of the base train's KUID stands in the game meanwhile.
    // Every folder of the old skin is listed before anything is built.
    std::vector<std::vector<host::FolderEntry>> filesOf(folders.size());
    for (std::size_t i = 0; i < folders.size(); ++i)
        if (!endsWithNoCase(folders[i].name, "_shadow") &&
            !host::listFolder(oldFolder + folders[i].name + "/", filesOf[i], kOwnFiles))
            return fail();
    host::StagedFolder staged(game_, newFolder);
    if (!staged.ready() || !staged.carryExisting())
        return fail();
    const std::string built = staged.path();
    bool copied = true;
    std::string config;
    int done = 0;
    for (const host::FolderEntry& file : files) {
        if (progress_)
            progress_->skinStep(caption, ++done, int(files.size()));
        copied = host::copyFileReplacing(oldFolder + file.name, built + file.name) && copied;
        if (host::asciiEqualNoCase(file.name, "config.txt"))
            config = host::resolveForCreate(built + file.name);
    }
    done = 0;
    for (std::size_t i = 0; i < folders.size(); ++i) {
        const host::FolderEntry& folder = folders[i];
        if (progress_)
            progress_->skinStep(caption, ++done, int(folders.size()));
        const std::string source = oldFolder + folder.name + "/";
        const bool body = endsWithNoCase(folder.name, "_body");
        if (endsWithNoCase(folder.name, "_shadow"))
            continue;
        if (!body)
            copied = host::createFolders(built + folder.name + "/") && copied;
        for (const host::FolderEntry& file : filesOf[i]) {
            if (body) {
                if (host::asciiEqualNoCase(file.name, "main.bmp") || host::asciiEqualNoCase(file.name, "main.texture.txt"))
                    copied = host::copyFileReplacing(source + file.name, built + file.name) && copied;
            } else {
                copied = host::copyFileReplacing(source + file.name, built + folder.name + "/" + file.name) && copied;
            }
        }
    }
    if (!copied)
        return fail();
    if (!config.empty() && fixKuid(oldFolder, built, config) == KuidFix::Failed)
        return fail(kuidRecordFailureCause(game_));
    if (!host::createFolders(host::parentFolderOf(host::withoutTrailingSlashes(newFolder))) || !staged.commit())
        return fail();

    // The new skin stands from here on: a file of the old one that cannot
    // be moved into the backup stays where it was, and the skin is reported,
    // for it would be found and offered again beside the new one.
    if (int cause = 0; !moveToBackup(oldFolder, game_ + "Obsolete/" + name + "/", cause))
        return fail(cause);
    return true;
}

bool OldSkinUpgrade::moveToBackup(const std::string& oldFolder, const std::string& backup, int& cause)
{
    // A folder that cannot be listed fails the move as a file that cannot
    // be moved does: what it holds stays behind. The backup lies in the
    // game folder, where a link may lead anywhere: its folders are made and
    // its files moved in through no link below the game folder
    // (host/LinkFreeWrites.h), and a link met there keeps the files it
    // would have taken in where they were.
    int why = 0;
    const auto step = [&cause, &why](bool ok) {
        if (!ok && cause == 0)
            cause = why;
        return ok;
    };
    bool moved = step(host::createFoldersBelow(game_, backup, &why));
    std::vector<host::FolderEntry> files;
    moved = step(host::listFolder(oldFolder, files, kOwnFiles, &why)) && moved;
    for (const host::FolderEntry& file : files)
        moved = step(host::moveFileBelow(game_, oldFolder + file.name, backup + file.name, &why)) && moved;
    std::vector<host::FolderEntry> folders;
    moved = step(host::listFolder(oldFolder, folders, kOwnFolders, &why)) && moved;
    for (const host::FolderEntry& folder : folders) {
        const std::string source = oldFolder + folder.name + "/";
        const std::string target = backup + folder.name + "/";
        moved = step(host::createFoldersBelow(game_, target, &why)) && moved;
        std::vector<host::FolderEntry> inner;
        moved = step(host::listFolder(source, inner, kOwnFiles, &why)) && moved;
        for (const host::FolderEntry& file : inner)
            moved = step(host::moveFileBelow(game_, source + file.name, target + file.name, &why)) && moved;
        removeEmptyFolder(source);
    }
    removeEmptyFolder(oldFolder);
    return moved;
}

} // namespace frame
