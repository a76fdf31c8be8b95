// The base behaviour of a substitution layer, the two places where a layer
// reaches into the file it opens or closes, and the count of those files.
// The count is raised under the substitution lock (layers open files inside
// a walk) and lowered under it, so a layer is retired or destroyed exactly
// once, by whoever sees it with no file open.
#include "Qor/Tarvik/files/FileSub.h"

#include "Qor/Tarvik/diagnostics/Exception.h"
#include "Qor/Tarvik/files/FileSubstList.h"
#include "Qor/Tarvik/text/PString.h"

#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace Qor {

FileSub::~FileSub() = default;

void FileSub::ReleaseLink(const PString&) {}
bool FileSub::IsReadOnly() const { return true; }
bool FileSub::IsOpen() const { return false; }
int FileSub::Version() const { return 0; }
bool FileSub::IsKind(int) const { return false; }
bool FileSub::OpenWrite(File&, const char*, int, int) { return false; }
bool FileSub::OpenRead(File&, const char*, int, int) { return false; }

File::Result FileSub::CloseFile(File&)
{
    throw FileEx(__FILE__, __LINE__, "CloseFile() Logic Error");
}

bool FileSub::Exists(PString&, const char*) { return false; }
bool FileSub::Unlink(const char*) { return false; }
bool FileSub::Rename(const char*, const char*) { return false; }
bool FileSub::Md(const char*) { return true; }
bool FileSub::TrueName(char*) { return false; }
bool FileSub::GetStamp(File::Time&, const char*) { return false; }
void FileSub::SetReadonly(const char*, bool) {}
void FileSub::AddToFind(File::Find&) {}
void FileSub::Lock() {}
void FileSub::Unlock() {}
bool FileSub::IsTarget(const char*) const { return false; }

void FileSub::ReleaseFile()
{
    SingleLock hold(&FileSubstList::Lock(), true);
    if (openFiles_.fetch_sub(1, std::memory_order_acq_rel) == 1 && retired_) {
        hold.Unlock();
        delete this;
    }
}

void FileSub::Discard()
{
    if (OpenFiles() > 0)
        retired_ = true;
    else
        delete this;
}

bool FileSub::OpenOnDisk(File& file, const char* path, int flags)
{
    if (file.OpenOnDisk(path, flags).Succeeded()) {
        file.layer_ = this;
        openFiles_.fetch_add(1, std::memory_order_acq_rel);
        return true;
    }
    // The next layer starts from a closed file.
    if (file.descriptor_ >= 0)
        ::close(file.descriptor_);
    file.descriptor_ = -1;
    file.name_[0] = 0;
    return false;
}

bool FileSub::OpenDescriptor(File& file, int descriptor, const char* path)
{
    struct stat st;
    const std::size_t length = std::strlen(path);
    if (length < File::kNameSize && ::fstat(descriptor, &st) == 0 && S_ISREG(st.st_mode)
        && file.TakeDescriptor(descriptor, st, path, length).Succeeded()) {
        file.layer_ = this;
        openFiles_.fetch_add(1, std::memory_order_acq_rel);
        return true;
    }
    ::close(descriptor);
    file.descriptor_ = -1;
    file.name_[0] = 0;
    return false;
}

File::Result FileSub::CloseOnDisk(File& file)
{
    File::Result closed = file.CloseOnDisk();
    ReleaseFile();
    return closed;
}

void FileSub::OpenShared(File& file, int descriptor, const char* name, std::uint64_t dataStart,
                         std::uint32_t storedSize, std::uint32_t length)
{
    file.descriptor_ = descriptor;
    file.flags_ = std::uint8_t(file.flags_ | File::SharedDescriptor);
    SetFileName(file, name);
    file.dataStart_ = std::uint32_t(dataStart);
    file.storedEnd_ = dataStart + storedSize;
    file.length_ = length;
    file.position_ = file.bufferBase_ = 0;
    file.layer_ = this;
    AddUser();
}

void FileSub::DetachWritten(File& file, int& descriptor, std::uint32_t& length, unsigned& writeBits)
{
    descriptor = file.descriptor_;
    length = file.length_ == 0xFFFFFFFFu ? 0 : file.length_;
    writeBits = file.WriteBits();
    auto closeState = [&file] {
        file.descriptor_ = -1;
        file.layer_ = nullptr;
        file.substitution_ = nullptr;
        file.cursor_ = file.buffered_ = file.dirtyFrom_ = file.dirtyTo_ = 0;
    };
    try {
        file.Flush();
    } catch (...) {
        closeState();
        throw;
    }
    length = file.length_ == 0xFFFFFFFFu ? 0 : file.length_;
    const bool failed = (file.flags_ & File::WriteFailed) != 0;
    closeState();
    // A write that failed earlier left the bytes incomplete, whatever the
    // flush above did.
    if (failed)
        throw FileEx(__FILE__, __LINE__, "CloseFile() An earlier write failed");
}

void FileSub::SetFileName(File& file, const char* name)
{
    const std::size_t n = strnlen(name, File::kNameSize - 1);
    std::memcpy(file.name_, name, n);
    file.name_[n] = 0;
}

} // namespace Qor
