// The open dialog's listings and the delete of a project.
#include "skinprojects/core/OpenListing.h"

#include "skinprojects/core/AssetConfigLines.h"
#include "skinprojects/core/SkinProjectFiles.h"

#include "host/FolderListing.h"
#include "host/Paths.h"
#include "host/StagedFolder.h"
#include "host/StagingArea.h"
#include "host/Text.h"

#include <filesystem>
#include <system_error>

namespace skinprojects {

namespace fs = std::filesystem;

namespace {

bool fileIn(const std::string& folder, const char* name)
{
    // The name must resolve to a regular file; a folder of that name does not count.
    const auto path = host::resolvePath(folder + name);
    std::error_code ec;
    return path && fs::is_regular_file(*path, ec);
}

bool holdsProjectFiles(const std::string& folder)
{
    return fileIn(folder, "colormap.dat") && fileIn(folder, "skin.dat");
}

// Removes `path` (not following links) and everything below it; what could
// not be removed is added to `left`.
void removeTree(const fs::path& path, std::vector<std::string>& left, std::size_t& removed)
{
    // Each path tried counts once. When the fault point fails one, that path and everything below
    // it are left and named.
    if (deleteFault().fails(++removed)) {
        left.push_back(path.string());
        return;
    }
    std::error_code ec;
    // `symlink_status` looks at the link itself, so a link to a folder is removed as a link and
    // never entered.
    const fs::file_status status = fs::symlink_status(path, ec);
    if (!ec && fs::is_directory(status)) {
        fs::directory_iterator it(path, ec), end;
        // An unreadable folder is named with "/", and its own removal is still tried.
        if (ec)
            left.push_back(path.string() + "/");
        for (; !ec && it != end; it.increment(ec))
            removeTree(it->path(), left, removed);
    }
    std::error_code removeError;
    if (!fs::remove(path, removeError) || removeError) {
        // A folder whose content stayed cannot go either; name it once.
        if (left.empty() || left.back().rfind(path.string(), 0) != 0)
            left.push_back(path.string());
    }
}

} // namespace

host::FaultPoint& deleteFault()
{
    // One fault point shared by every delete in the process.
    static host::FaultPoint point;
    return point;
}

std::string OpenNode::key() const
{
    std::string k;
    // Fields are joined with tabs: {T, B, F} gives "T\tB\tF".
    for (std::size_t i = 0; i < fields.size(); ++i)
        k += (i ? "\t" : "") + fields[i];
    return k;
}

SavedProjectListing ListSavedProjects(const std::string& trainsFolder, const KuidFolderLookup& directoryOf)
{
    SavedProjectListing out;
    const std::string trains = host::asFolderPath(trainsFolder);
    for (const host::FolderEntry& entry : host::listFolder(trains, host::ListFolders)) {
        const std::string F = trains + entry.name + "/";
        if (!holdsProjectFiles(F))
            continue;
        const std::string line = ReadSkinFile(F + "skin.dat").kuidLine;
        // The line is split at the first backslash into template and base KUID. The last folder in
        // listing order that splits sets `lastTemplateKuid` and `lastBaseKuid`.
        const std::size_t cut = line.find('\\');
        std::string templateKuid, baseKuid;
        if (cut != std::string::npos) {
            templateKuid = line.substr(0, cut);
            baseKuid = line.substr(cut + 1);
            out.lastTemplateKuid = templateKuid;
            out.lastBaseKuid = baseKuid;
        }
        const std::string T = host::asFolderPath(cut == std::string::npos ? std::string() : directoryOf(templateKuid));
        const std::string baseFound = host::asFolderPath(cut == std::string::npos ? std::string() : directoryOf(baseKuid));
        std::string B = baseFound;
        // A trailing "train/" is cut in any letter case, so a base found at "X/train/" groups
        // under "X/".
        if (B.size() >= 6 && host::asciiLowered(B.substr(B.size() - 6)) == "train/")
            B.erase(B.size() - 6);
        int root = -1;
        // Projects with the same template and base folders share one root node, found by a linear
        // search among the roots.
        for (int i = 0; i < int(out.nodes.size()); ++i)
            if (out.nodes[std::size_t(i)].parent < 0 && out.nodes[std::size_t(i)].fields == std::vector<std::string>{T, B}) {
                root = i;
                break;
            }
        if (root < 0) {
            OpenNode node;
            node.fields = {T, B};
            // The root's text is the base folder's name. It is empty when the base was not found,
            // which the comparison with "/" catches.
            node.text = baseFound == "/" ? std::string() : GetUserNameFromDirectory(baseFound);
            node.picture = NodePicture::Base;
            out.nodes.push_back(node);
            root = int(out.nodes.size()) - 1;
        }
        OpenNode child;
        child.fields = {T, B, F};
        child.text = entry.name;
        child.picture = NodePicture::Skin;
        child.parent = root;
        out.nodes.push_back(child);
    }
    return out;
}

std::string ReadTemplateConfig(const std::string& templateFolder)
{
    std::string base;
    const auto lines = ReadConfigLines(templateFolder);
    if (!lines)
        return base;
    constexpr std::string_view kTag = "dapplex-skin";
    for (const std::string& line : *lines) {
        // Only the prefix is compared. Each matching line overwrites the last, so the last
        // "dapplex-skin" line wins.
        const std::string_view trimmed = host::trimBlanks(line);
        if (trimmed.size() >= kTag.size() && host::asciiLowered(trimmed.substr(0, kTag.size())) == kTag)
            base = std::string(host::trimBlanks(trimmed.substr(kTag.size())));
    }
    return base;
}

std::string AssetFolderPath(const std::string& root, const std::string& folder)
{
    std::string d = host::normalizeSeparators(folder);
    // The folder is taken relative to `root`: root "C:/g" and folder "/skins/x" give
    // "C:/g/skins/x/". An empty folder gives `root` alone.
    if (!d.empty() && d.front() == '/')
        d.erase(0, 1);
    return host::asFolderPath(root) + (d.empty() ? std::string() : host::asFolderPath(d));
}

std::vector<OpenNode> ListCreateChoices(const std::vector<FoundAsset>& assets,
                                        const std::function<std::string(const std::string& folder)>& templateBase)
{
    std::vector<OpenNode> nodes;
    for (const FoundAsset& asset : assets) {
        if (host::asciiLowered(asset.kind) != "dapplex-skin")
            continue;
        OpenNode node;
        node.fields = {asset.kuid, AssetFolderPath(asset.root, asset.folder)};
        node.text = asset.username;
        node.picture = NodePicture::Base;
        nodes.push_back(node);
    }
    // Bases are added first, so indices 0 to `bases - 1` are fixed before any template takes one
    // as its parent.
    const std::size_t bases = nodes.size();
    for (const FoundAsset& asset : assets) {
        if (host::asciiLowered(asset.kind) != "dapplex-template")
            continue;
        OpenNode node;
        node.fields = {AssetFolderPath(asset.root, asset.folder)};
        node.text = asset.username;
        node.picture = NodePicture::Template;
        const std::string base = templateBase(node.fields[0]);
        // A template hangs under the first base whose KUID equals, without regard to case, the
        // base that `templateBase` names for it. An empty or unmatched name keeps the default
        // parent.
        for (std::size_t i = 0; i < bases && !base.empty(); ++i)
            if (host::asciiEqualNoCase(nodes[i].fields[0], base)) {
                node.parent = int(i);
                break;
            }
        nodes.push_back(node);
    }
    return nodes;
}

DeleteReport DeleteSkinProject(const std::string& gameFolder, const std::string& projectFolder)
{
    DeleteReport report;
    const std::string trainsFolder = host::asFolderPath(gameFolder) + host::kGameProjectsFolder;
    const auto trains = host::resolvePath(trainsFolder);
    const std::string project = host::withoutTrailingSlashes(host::normalizeSeparators(projectFolder));
    const std::string name = host::fileNameOf(project);
    // The delete is refused unless the project is a direct child of the game's projects folder,
    // with a real name; "." and ".." are refused.
    if (!trains || name.empty() || name == "." || name == ".." ||
        host::asFolderPath(host::parentFolderOf(project)) != host::asFolderPath(trainsFolder)) {
        report.refused = true;
        return report;
    }
    const fs::path child = fs::path(*trains) / name;
    std::error_code ec;
    const fs::file_status status = fs::symlink_status(child, ec);
    // The child must be a link or a folder and hold both project files. A refused project is left
    // untouched.
    if (ec || !(fs::is_symlink(status) || fs::is_directory(status)) || !holdsProjectFiles(child.string() + "/")) {
        report.refused = true;
        return report;
    }
    if (fs::is_symlink(status)) {
        // Only the link itself goes; what it leads to is kept.
        if (!fs::remove(child, ec) || ec)
            report.left.push_back(child.string());
        return report;
    }
    // A save into the same folder may be swapping its new project into this
    // path meanwhile: removed file by file by path, the removal would go on
    // in that new project. Moved aside in one step first, the folder is
    // removed where nothing else reaches it.
    host::StagedFolder aside(gameFolder, child.string());
    std::size_t removed = 0;
    // Paths left in the staged copy are reported by `shown`. When staging cannot be done, the
    // folder is removed in place.
    if (aside.ready() && aside.takeTarget()) {
        std::vector<std::string> left;
        removeTree(host::withoutTrailingSlashes(aside.path()), left, removed);
        for (const std::string& path : left)
            report.left.push_back(aside.shown(path));
        return report;
    }
    removeTree(child, report.left, removed);
    return report;
}

} // namespace skinprojects
