// The staged save of a skin project.
#include "skinprojects/core/SkinProjectSave.h"

#include "skinprojects/core/AssetConfigLines.h"
#include "skinprojects/core/ConfigPlaceholders.h"
#include "skinprojects/core/SkinName.h"
#include "skinprojects/core/SkinProjectFiles.h"
#include "host/StagedFolder.h"
#include "skinprojects/core/TrainAssetCopy.h"

#include "document/core/BitmapFiles.h"
#include "document/core/ViewPlacement.h"

#include "host/AtomicFile.h"
#include "host/BoundedRead.h"
#include "host/FolderListing.h"
#include "host/Paths.h"
#include "host/Text.h"

#include <array>
#include <cerrno>
#include <optional>

namespace skinprojects {

namespace {

constexpr const char* kTrainsFolder = "World/Custom/Trains/";
constexpr std::array<const char*, 3> kExports = {"main", "preview", "consist"};

bool stepAllowed(int step)
{
    return !saveStepFault().fails(std::size_t(step));
}

SaveResult failure(SaveProblem problem, std::string detail = {}, int cause = 0)
{
    SaveResult result;
    result.problem = problem;
    result.detail = std::move(detail);
    result.cause = cause;
    return result;
}

// The sources, resolved on disk.
struct Sources {
    std::string base;        // base skin folder, "/"
    std::string templ;       // template folder, "/"
    std::string train;       // base's train folder, "/"
    std::string baseName;    // last folder name of the base
    std::vector<std::string> exports;  // the export bitmaps the base holds
    std::string colourMapFile;         // the bytes of "colormap.dat"
    std::string skinFile;              // and of "skin.dat"
};

SaveResult checkSources(const SaveRequest& request, Sources& out)
{
    const auto base = request.CurrentSkinDirectory.empty()
                          ? std::nullopt
                          : host::resolvePath(host::asFolderPath(request.CurrentSkinDirectory));
    if (!base)
        return failure(SaveProblem::BaseMissing, request.CurrentSkinDirectory);
    const auto templ = request.CurrentSkinTemplateDirectory.empty()
                           ? std::nullopt
                           : host::resolvePath(host::asFolderPath(request.CurrentSkinTemplateDirectory));
    if (!templ)
        return failure(SaveProblem::TemplateMissing, request.CurrentSkinTemplateDirectory);
    out.base = host::asFolderPath(*base);
    out.templ = host::asFolderPath(*templ);
    out.baseName = host::fileNameOf(out.base);

    // A "train" that is a link leads out of the base skin: what the copy
    // would take from there is no file of the base's own.
    const auto train = host::resolvePath(out.base + "train/");
    if (!train || host::isSymlinkItself(host::withoutTrailingSlashes(*train)))
        return failure(SaveProblem::TrainFolderMissing, out.base + "train/");
    out.train = host::asFolderPath(*train);
    if (!ReadConfigLines(out.train))
        return failure(SaveProblem::TrainConfigMissing, out.train + "config.txt");
    if (!host::resolvePath(out.train + out.baseName + "_art/"))
        return failure(SaveProblem::ArtFolderMissing, out.train + out.baseName + "_art/");

    for (const char* name : kExports) {
        // The headers tell whether each file reads and its sides, so the
        // pixels are decoded only once, by the export.
        const auto shading = document::readBitmapFileSize(out.base, std::string(name) + ".bmp");
        if (!shading)
            continue;
        const auto mask = document::readBitmapFileSize(out.templ, std::string(name) + "_mask.bmp");
        if (!mask || mask->width != shading->width || mask->height != shading->height)
            return failure(SaveProblem::MaskMissing, out.templ + name + "_mask.bmp");
        out.exports.push_back(name);
    }
    if (!IsSafeSkinName(request.skinName))
        return failure(SaveProblem::UnsafeName, request.skinName);

    // The project files are made before anything is written: one that the
    // open would not read back whole is not saved at all.
    static const document::clsFontLayers noFonts;
    static const document::clsImageLayers noImages;
    int cause = 0;
    std::optional<std::string> bytes = ColourMapFileBytes(request.colourMap, &cause);
    if (!bytes)
        return failure(SaveProblem::ProjectFilesTooLarge, "colormap.dat", cause);
    out.colourMapFile = std::move(*bytes);
    bytes = SkinFileBytes(request.CurrentSkinTemplateDirectoryKUID, request.CurrentSkinDirectoryKUID,
                          request.FontList ? *request.FontList : noFonts,
                          request.ImageList ? *request.ImageList : noImages, &cause);
    if (!bytes)
        return failure(SaveProblem::ProjectFilesTooLarge, "skin.dat", cause);
    out.skinFile = std::move(*bytes);
    return {};
}

// Whether `kuid` is a KUID text that no "kuid" line of `folder`'s
// "config.txt" names: the KUID the library appended to the copy is its own.
// Every line of the tag counts, also one that a text value of several lines
// holds, since a line reader cannot tell it from the tag: where the library
// appended none, the copy's last "kuid" line is one of the base's.
bool namesNoKuidOf(const std::string& folder, const std::string& kuid)
{
    const std::optional<std::vector<std::string>> lines = ReadConfigLines(folder);
    if (!lines || kuid.empty())
        return false;
    for (const std::string& line : *lines)
        if (const std::optional<std::string> old = frame::tagLineValue(line, "kuid");
            old && !frame::isRenewedKuid(kuid, *old))
            return false;
    return true;
}

bool setTags(const SaveRequest& request, ContentLibrary& library, const std::string& config)
{
    const std::string& N = request.skinName;
    bool reached = library.SetConfigValue(config, "username", N);
    reached = library.SetConfigValue(config, "description", "dapplex skin") && reached;
    reached = library.SetConfigValue(config, "asset-filename", N) && reached;
    reached = library.SetConfigValue(config, "category-region-0", ConfigSafeText(RegionOfOrigin(request.origin))) && reached;
    reached = library.SetConfigValue(config, "name", N) && reached;
    int k = 0;
    for (const std::string& era : SplitEras(request.eras))
        reached = library.SetConfigValue(config, "category-era-" + std::to_string(k++), ConfigSafeText(era)) && reached;
    return reached;
}

} // namespace

host::FaultPoint& saveStepFault()
{
    static host::FaultPoint point;
    return point;
}

std::string ExistingProjectFolder(const std::string& trainsFolder, const std::string& skinName)
{
    const auto trains = host::resolvePath(host::asFolderPath(trainsFolder));
    if (!trains || skinName.empty())
        return {};
    for (const host::FolderEntry& entry : host::listFolder(*trains, host::ListAll | host::ListHidden))
        if (host::asciiEqualNoCase(entry.name, skinName))
            return host::asFolderPath(*trains) + entry.name + "/";
    return {};
}

SaveRequest saveRequestFor(const document::OpenSkin& skin, const SaveAnswers& answers,
                           std::vector<std::string> colourMap)
{
    SaveRequest request;
    request.TrainsPath = skin.TrainsPath;
    request.skinName = answers.skinName;
    request.company = answers.company;
    request.origin = answers.origin;
    request.eras = answers.eras;
    request.CurrentSkinDirectory = skin.CurrentSkinDirectory;
    request.CurrentSkinTemplateDirectory = skin.CurrentSkinTemplateDirectory;
    request.CurrentSkinTemplateDirectoryKUID = skin.CurrentSkinTemplateDirectoryKUID;
    request.CurrentSkinDirectoryKUID = skin.CurrentSkinDirectoryKUID;
    request.colourMap = std::move(colourMap);
    request.FontList = &skin.FontList;
    request.ImageList = &skin.ImageList;
    return request;
}

SaveResult CheckSaveSources(const SaveRequest& request)
{
    Sources sources;
    return checkSources(request, sources);
}

SaveResult SaveSkinProject(const SaveRequest& request, ContentLibrary& library, BitmapExporter& exporter,
                           CopyProgress* progress)
{
    Sources sources;
    if (SaveResult checked = checkSources(request, sources); !checked.ok())
        return checked;
    // A failure's cause is what the failing host call handed back; a refused
    // step, the library and the exporter name none.
    const std::string& N = request.skinName;

    // The project folder: a direct child of Trains, named as an existing
    // project of that name in any case is, else as typed.
    const std::string product = host::asFolderPath(request.TrainsPath);
    const std::string trainsWanted = host::resolveForCreate(product + kTrainsFolder);
    if (int cause = 0; !host::createFolders(trainsWanted, nullptr, nullptr, &cause))
        return failure(SaveProblem::TrainsFolderUnusable, trainsWanted, cause);
    const std::string trains = host::asFolderPath(host::resolvePath(trainsWanted).value_or(trainsWanted));
    std::string folder = ExistingProjectFolder(trains, N);
    if (!folder.empty()) {
        const std::string name = host::fileNameOf(folder);
        const auto entries = host::listFolder(trains, host::ListAll | host::ListHidden);
        for (const host::FolderEntry& entry : entries)
            if (entry.name == name && (entry.isSymlink || !entry.isFolder))
                return failure(SaveProblem::TrainsFolderUnusable, folder);
    } else {
        folder = trains + N + "/";
    }
    if (host::parentFolderOf(folder.substr(0, folder.size() - 1)) != trains)
        return failure(SaveProblem::UnsafeName, N);

    // The export bitmaps replace the files of their names that the old
    // project and the renaming copy put into the staging folder: those
    // copies wait until the exports are done, and are made only where no
    // export took their place.
    host::DeferredCopies copies([&sources](std::string_view name) {
        for (const std::string& exported : sources.exports)
            if (host::asciiEqualNoCase(name, exported + ".bmp"))
                return true;
        return false;
    });
    host::StagedFolder staged(product, folder);
    // What failed inside the staging is named as the product folder names
    // it: the staging's own paths go through the open area.
    const auto failed = [&staged](SaveProblem problem, const std::string& detail, int cause = 0) {
        return failure(problem, staged.shown(detail), cause);
    };
    if (!staged.ready()) {
        // The staging area is the first thing written into the game's
        // folder: where writing there is refused, that folder is the one to
        // name, not the area inside it.
        const int cause = staged.cause();
        if (cause == EROFS || cause == EACCES || cause == EPERM)
            return failed(SaveProblem::GameFolderNotWritable, product, cause);
        return failed(SaveProblem::StagingFailed, staged.path().empty() ? trains : staged.path(), cause);
    }
    if (!staged.carryExisting(&copies))
        return failed(SaveProblem::StagingFailed, staged.path(), staged.cause());
    const std::string S = staged.path();

    // The base skin and the template may be the game's own, which an
    // install of the content set replaces file by file under the game's
    // lock: they are read under it too (the copy, and the exports with
    // the copies put off till after them), so that neither reads a set
    // that an install has replaced only in part. (The lock is not held
    // between the two, where the library's calls run: a staging of another
    // program may begin meanwhile.)
    std::optional<host::StagingLock> readingSources;
    readingSources.emplace(staged.area());

    // 1. The renaming copy.
    if (!stepAllowed(1))
        return failed(SaveProblem::CopyFailed, sources.train);
    const std::string caption = request.copyingCaption + " " + sources.train + "*.*";
    const CopyReport copied = CopySkinFolder(sources.train, S, sources.baseName, N, progress, caption, &copies);
    readingSources.reset();
    if (!copied.ok())
        return failed(SaveProblem::CopyFailed, copied.failures.front(), copied.firstError);
    const std::string art = host::resolveForCreate(S + N + "_art/");
    if (int cause = 0; !host::createFolders(art, nullptr, nullptr, &cause))
        return failed(SaveProblem::CopyFailed, art, cause);
    const std::string config = host::resolvePath(S + "config.txt").value_or(S + "config.txt");

    // 2. The tags.
    if (!stepAllowed(2) || !library.MKB_SetBrantelBuildPath(product) || !setTags(request, library, config))
        return failed(SaveProblem::ConfigFailed, config);
    if (host::trimBlanks(GetTagFromDirectory(S, "username")) != "\"" + N + "\"")
        return failed(SaveProblem::ConfigFailed, config);

    // 3. The new KUID, read back.
    if (!stepAllowed(3) || !library.SaveNewAssetKUID(config))
        return failed(SaveProblem::KuidNotNew, config);
    const std::string kuid = KuidTextCore(GetTagFromDirectory(S, "kuid"));
    if (!namesNoKuidOf(sources.train, kuid))
        return failed(SaveProblem::KuidNotNew, product + "settings/kuid.txt", frame::kuidRecordFailureCause(product));

    // 4. The placeholders. A text they take past the most the program reads
    // of a "config.txt" is not written: the program could not read it back.
    std::string bytes;
    if (int cause = 0; !stepAllowed(4) || !host::readWholeFile(config, bytes, frame::kMostConfigBytes, &cause))
        return failed(SaveProblem::ConfigFailed, config, cause);
    bytes = ReplaceConfigPlaceholders(bytes, request.company, request.origin);
    if (bytes.size() > frame::kMostConfigBytes)
        return failed(SaveProblem::ConfigFailed, config, EFBIG);
    if (int cause = 0; !host::replaceFileAtomically(config, bytes, &cause))
        return failed(SaveProblem::ConfigFailed, config, cause);

    // 5. The export bitmaps.
    if (!stepAllowed(5))
        return failed(SaveProblem::ExportFailed, S);
    readingSources.emplace(staged.area());
    for (const std::string& name : sources.exports) {
        const bool main = name == "main";
        int cause = 0;
        const document::ExportResult result =
            exporter.SaveBMPFile(sources.base, sources.templ, name, main ? S : art, main, &cause);
        if (result == document::ExportResult::MaskUnusable)
            return failed(SaveProblem::MaskMissing, sources.templ + name + "_mask.bmp");
        if (result == document::ExportResult::PlacementUnreadable) {
            const std::string file = document::unreadableViewPlacementFile(sources.base);
            return failed(SaveProblem::PlacementUnreadable, file.empty() ? sources.base : file);
        }
        if (result != document::ExportResult::Written)
            return failed(SaveProblem::ExportFailed, (main ? S : art) + name + ".bmp",
                           result == document::ExportResult::WriteFailed ? cause : 0);
    }
    std::string source;
    if (int cause = 0; !copies.finish(&source, &cause)) {
        const bool carried = source.compare(0, folder.size(), folder) == 0;
        return failed(carried ? SaveProblem::StagingFailed : SaveProblem::CopyFailed, source, cause);
    }
    readingSources.reset();

    // 6. The project files.
    if (int cause = 0; !stepAllowed(6) ||
                       !host::replaceFileAtomically(host::resolveForCreate(S + "colormap.dat"), sources.colourMapFile, &cause) ||
                       !host::replaceFileAtomically(host::resolveForCreate(S + "skin.dat"), sources.skinFile, &cause))
        return failed(SaveProblem::ProjectFilesFailed, S, cause);

    if (!stepAllowed(7))
        return failed(SaveProblem::SwapFailed, folder);
    if (!staged.commit())
        return failed(SaveProblem::SwapFailed, folder, staged.cause());
    SaveResult done;
    done.projectFolder = folder;
    done.kuid = kuid;
    return done;
}

} // namespace skinprojects
