// The comparison before a replacement keeps rebuilds quiet: a program
// folder whose content did not change is not rewritten and keeps its file
// times. Folders are made through the case-insensitive resolver, so a game
// folder whose "world/custom/" exists in another case is reused.
#include "demo/core/ContentWriter.h"

#include "host/AtomicFile.h"
#include "host/BoundedRead.h"
#include "host/Bmp.h"
#include "host/Paths.h"
#include "host/Text.h"

namespace demo {

ContentWriter::ContentWriter(std::string root, ExistingFiles policy)
    : root_(host::withTrailingSlashUnlessEmpty(root)), policy_(policy)
{
}

std::string ContentWriter::pathOf(std::string_view relative) const
{
    return root_ + std::string(relative);
}

bool ContentWriter::exists(std::string_view relative) const
{
    return host::resolvePath(pathOf(relative)).has_value();
}

bool ContentWriter::makeFolder(std::string_view relative)
{
    if (host::createFolders(host::withTrailingSlash(pathOf(relative))))
        return true;
    failures_.push_back(std::string(relative));
    return false;
}

bool ContentWriter::shouldSkip(std::string_view relative) const
{
    return policy_ == ExistingFiles::Keep && exists(relative);
}

bool ContentWriter::commit(std::string_view relative, std::string_view bytes)
{
    std::string path = pathOf(relative);
    if (policy_ == ExistingFiles::ReplaceChanged) {
        // A longer file is another one: it is not read past the new bytes.
        std::string old;
        if (host::readWholeFile(path, old, bytes.size()) && old == bytes) {
            ++kept_;
            return true;
        }
    }
    std::string target = host::resolveForCreate(path);
    if (!host::createFolders(host::parentFolderOf(target)) || !host::replaceFileAtomically(target, bytes)) {
        failures_.push_back(std::string(relative));
        return false;
    }
    ++written_;
    return true;
}

bool ContentWriter::writeBytes(std::string_view relative, std::string_view bytes)
{
    if (shouldSkip(relative)) {
        ++kept_;
        return true;
    }
    return commit(relative, bytes);
}

bool ContentWriter::writeText(std::string_view relative, const std::vector<std::string>& lines)
{
    if (shouldSkip(relative)) {
        ++kept_;
        return true;
    }
    return commit(relative, systemTextBytes(lines));
}

bool ContentWriter::writeBitmap(std::string_view relative, const host::Image& image)
{
    if (shouldSkip(relative)) {
        ++kept_;
        return true;
    }
    return commit(relative, host::encodeBmp24(image));
}

std::string systemTextBytes(const std::vector<std::string>& utf8Lines)
{
    std::string out;
    for (const std::string& line : utf8Lines) {
        out += host::utf8ToCp1252(line);
        out += "\r\n";
    }
    return out;
}

} // namespace demo
