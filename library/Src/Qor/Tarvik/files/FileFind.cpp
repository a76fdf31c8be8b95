// Searches of Qor::File::Find over disk folders and the folder layers of
// named substitutions.
//
// A folder is listed once, sorted (host::listFolder: ASCII-folded byte order,
// exact bytes breaking ties), and walked by index; hidden names (a leading
// '.') are listed and marked. The lower-case names that earlier layers
// reported are kept sorted so that each new candidate costs one binary
// search; those of the folder being listed join them when its listing ends.
#include "Qor/Tarvik/files/FileFind.h"

#include "Qor/Tarvik/diagnostics/Exception.h"
#include "Qor/Tarvik/files/FileSubArchive.h"
#include "Qor/Tarvik/files/FileSubPath.h"
#include "Qor/Tarvik/files/FileSubstList.h"
#include "Qor/Tarvik/files/FileSubstitute.h"
#include "Qor/Tarvik/text/PString.h"
#include "host/Paths.h"
#include "host/Text.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace Qor {

namespace {

bool hasWildcard(const char* text) { return std::strpbrk(text, "*?") != nullptr; }

std::uint32_t clampSize(std::uint64_t size) { return size > 0xFFFFFFFFu ? 0xFFFFFFFFu : std::uint32_t(size); }

// Whether a listed name matches the search's last component. "*", what most
// searches ask for, takes every name that IsMatch takes for it (any name
// without a separator) without walking the pattern along the name.
bool nameMatches(const std::string& name, const char* pattern)
{
    if (pattern[0] == '*' && pattern[1] == '\0')
        return std::none_of(name.begin(), name.end(), host::isSeparator);
    return File::Path::IsMatch(name.c_str(), pattern);
}

} // namespace

File::Find::Find() = default;

File::Find::~Find() { Close(); }

bool File::Find::Open(const char* pattern)
{
    if (!pattern)
        return false;
    name_ = pattern;
    name_.DelPath();
    folder_ = pattern;
    folder_.DelName(false);
    if (hasWildcard(folder_))
        return false;
    // A folder part that begins with a known substitution's name searches
    // its layers; without one the folder is a disk folder, ':' and all.
    const char* inner;
    PString subst = FileSubstList::SplitPath(folder_, inner);
    if (!subst.IsNull()) {
        while (*inner == '/' || *inner == '\\')
            ++inner;
        Path within = inner;
        if (OpenLayers(subst)) {
            folder_ = within;
            return Next();
        }
    }
    listing_ = host::listFolder(host::normalizeSeparators(folder_.Text()), listFlags_);
    listingIndex_ = 0;
    return Next();
}

bool File::Find::Open(const char* pattern, const PString& subst)
{
    if (!OpenLayers(subst))
        throw FileEx(__FILE__, __LINE__, "Open() Subst not found");
    if (!pattern) {
        DropLayers();
        return false;
    }
    name_ = pattern;
    name_.DelPath();
    folder_ = pattern;
    folder_.DelName(false);
    if (hasWildcard(folder_)) {
        DropLayers();
        return false;
    }
    return Next();
}

bool File::Find::OpenLayers(const PString& subst)
{
    return FileSubstList::Through(subst, [&](FileSubstitute& s) { s.AddToFind(*this); });
}

void File::Find::PushLayer(FileSub* layer, const char* folder)
{
    layers_.push_back({layer, folder ? folder : "", nullptr});
}

void File::Find::PushArchive(FileSubArchive* archive)
{
    archive->AddUser();
    layers_.push_back({archive, "", archive});
}

bool File::Find::NextArchiveMember()
{
    Path pattern = folder_;
    pattern.Add(name_);
    if (archive_->NextMatch(archiveCursor_, pattern, entry_)) {
        // A member path reports its last component, as a folder listing does.
        const char* last = Path::GetFileName(entry_.name);
        std::memmove(entry_.name, last, std::strlen(last) + 1);
        return true;
    }
    DropArchive();
    return false;
}

void File::Find::DropLayers()
{
    for (PushedLayer& left : layers_)
        if (left.archive)
            left.archive->ReleaseFile();
    layers_.clear();
}

