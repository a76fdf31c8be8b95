// The folder layer: every operation builds the member's disk path with
// Path::Make (folder, name) and hands it to the disk operations.
#include "Qor/Tarvik/files/FileSubPath.h"

#include "Qor/Tarvik/files/FileDiskOperations.h"
#include "Qor/Tarvik/files/FileFind.h"

#include "host/Paths.h"

#include <cstring>
#include <fcntl.h>

namespace Qor {

namespace {

// Counts as writing when the access mode is anything but read-only or when O_CREAT is set, so
// O_RDONLY|O_CREAT is refused by a read-only folder because it could make the file.
bool asksToWrite(int flags) { return (flags & O_ACCMODE) != O_RDONLY || (flags & O_CREAT) != 0; }

} // namespace

// Walks the name one component at a time, skipping runs of separators; only a component of exactly
// two dots refuses. For "a/../b" the second component is ".." and the answer is false, while "..x"
// or "a.." pass.
bool FileSubPath::StaysInside(const char* name)
{
    if (host::isSeparator(name[0]) && host::isSeparator(name[1]))
        return false;
    for (const char* part = name; *part;) {
        while (host::isSeparator(*part))
            ++part;
        const char* end = part;
        while (*end && !host::isSeparator(*end))
            ++end;
        if (end - part == 2 && part[0] == '.' && part[1] == '.')
            return false;
        part = end;
    }
    return true;
}

// A folder too long for the buffer is stored empty, so the layer is closed and MemberPath refuses
// every name.
FileSubPath::FileSubPath(const char* folder, bool readOnly) : readOnly(readOnly)
{
    std::size_t length = std::strlen(folder);
    if (length >= sizeof this->folder)
        length = 0;
    std::memcpy(this->folder, folder, length);
    this->folder[length] = 0;
    open = length > 0 && DiskOperations::Exists(this->folder).Succeeded();
}

// Refuses a null name, an empty folder, a name that leaves the folder, or a join that does not
// fit.
bool FileSubPath::MemberPath(const char* name, File::Path& path) const
{
    if (!name || !folder[0] || !StaysInside(name) || !path.Make(folder, name))
        return false;
    // Names read from files may hold '\'; the disk knows only '/'.
    if (!std::strchr(path.Text(), '\\'))
        return true;
    char disk[File::Path::kCapacity];
    const char* from = path.Text();
    std::size_t i = 0;
    // The do-while copies the terminator too, so "a\b" becomes "a/b" with its end intact.
    do
        disk[i] = from[i] == '\\' ? '/' : from[i];
    while (from[i++]);
    return path.Set(disk);
}

// The permission argument is ignored.
bool FileSubPath::OpenWrite(File& file, const char* name, int flags, int)
{
    File::Path path;
    if (readOnly || !MemberPath(name, path))
        return false;
    File::Path memberFolder = path;
    // Drops the file name, leaving the folder the member sits in, which is made when missing.
    memberFolder.DelName(false);
    if (DiskOperations::Exists(memberFolder).Failed() && !DiskOperations::Md(memberFolder))
        return false;
    // Set before the open itself: the folder now exists, so the layer counts as holding files for
    // later reads even if this open fails.
    open = true;
    return OpenOnDisk(file, path, flags);
}

bool FileSubPath::OpenRead(File& file, const char* name, int flags, int)
{
    File::Path path;
    // Reading through a read-only folder never changes what it holds.
    if ((readOnly && asksToWrite(flags)) || !MemberPath(name, path))
        return false;
    return OpenOnDisk(file, path, flags);
}

File::Result FileSubPath::CloseFile(File& file) { return CloseOnDisk(file); }

// The substitution name is left untouched; the walk above sets it.
bool FileSubPath::Exists(PString&, const char* name)
{
    File::Path path;
    return MemberPath(name, path) && DiskOperations::Exists(path).Succeeded();
}

bool FileSubPath::Unlink(const char* name)
{
    File::Path path;
    return MemberPath(name, path) && DiskOperations::Unlink(path);
}

// Both names must stay inside the folder, so a rename never moves a file out of it.
bool FileSubPath::Rename(const char* from, const char* to)
{
    File::Path source, target;
    return MemberPath(from, source) && MemberPath(to, target) && DiskOperations::Rename(source, target);
}

bool FileSubPath::Md(const char* name)
{
    File::Path path;
    return MemberPath(name, path) && DiskOperations::Md(path);
}

// Rewrites `path` in place with the disk path, terminator included, only when that path exists on
// disk.
bool FileSubPath::TrueName(char* path)
{
    File::Path disk;
    if (!MemberPath(path, disk) || DiskOperations::Exists(disk).Failed())
        return false;
    std::memcpy(path, disk.Text(), disk.Length() + 1);
    return true;
}

bool FileSubPath::GetStamp(File::Time& stamp, const char* name)
{
    File::Path path;
    return MemberPath(name, path) && DiskOperations::GetStamp(stamp, path);
}

void FileSubPath::SetReadonly(const char* name, bool readOnly)
{
    File::Path path;
    if (MemberPath(name, path))
        DiskOperations::SetReadonly(path, readOnly);
}

void FileSubPath::AddToFind(File::Find& find) { find.PushLayer(this, folder); }

// An exact text match, so "a/" and "a\" are different targets.
bool FileSubPath::IsTarget(const char* text) const { return text && std::strcmp(text, folder) == 0; }

} // namespace Qor
