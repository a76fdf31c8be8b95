// Reading the program's own lines of an asset's "config.txt".
#include "skinprojects/core/AssetConfigLines.h"

#include "host/AtomicFile.h"
#include "host/FolderListing.h"
#include "host/Paths.h"
#include "host/Text.h"

namespace skinprojects {

namespace {

std::string_view trimBlanks(std::string_view s)
{
    while (!s.empty() && s.front() == ' ')
        s.remove_prefix(1);
    while (!s.empty() && s.back() == ' ')
        s.remove_suffix(1);
    return s;
}

// The value of a line for a tag, or nullopt when the line does not match.
std::optional<std::string> valueFor(std::string_view line, std::string_view tag)
{
    const std::string_view trimmed = trimBlanks(line);
    if (trimmed.size() < tag.size() || host::asciiLowered(trimmed.substr(0, tag.size())) != tag)
        return std::nullopt;
    return std::string(trimBlanks(trimmed.substr(tag.size())));
}

} // namespace

std::optional<std::vector<std::string>> ReadConfigLines(const std::string& folder)
{
    const std::string base = host::asFolderPath(folder);
    std::string name;
    for (const host::FolderEntry& entry : host::listFolder(base, host::ListFiles))
        if (host::asciiEqualNoCase(entry.name, "config.txt")) {
            name = entry.name;
            break;
        }
    std::string bytes;
    if (name.empty() || !host::readWholeFile(base + name, bytes))
        return std::nullopt;
    const bool utf8 = host::hasUtf8Bom(bytes);
    const std::string text = utf8 ? bytes.substr(3) : host::cp1252ToUtf8(bytes);
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(std::move(line));
        start = end + 1;
    }
    return lines;
}

std::string GetKuidFromDirectory(const std::string& folder)
{
    const auto lines = ReadConfigLines(folder);
    if (!lines)
        return {};
    for (const std::string& line : *lines)
        if (auto value = valueFor(line, "kuid"))
            return *value;
    return {};
}

std::string GetUserNameFromDirectory(const std::string& folder)
{
    const auto lines = ReadConfigLines(folder);
    if (!lines)
        return {};
    std::string result;
    for (const std::string& line : *lines) {
        if (auto value = valueFor(line, "username"))
            return *value;
        if (auto value = valueFor(line, "name"))
            result = *value;
    }
    return result;
}

std::string FindDirectoryWithKuid(const std::string& folder, const std::string& kuid, bool searchTrain)
{
    const std::string base = host::asFolderPath(folder);
    const auto resolved = host::resolvePath(base);
    if (!resolved)
        return {};
    const auto subfolders = host::listFolder(*resolved, host::ListFolders | host::ListHidden);
    for (const host::FolderEntry& entry : subfolders)
        if (GetKuidFromDirectory(*resolved + entry.name + "/") == kuid)
            return *resolved + entry.name + "/";
    if (searchTrain)
        for (const host::FolderEntry& entry : subfolders)
            if (GetKuidFromDirectory(*resolved + entry.name + "/train/") == kuid)
                return *resolved + entry.name + "/train/";
    return {};
}

std::string KuidTextCore(std::string_view kuidText)
{
    while (!kuidText.empty() && (kuidText.front() == ' ' || kuidText.front() == '\t'))
        kuidText.remove_prefix(1);
    while (!kuidText.empty() && (kuidText.back() == ' ' || kuidText.back() == '\t'))
        kuidText.remove_suffix(1);
    return std::string(kuidText);
}

std::vector<FolderAsset> ScanFolderKuids(const std::string& folder)
{
    std::vector<FolderAsset> found;
    const auto resolved = host::resolvePath(host::asFolderPath(folder));
    if (!resolved)
        return found;
    for (const host::FolderEntry& entry : host::listFolder(*resolved, host::ListFolders | host::ListHidden)) {
        for (const std::string& candidate : {*resolved + entry.name + "/", *resolved + entry.name + "/train/"}) {
            std::string kuid = GetKuidFromDirectory(candidate);
            if (!kuid.empty())
                found.push_back(FolderAsset{candidate, std::move(kuid), GetUserNameFromDirectory(candidate)});
        }
    }
    return found;
}

std::vector<std::string> FolderKuidSources(const std::string& AppPath, const std::string& TrainsPath)
{
    const std::string app = host::asFolderPath(AppPath);
    const std::string trains = host::asFolderPath(TrainsPath);
    return {app + "skins/", trains + "World/Custom/Trains/", trains + "world/dispatcher/downloads/",
            trains + "world/custom/dapplex/"};
}

} // namespace skinprojects
