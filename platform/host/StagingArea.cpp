// Finding a game's staging area.
#include "host/StagingArea.h"

#include "host/Paths.h"

#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <vector>

namespace host {

namespace {

// The folders from the game folder down to its project folder that exist,
// each as found on disk without regard to case.
std::vector<std::string> wayToProjects(const std::string& game)
{
    std::vector<std::string> way;
    std::optional<std::string> folder = resolvePath(game);
    if (!folder)
        return way;
    way.push_back(asFolderPath(*folder));
    std::string rest = kGameProjectsFolder;
    while (!rest.empty()) {
        const std::size_t cut = rest.find('/');
        folder = resolvePath(way.back() + rest.substr(0, cut + 1));
        if (!folder)
            break;
        way.push_back(asFolderPath(*folder));
        rest.erase(0, cut + 1);
    }
    return way;
}

} // namespace

std::optional<MountIdentity> mountOf(const std::string& path)
{
    struct statx st {};
    if (::statx(AT_FDCWD, withoutTrailingSlashes(path).c_str(), 0, STATX_INO | STATX_MNT_ID, &st) != 0)
        return std::nullopt;
    MountIdentity id;
    id.device = (std::uint64_t(st.stx_dev_major) << 32) | st.stx_dev_minor;
    if (st.stx_mask & STATX_MNT_ID)
        id.mount = st.stx_mnt_id;
    return id;
}

StagingArea stagingAreaOf(const std::string& gameFolder)
{
    return stagingAreaOf(gameFolder, [](const std::string& path) { return mountOf(path); });
}

StagingArea stagingAreaOf(const std::string& gameFolder, const MountOfPath& mount)
{
    StagingArea found;
    const std::string game = resolveForCreate(asFolderPath(normalizeSeparators(gameFolder)));
    const std::vector<std::string> way = wayToProjects(game);
    const std::optional<MountIdentity> projects = way.empty() ? std::nullopt : mount(way.back());
    if (!projects) {
        found.cause = ENOENT;
        return found;
    }
    if (mount(way.front()) == projects) {
        found.holder = game;
        return found;
    }
    for (std::size_t i = 1; i < way.size(); ++i) {
        if (mount(way[i]) != projects)
            continue;
        // The first folder of the way on the projects' mount: what a link
        // leads to, whose own folder holds the area; or a mount point,
        // whose folder lies on another mount.
        std::error_code error;
        const std::string real = std::filesystem::canonical(withoutTrailingSlashes(way[i]), error).string();
        const std::string holder = error ? std::string() : parentFolderOf(real);
        if (!holder.empty() && mount(holder) == projects)
            found.holder = holder;
        break;
    }
    if (!found.found())
        found.cause = EXDEV;
    return found;
}

} // namespace host
