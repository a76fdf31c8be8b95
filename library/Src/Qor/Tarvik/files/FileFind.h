// Qor::File::Find: a search for a wildcard pattern (wildcards in the last
// component only) in a disk folder or in the layers of a named substitution.
// Each name is reported once: a name whose lower-case form an earlier layer
// reported is dropped (the layer searched first is the one a path opens
// through), and an archive, which matches without regard to case, reports
// each lower-case form once. The entries of one disk folder are all
// reported, those that differ only in case too: each is a file or folder of
// its own, which its exact path opens.
// A substitution's layers are taken when the search opens, under the
// substitution lock; a folder layer is then listed by the folder it gave, so
// the search never reaches back into the chain. The layer pushed last is
// searched first.
#pragma once

#include "Qor/Tarvik/files/FileClass.h"
#include "Qor/Tarvik/files/FileEntry.h"
#include "Qor/Tarvik/files/FilePath.h"

#include "host/FolderListing.h"

#include <string>
#include <vector>

namespace Qor {

class FileSubArchive;

class QOR_API File::Find {
public:
    Find();
    ~Find();
    Find(const Find&) = delete;
    Find& operator=(const Find&) = delete;

    // Searches a disk folder, or a substitution when the pattern's folder
    // part begins with a known substitution name and ':'. True when a first
    // match became the current entry.
    bool Open(const char* pattern);
    // Searches the layers of `subst`; throws Qor::FileEx "Open() Subst not
    // found" when there is no such substitution.
    bool Open(const char* pattern, const PString& subst);
    bool Next();
    void Close();
    // The reported names, one "%d. %s" line each, to standard output.
    void Dump() const;

    const Entry& GetEntry() const { return entry_; }

    // Folders listed from now on give each entry's name and attributes only
    // (size and stamps 0), which spares a stat per entry where the folder
    // read tells files from folders: for a search that needs no more.
    void KindsOnly() { listFlags_ |= host::ListKindsOnly; }

    // A substitution's layer offers itself to the search; a folder layer
    // gives the folder it lists. Layers are searched last pushed first.
    void PushLayer(FileSub* layer, const char* folder = nullptr);
    // An archive layer offers itself; it stays alive (counted as a user)
    // until the search is done with it.
    void PushArchive(FileSubArchive* archive);

    Entry entry_;

private:
    struct PushedLayer {
        FileSub* layer;
        std::string folder;
        FileSubArchive* archive = nullptr;
    };

    // Takes the layers of the substitution `subst` and starts the search;
    // false when there is no such substitution.
    bool OpenLayers(const PString& subst);
    bool NextCandidate();
    bool ListNextLayer();
    bool NextArchiveMember();
    void DropArchive();
    void DropLayers();
    bool Report();
    // Ends the folder listing; its names now hide their case variants in
    // the layers still to search.
    void EndListing();
    void FillEntry(const host::FolderEntry& listed);

    unsigned listFlags_ = host::ListAll | host::ListHidden;
    long listingIndex_ = -1;
    Path folder_;
    Path name_;
    std::vector<host::FolderEntry> listing_;
    std::vector<PushedLayer> layers_;
    std::vector<std::string> reported_; // lower case, ascending byte order: layers done and archives
    std::vector<std::string> listed_;   // lower case, of the folder being listed, in listing order
    FileSubArchive* archive_ = nullptr;  // the archive being searched, counted as its user
    int archiveCursor_ = -1;
};

} // namespace Qor
