// Qor::FileSub, one layer of a named substitution: the base of the folder,
// archive and link layers. A substitution asks its layers in chain order;
// every slot here answers as a layer that holds nothing, so a derived layer
// overrides only what it can do.
//
// Invariants: the count of open files is the number of files this layer
// opened (it recorded itself as their layer) that are not closed yet.
// Layers are linked, walked and destroyed under the substitution lock. A
// layer whose substitution is removed while it still has files open is
// retired instead of destroyed: out of every chain, it lives until its last
// file closes, so closing such a file never touches freed memory.
#pragma once

#include "Qor/Tarvik/base/QorApi.h"
#include "Qor/Tarvik/files/File.h"
#include "Qor/Tarvik/memory/Alloc.h"
#include "Qor/Tarvik/memory/ListNode.h"

#include <atomic>

namespace Qor {

class PString;

class QOR_API FileSub : public ISingleListNode {
public:
    enum Kind : int {
        KindArchive = 0,
        KindFolder = 1,
        KindLink = 2,
    };

    FileSub() = default;
    virtual ~FileSub();
    FileSub(const FileSub&) = delete;
    FileSub& operator=(const FileSub&) = delete;

    // A link to the substitution `name` lets go of it.
    virtual void ReleaseLink(const PString& name);
    virtual bool IsReadOnly() const;
    // Only open layers are asked for reads, existence and searches.
    virtual bool IsOpen() const;
    virtual int Version() const;
    virtual bool IsKind(int kind) const;
    // `flags` are the descriptor flags File::Open computed; a layer that
    // opens the file gives it its descriptor and records itself as the
    // file's layer.
    virtual bool OpenWrite(File& file, const char* name, int flags, int permission);
    virtual bool OpenRead(File& file, const char* name, int flags, int permission);
    // Closes a file this layer opened; the base throws Qor::FileEx, since
    // no file names a layer that cannot open one.
    virtual File::Result CloseFile(File& file);
    // Sets `substName` to the substitution that holds the file when a link
    // finds it elsewhere.
    virtual bool Exists(PString& substName, const char* name);
    virtual bool Unlink(const char* name);
    virtual bool Rename(const char* from, const char* to);
    // A layer without folders has every folder already.
    virtual bool Md(const char* name);
    // Replaces the text by the disk path of the file when this layer holds
    // it on disk.
    virtual bool TrueName(char* path);
    virtual bool GetStamp(File::Time& stamp, const char* name);
    virtual void SetReadonly(const char* name, bool readOnly);
    virtual void AddToFind(File::Find& find);
    virtual void Lock();
    virtual void Unlock();
    virtual bool IsTarget(const char* text) const;

    long OpenFiles() const { return openFiles_.load(std::memory_order_acquire); }
    // Counts one more user of the layer besides its open files (a running
    // search); ReleaseFile ends it. The caller holds the substitution lock.
    void AddUser() { openFiles_.fetch_add(1, std::memory_order_acq_rel); }
    // A file this layer opened is closed or given up; a retired layer goes
    // with its last file.
    void ReleaseFile();
    // Destroys the layer, or retires it while files it opened are open. The
    // caller holds the substitution lock and has taken the layer out of
    // its chain.
    void Discard();

    QOR_ALLOCATED_CLASS

protected:
    // Opens the disk file `path` into `file` with File::Open's flags and
    // records this layer as its opener; on failure the file stays closed.
    bool OpenOnDisk(File& file, const char* path, int flags);
    // The same for a disk file the layer opened itself: `descriptor`, open
    // for reading and writing on the plain file `path`, becomes the file's;
    // on failure it is closed and the file stays closed.
    bool OpenDescriptor(File& file, int descriptor, const char* path);
    // Closes a file this layer opened on disk, as File::Close closes any
    // disk file, and stops counting it.
    File::Result CloseOnDisk(File& file);

    // For layers that keep files inside a file of their own (archives).
    // Makes `file` a view of `storedSize` bytes at `dataStart` of the
    // layer's descriptor, `length` plain bytes long, named `name`; the
    // descriptor stays the layer's. Counts the file.
    void OpenShared(File& file, int descriptor, const char* name, std::uint64_t dataStart, std::uint32_t storedSize,
                    std::uint32_t length);
    // Writes out what the file still holds and leaves it closed, handing
    // over its descriptor, its length and its write bits. Throws what a
    // failed write throws, with the file already closed; so it does when
    // any earlier write of the file failed.
    static void DetachWritten(File& file, int& descriptor, std::uint32_t& length, unsigned& writeBits);
    static void SetFileName(File& file, const char* name);

private:
    std::atomic<long> openFiles_{0};
    bool retired_ = false;
};

} // namespace Qor
