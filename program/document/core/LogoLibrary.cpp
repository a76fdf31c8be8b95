// The logo library's names, tree, decoding and file changes.
#include "document/core/LogoLibrary.h"

#include "host/AtomicFile.h"
#include "host/Bmp.h"
#include "host/FolderListing.h"
#include "host/Paths.h"
#include "host/Text.h"

#include <algorithm>
#include <filesystem>

namespace document {

std::string logoNameProblem(std::string_view name)
{
    // ParentFolder and DoubleDot both break out of the switch to the shared ".." message after it.
    switch (host::fileNameFault(name)) {
    case host::FileNameFault::None:
        return {};
    case host::FileNameFault::Empty:
        return "The logo has no name.";
    case host::FileNameFault::Separator:
        return "A logo name may not hold a path separator.";
    case host::FileNameFault::ControlCharacter:
        return "A logo name may not hold a control character.";
    case host::FileNameFault::ParentFolder:
    case host::FileNameFault::DoubleDot:
        break;
    }
    return "A logo name may not hold \"..\".";
}

std::string logoNameOfFile(std::string_view fileName)
{
    // With no "." the whole name is kept; "a.b.bmp" gives "a" and ".bmp" gives an empty name.
    return std::string(fileName.substr(0, fileName.find('.')));
}

bool isLogoVariant(std::string_view name)
{
    if (name.empty())
        return false;
    const char last = name.back();
    // Only the last character counts: "Star 1" and "Band" are variants, "Logo" is not.
    return (last >= '0' && last <= '9') || (last >= 'a' && last <= 'd');
}

std::string logoGroupName(std::string_view name)
{
    const std::size_t blank = name.rfind(' ');
    return std::string(blank == std::string_view::npos ? name : name.substr(0, blank));
}

namespace {

LogoNode* findKey(std::vector<LogoNode>& nodes, const std::string& key)
{
    // Depth-first and case-sensitive over every level, so a key is unique across the whole tree,
    // not just among siblings.
    for (LogoNode& node : nodes) {
        if (node.text == key)
            return &node;
        if (LogoNode* inner = findKey(node.children, key))
            return inner;
    }
    return nullptr;
}

} // namespace

std::vector<LogoNode> buildLogoTree(const std::vector<std::string>& fileNames)
{
    std::vector<LogoNode> roots;
    for (const std::string& file : fileNames) {
        const std::string name = logoNameOfFile(file);
        if (name.empty())
            continue;
        if (!isLogoVariant(name)) {
            if (!findKey(roots, name))
                roots.push_back({name, false, {}});
            continue;
        }
        const std::string groupName = logoGroupName(name);
        // The group may be any node with that key, a plain logo or a child included, which then
        // takes the variant as a child; only a missing group is made, as a new root with the group
        // flag.
        LogoNode* group = findKey(roots, groupName);
        if (!group) {
            roots.push_back({groupName, true, {}});
            group = &roots.back();
        }
        // Checked after the group is made: a variant with no blank, such as "Band", is its own
        // group name, so it finds that group and adds no child.
        if (findKey(roots, name))
            continue;
        auto& children = group->children;
        // Children stay sorted without regard to case; a name equal to an existing one apart from
        // case goes after it.
        const auto at = std::find_if(children.begin(), children.end(), [&](const LogoNode& child) {
            return host::asciiCompareNoCase(child.text, name) > 0;
        });
        children.insert(at, LogoNode{name, false, {}});
    }
    return roots;
}

std::vector<std::string> listLogoFiles(const std::string& logoFolder)
{
    std::vector<std::string> files;
    for (const host::FolderEntry& entry : host::listFolder(logoFolder, host::ListFiles | host::ListHidden)) {
        const std::string& n = entry.name;
        // The suffix test ignores case and needs at least four characters; ".bmp" itself is listed
        // and yields an empty logo name.
        if (n.size() >= 4 && host::asciiEqualNoCase(std::string_view(n).substr(n.size() - 4), ".bmp"))
            files.push_back(n);
    }
    return files;
}

std::string logoFilePath(const std::string& logoFolder, std::string_view logoName)
{
    if (!isSafeLogoName(logoName))
        return {};
    const std::string path = host::joinPath(host::normalizeSeparators(logoFolder), std::string(logoName) + ".bmp");
    // An existing file is answered as found; otherwise the joined path, for a file not yet there.
    if (auto found = host::resolvePath(path))
        return *found;
    return path;
}

std::string logoImageProblem(const host::Image& image)
{
    if (image.width <= 0 || image.height <= 0 || image.empty())
        return "The bitmap has no pixels.";
    if (image.width > host::kBmpMaxSide || image.height > host::kBmpMaxSide)
        return "The bitmap is larger than " + std::to_string(host::kBmpMaxSide) + " pixels on a side.";
    return {};
}

namespace {

DecodedLogo decodeLogo(const std::string& path)
{
    DecodedLogo out;
    std::string error;
    auto image = host::readBmp(path, &error);
    if (!image) {
        out.error = error.empty() ? "The file cannot be read as a bitmap." : "The file cannot be read as a bitmap: " + error + ".";
        return out;
    }
    // On success error stays empty; an image that fails the check is not kept.
    out.error = logoImageProblem(*image);
    if (out.error.empty())
        out.image = std::make_shared<const host::Image>(std::move(*image));
    return out;
}

} // namespace

const DecodedLogo& LogoCache::get(const std::string& path)
{
    const auto found = entries_.find(path);
    // Failures are cached too, so a refused file stays refused until its path is forgotten or the
    // cache cleared; the answered reference lives in the map node and stays valid until that entry
    // is erased.
    if (found != entries_.end())
        return found->second;
    ++decodes_;
    return entries_.emplace(path, decodeLogo(path)).first->second;
}

void LogoCache::forget(const std::string& path)
{
    entries_.erase(path);
}

namespace {

bool sameFile(const std::string& a, const std::string& b)
{
    std::error_code error;
    // Any error, such as a target that does not exist yet, counts as different files.
    return std::filesystem::equivalent(a, b, error);
}

} // namespace

std::optional<std::string> addLogoFile(const std::string& source, const std::string& logoFolder, LogoCache& cache,
                                       std::string& error)
{
    const std::string fileName = host::fileNameOf(host::normalizeSeparators(source));
    const std::string name = logoNameOfFile(fileName);
    error = logoNameProblem(name);
    // Both the logo name and the whole file name must pass, since the file keeps its own name in
    // the folder.
    if (error.empty() && logoNameProblem(fileName) != "")
        error = "The file name may not serve as a logo name.";
    if (!error.empty())
        return std::nullopt;
    const auto from = host::resolvePath(host::normalizeSeparators(source));
    if (!from) {
        error = "The file cannot be found.";
        return std::nullopt;
    }
    // The source is decoded without the cache, so a refused file leaves no entry behind.
    const DecodedLogo checked = decodeLogo(*from);
    if (!checked.image) {
        error = checked.error;
        return std::nullopt;
    }
    const std::string folder = host::normalizeSeparators(logoFolder);
    host::createFolders(folder);
    // The target keeps the source's full file name: "Star 1.v2.bmp" is copied as such and answered
    // as "Star 1".
    const std::string target = host::resolveForCreate(host::joinPath(folder, fileName));
    if (sameFile(*from, target))
        return name;  // already the library's own file: nothing to copy
    if (!host::copyFileReplacing(*from, target)) {
        error = "The bitmap could not be copied into the logo library.";
        return std::nullopt;
    }
    // The entry under the target path is dropped so the next get decodes the new bitmap.
    cache.forget(target);
    return name;
}

bool deleteLogoFile(const std::string& logoFolder, std::string_view logoName, LogoCache& cache)
{
    if (!isSafeLogoName(logoName))
        return false;
    const auto found = host::resolvePath(host::joinPath(host::normalizeSeparators(logoFolder), std::string(logoName) + ".bmp"));
    if (!found)
        return false;
    // The cache entry goes before the removal, so it is gone even when removal fails; the
    // error_code overload answers false instead of throwing.
    cache.forget(*found);
    std::error_code error;
    return std::filesystem::remove(*found, error);
}

} // namespace document
