// The renaming copy of a train asset.
#include "skinprojects/core/TrainAssetCopy.h"

#include "host/AtomicFile.h"
#include "host/BoundedRead.h"
#include "host/FolderListing.h"
#include "host/Paths.h"
#include "host/Text.h"

namespace skinprojects {

namespace {

// Accepts a name as a single path component: not empty, not "." or "..", and without a "/". A
// renamed file or folder that fails this is reported as a failure and never written, so an
// exchange cannot place a target outside the destination.
bool safeComponent(const std::string& name)
{
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos;
}

// Only an exact lowercase ".txt" at the very end counts, so "NOTES.TXT" or "a.txt.bak" is copied
// unchanged.
bool endsWithTxt(const std::string& name)
{
    return name.size() >= 4 && name.compare(name.size() - 4, 4, ".txt") == 0;
}

// The text of a file with `find` exchanged, in the file's own encoding.
std::string exchanged(const std::string& bytes, const std::string& find, const std::string& replacement)
{
    // A UTF-8 text is matched with the UTF-8 words as given. Any other text is taken as
    // Windows-1252, so both words are converted first and their bytes can match: a letter such as
    // "é" is two bytes in UTF-8 but one in Windows-1252.
    if (host::hasUtf8Bom(bytes))
        return ReplaceAll(bytes, find, replacement);
    return ReplaceAll(bytes, host::utf8ToCp1252(find), host::utf8ToCp1252(replacement));
}

// None copies the bytes as they are, Exchange replaces `find` in the text, and RemoveMarker strips
// kTemplateMarker and leaves the rest alone.
enum class TextRule { None, Exchange, RemoveMarker };

// `cause` receives why the copy failed (host/Cause.h).
bool copyOne(const std::string& from, const std::string& to, TextRule rule, const std::string& find,
             const std::string& replacement, host::DeferredCopies* copies, int* cause)
{
    // Unchanged files go through `copies` when one is given, and that may put the copy off;
    // otherwise the file is copied at once, replacing any existing target.
    if (rule == TextRule::None)
        return copies ? copies->copy(from, to, cause) : host::copyFileReplacing(from, to, cause);
    std::string bytes;
    // The read is bounded by kMostExchangedTextBytes; a longer file fails here with `cause` set by
    // the read, and nothing is written.
    if (!host::readWholeFile(from, bytes, kMostExchangedTextBytes, cause))
        return false;
    bytes = rule == TextRule::Exchange ? exchanged(bytes, find, replacement) : ReplaceAll(bytes, kTemplateMarker, "");
    // CR LF is appended to every edited text, even one that already ends with a line break.
    bytes += "\r\n";
    return host::replaceFileAtomically(to, bytes, cause);
}

// The ".txt" test looks at the new name and the "config.txt" test at the source name. Only the top
// level gets RemoveMarker, so a "config.txt" in a subfolder is exchanged. An empty `find` gives
// None even for the top-level "config.txt", so its marker then stays.
TextRule ruleFor(const std::string& targetName, const std::string& sourceName, const std::string& find, bool topLevel)
{
    if (find.empty() || !endsWithTxt(targetName))
        return TextRule::None;
    if (topLevel && host::asciiLowered(sourceName) == "config.txt")
        return TextRule::RemoveMarker;
    return TextRule::Exchange;
}

} // namespace

// Matches are taken left to right without overlap, and the search resumes after each match, so
// inserted text is never searched again: "aaa" with "aa" replaced by "b" gives "ba".
std::string ReplaceAll(std::string text, std::string_view find, std::string_view replacement)
{
    if (find.empty())
        return text;
    std::string out;
    out.reserve(text.size());
    std::size_t at = 0;
    for (std::size_t hit; (hit = text.find(find, at)) != std::string::npos; at = hit + find.size()) {
        // Appends the text between the previous match's end and this match, then the replacement
        // in place of the match.
        out.append(text, at, hit - at);
        out.append(replacement);
    }
    // The tail after the last match, or the whole text when there is none.
    out.append(text, at, std::string::npos);
    return out;
}

CopyReport CopySkinFolder(const std::string& source, const std::string& destination, const std::string& find,
                          const std::string& replacement, CopyProgress* progress, const std::string& caption,
                          host::DeferredCopies* copies)
{
    CopyReport report;
    const std::string from = host::asFolderPath(source);
    const std::string to = host::asFolderPath(destination);
    // The source must resolve to an existing folder; if it does not, the report fails with cause 0
    // and the copy ends before anything is created.
    const auto resolved = host::resolvePath(from);
    if (!resolved) {
        report.fail(0, from);
        return report;
    }

    int cause = 0;
    // The destination folder is created before any listing; if that fails, no file is attempted.
    if (!host::createFolders(host::resolveForCreate(to), nullptr, nullptr, &cause)) {
        report.fail(cause, to);
        return report;
    }
    // First pass: the top-level files only. Links are skipped, and without ListHidden, hidden
    // files are not listed.
    const auto files = host::listFolder(*resolved, host::ListFiles | host::ListNoLinks);
    // The progress display runs twice, first counting these files and then the folders of the
    // second pass.
    if (progress)
        progress->show(int(files.size()), caption);
    int number = 0;
    for (const host::FolderEntry& file : files) {
        if (progress)
            progress->update(++number);
        // The rule is chosen from the renamed name, and the safety check also applies to the
        // renamed name.
        const std::string name = ReplaceAll(file.name, find, replacement);
        const TextRule rule = ruleFor(name, file.name, find, true);
        // Every failure is recorded under the source path, so the report names what was not
        // copied.
        if (!safeComponent(name))
            report.fail(0, *resolved + file.name);
        else if (!copyOne(*resolved + file.name, host::resolveForCreate(to + name), rule, find, replacement, copies,
                          &cause))
            report.fail(cause, *resolved + file.name);
        else
            ++report.filesCopied;
    }

    // Second pass: direct subfolders, hidden ones included, and no links.
    const auto folders = host::listFolder(*resolved, host::ListFolders | host::ListHidden | host::ListNoLinks);
    if (progress) {
        // Hiding and showing again restarts the display for the new count.
        progress->hide();
        progress->show(int(folders.size()), caption);
    }
    number = 0;
    for (const host::FolderEntry& folder : folders) {
        if (progress)
            progress->update(++number);
        const std::string folderName = ReplaceAll(folder.name, find, replacement);
        const std::string inner = *resolved + folder.name + "/";
        // Only the files of each subfolder are listed; folders inside it are never entered.
        for (const host::FolderEntry& file : host::listFolder(inner, host::ListFiles | host::ListNoLinks)) {
            const std::string name = ReplaceAll(file.name, find, replacement);
            // The target folder is created only when a file inside it is about to be copied, so a
            // subfolder without files leaves no folder behind.
            const std::string targetFolder = host::resolveForCreate(to + folderName + "/");
            // An unsafe folder name fails each of its files one by one, so the report lists every
            // file left out.
            if (!safeComponent(folderName) || !safeComponent(name))
                report.fail(0, inner + file.name);
            else if (!host::createFolders(targetFolder, nullptr, nullptr, &cause) ||
                     !copyOne(inner + file.name, host::resolveForCreate(targetFolder + name),
                              ruleFor(name, file.name, find, false), find, replacement, copies, &cause))
                report.fail(cause, inner + file.name);
            else
                ++report.filesCopied;
        }
    }
    if (progress)
        progress->hide();
    return report;
}

} // namespace skinprojects
