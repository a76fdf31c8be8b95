// Reading the program's own lines of an asset's "config.txt".
#include "skinprojects/core/AssetConfigLines.h"

#include "frame/core/assetconfig/ConfigKuidLine.h"
#include "host/BoundedRead.h"
#include "host/FolderListing.h"
#include "host/Paths.h"
#include "host/Text.h"

#include <functional>

namespace skinprojects {

namespace {

// The value of a line for a tag, or nullopt when the line does not match.
std::optional<std::string> valueFor(std::string_view line, std::string_view tag)
{
    // The tag must be given in lower case, and only the front of the line is compared, so any
    // longer word also matches: with tag "username", the line "  usernames x" gives the value "s
    // x", and "  UserName \tBob" gives "\tBob", because only blanks are trimmed.
    const std::string_view trimmed = host::trimSpaces(line);
    if (trimmed.size() < tag.size() || host::asciiLowered(trimmed.substr(0, tag.size())) != tag)
        return std::nullopt;
    return std::string(host::trimSpaces(trimmed.substr(tag.size())));
}

// Hands the lines of `folder`'s "config.txt" (UTF-8) to `take` in order
// until it answers false; the file is read only that far. False when there
// is no such file or it cannot be read (one larger than kMostConfigBytes
// included).
bool forEachConfigLine(const std::string& folder, const std::function<bool(const std::string&)>& take)
{
    // The listing's own spelling of the name is kept, so a file stored as "Config.TXT" is opened
    // by that name; the first entry that matches wins.
    const std::string base = host::asFolderPath(folder);
    std::string name;
    for (const host::FolderEntry& entry : host::listFolder(base, host::ListFiles))
        if (host::asciiEqualNoCase(entry.name, "config.txt")) {
            name = entry.name;
            break;
        }
    if (name.empty())
        return false;
    // `pending` holds bytes read but not yet handed on as lines. `headSeen` records that the byte
    // order mark has been judged, and `utf8` is its verdict for the whole file. `taking` turns
    // false once `take` declines, and then no further line is handed on.
    std::string pending;
    bool headSeen = false;
    bool utf8 = false;
    bool taking = true;
    // Hands on the lines that `pending` holds whole (all of them at the end).
    const auto takeLines = [&](bool atEnd) {
        // The mark is three bytes and may be split across chunks, so judging waits until three
        // bytes are held. At the end, a shorter file is judged as it stands. For example, a first
        // chunk of two bytes only waits.
        if (!headSeen && (pending.size() >= 3 || atEnd)) {
            headSeen = true;
            utf8 = host::hasUtf8Bom(pending);
            if (utf8)
                pending.erase(0, 3);
        }
        if (!headSeen)
            return true;
        std::string_view rest = pending;
        while (taking) {
            const std::optional<std::string_view> line = host::takeLine(rest, atEnd);
            if (!line)
                break;
            // Lines of a file without the mark are converted from Windows-1252, so `take` always
            // receives UTF-8.
            taking = take(utf8 ? std::string(*line) : host::cp1252ToUtf8(*line));
        }
        // Only the bytes of the lines taken are dropped, which is `pending.size() - rest.size()`:
        // from "a\nb" with `rest` left as "b", two bytes go and the partial "b" waits for the next
        // chunk.
        pending.erase(0, pending.size() - rest.size());
        // False stops the chunk reader, so the file is read no further than the answer needs.
        return taking;
    };
    const bool read = host::readFileChunks(
        base + name,
        [&](std::string_view chunk) {
            pending.append(chunk);
            // Without a line end the chunk only lengthens the last line, so
            // a long line is looked through once, not once per chunk.
            if (headSeen && chunk.find('\n') == std::string_view::npos)
                return true;
            return takeLines(false);
        },
        nullptr, frame::kMostConfigBytes);
    // The last line, which has no line end, is handed on only after a successful read, and only if
    // `take` still wants lines.
    if (read && taking)
        takeLines(true);
    return read;
}

} // namespace

// Every line is taken. The answer is nullopt only when there is no file or it could not be read.
std::optional<std::vector<std::string>> ReadConfigLines(const std::string& folder)
{
    std::vector<std::string> lines;
    if (!forEachConfigLine(folder, [&](const std::string& line) {
            lines.push_back(line);
            return true;
        }))
        return std::nullopt;
    return lines;
}

std::string GetKuidFromDirectory(const std::string& folder)
{
    std::string kuid;
    // `take` answers false on the first kuid line, so reading stops there. A read that fails
    // simply leaves `kuid` empty.
    forEachConfigLine(folder, [&](const std::string& line) {
        const std::optional<std::string> value = frame::kuidLineValue(line);
        if (value)
            kuid = *value;
        return !value;
    });
    return kuid;
}

std::string GetUserNameFromDirectory(const std::string& folder)
{
    std::string result;
    // A "username" line ends the search at once. Each "name" line overwrites the last, so the last
    // one stands. A read that fails discards any value found.
    const bool complete = forEachConfigLine(folder, [&](const std::string& line) {
        if (auto value = valueFor(line, "username")) {
            result = std::move(*value);
            return false;
        }
        if (auto value = valueFor(line, "name"))
            result = std::move(*value);
        return true;
    });
    return complete ? result : std::string();
}

std::string GetTagFromDirectory(const std::string& folder, std::string_view name)
{
    std::string result;
    // The whole file is read, and each matching line overwrites the last, so the last line of the
    // tag wins.
    const bool complete = forEachConfigLine(folder, [&](const std::string& line) {
        if (std::optional<std::string> value = frame::tagLineValue(line, name))
            result = std::move(*value);
        return true;
    });
    return complete ? result : std::string();
}

std::string FindDirectoryWithKuid(const std::string& folder, const std::string& kuid, bool searchTrain)
{
    const std::string base = host::asFolderPath(folder);
    const auto resolved = host::resolvePath(base);
    if (!resolved)
        return {};
    const auto subfolders = host::listFolder(*resolved, host::ListFolders | host::ListHidden);
    // Two passes: every direct subfolder is tried before any "train/" folder. So when both
    // "A/train/" and "B/" match, "B/" is returned. The texts are compared byte for byte, not by
    // `KuidTextCore`.
    for (const host::FolderEntry& entry : subfolders)
        if (GetKuidFromDirectory(*resolved + entry.name + "/") == kuid)
            return *resolved + entry.name + "/";
    if (searchTrain)
        for (const host::FolderEntry& entry : subfolders)
            if (GetKuidFromDirectory(*resolved + entry.name + "/train/") == kuid)
                return *resolved + entry.name + "/train/";
    return {};
}

std::vector<FolderAsset> ScanFolderKuids(const std::string& folder)
{
    std::vector<FolderAsset> found;
    const auto resolved = host::resolvePath(host::asFolderPath(folder));
    if (!resolved)
        return found;
    for (const host::FolderEntry& entry : host::listFolder(*resolved, host::ListFolders | host::ListHidden)) {
        // "S/" comes before "S/train/", and both are listed when both give a KUID. Each
        // candidate's file is read once for the KUID and once more for the name.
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
    // The program's "skins/" comes first, then the three folders below the trains folder. Their
    // mixed spelling of letter case is kept as given.
    return {app + "skins/", trains + "World/Custom/Trains/", trains + "world/dispatcher/downloads/",
            trains + "world/custom/dapplex/"};
}

} // namespace skinprojects