void File::Find::DropArchive()
{
    if (!archive_)
        return;
    archive_->ReleaseCursor(archiveCursor_);
    FileSubArchive* done = archive_;
    archive_ = nullptr;
    archiveCursor_ = -1;
    done->ReleaseFile();
}

bool File::Find::Next()
{
    while (NextCandidate())
        if (Report())
            return true;
    return false;
}

bool File::Find::NextCandidate()
{
    for (;;) {
        if (archive_ && NextArchiveMember())
            return true;
        while (listingIndex_ >= 0 && std::size_t(listingIndex_) < listing_.size()) {
            const host::FolderEntry& listed = listing_[std::size_t(listingIndex_++)];
            if (listed.name.size() < Entry::kNameSize && nameMatches(listed.name, name_)) {
                FillEntry(listed);
                return true;
            }
        }
        EndListing();
        if (!ListNextLayer())
            return false;
    }
}

bool File::Find::ListNextLayer()
{
    while (!layers_.empty()) {
        PushedLayer next = std::move(layers_.back());
        layers_.pop_back();
        if (next.archive) {
            archive_ = next.archive;
            archiveCursor_ = archive_->TakeCursor();
            return true;
        }
        // Only folder layers list here; a pattern's folder never leads out
        // of the layer's folder.
        Path folder = next.folder.c_str();
        if (next.folder.empty() || !FileSubPath::StaysInside(folder_) || !folder.AddPath(folder_))
            continue;
        listing_ = host::listFolder(host::normalizeSeparators(folder.Text()), listFlags_);
        listingIndex_ = 0;
        return true;
    }
    return false;
}

bool File::Find::Report()
{
    std::string lower = host::asciiLowered(Path::GetFileName(entry_.name));
    const bool earlier = std::binary_search(reported_.begin(), reported_.end(), lower);
    if (listingIndex_ >= 0) {
        // A folder lists each name once, and names that differ only in case
        // are different entries of it; only an earlier layer hides them.
        if (earlier)
            return false;
        listed_.push_back(std::move(lower));
        return true;
    }
    // An archive matches without regard to case, and gives a folder once
    // for each member below it.
    if (earlier)
        return false;
    reported_.insert(std::lower_bound(reported_.begin(), reported_.end(), lower), std::move(lower));
    return true;
}

void File::Find::EndListing()
{
    listing_.clear();
    listingIndex_ = -1;
    // The listing came in folded order, so its names merge in one pass.
    const std::size_t before = reported_.size();
    reported_.insert(reported_.end(), std::make_move_iterator(listed_.begin()), std::make_move_iterator(listed_.end()));
    listed_.clear();
    std::inplace_merge(reported_.begin(), reported_.begin() + long(before), reported_.end());
    reported_.erase(std::unique(reported_.begin(), reported_.end()), reported_.end());
}

void File::Find::FillEntry(const host::FolderEntry& listed)
{
    entry_ = Entry();
    std::memcpy(entry_.name, listed.name.c_str(), listed.name.size() + 1);
    entry_.size = entry_.storedSize = clampSize(listed.size);
    // The host keeps one stamp per entry; it stands for all three.
    entry_.created = entry_.accessed = entry_.modified = Time::FromSystem(listed.modified);
    if (listed.isFolder)
        entry_.attributes |= Entry::AttrFolder;
    if (host::isHiddenName(listed.name))
        entry_.attributes |= Entry::AttrHidden;
}

void File::Find::Close()
{
    listing_.clear();
    listing_.shrink_to_fit();
    listingIndex_ = -1;
    DropArchive();
    DropLayers();
    reported_.clear();
    listed_.clear();
}

void File::Find::Dump() const
{
    std::printf("\n");
    std::vector<std::string> names = reported_;
    names.insert(names.end(), listed_.begin(), listed_.end());
    std::sort(names.begin(), names.end());
    int index = 0;
    for (const std::string& name : names)
        std::printf("%d. %s\n", index++, name.c_str());
}

} // namespace Qor
