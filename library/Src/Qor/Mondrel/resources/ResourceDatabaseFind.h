// Listing a resource database's files: Qor::ResourceDatabase::Find steps
// through the entries that match a wildcard pattern, through a search handle
// that the database makes, so a database class can list in its own way. The
// database's own handle, RDBSearchHandle, lists what the database's file
// substitution holds (its folder and its archive) with the file search.
//
// Invariants:
// - a Find owns its handle while a search is open and deletes it on Close,
//   on a failed Open and in its destructor;
// - a Find is not copied (a copy would share the handle);
// - after a search ends, the Find's own entry keeps the last match (zeros
//   when there was none); the search neither looks resources up nor makes
//   them.
#pragma once

#include "Qor/Mondrel/resources/ResourceDatabase.h"
#include "Qor/Tarvik/base/QorApi.h"
#include "Qor/Tarvik/files/FileFind.h"

namespace Qor {

class QOR_API ResourceDatabase::SearchHandle {
public:
    SearchHandle() = default;
    virtual ~SearchHandle() = default;
    SearchHandle(const SearchHandle&) = delete;
    SearchHandle& operator=(const SearchHandle&) = delete;

    virtual bool Open(const char*, const ResourceDatabase*) { return false; }
    virtual void Close() {}
    virtual bool Next() { return false; }
    virtual const File::Entry* GetEntry() const { return nullptr; }
};

class QOR_API ResourceDatabase::RDBSearchHandle : public File::Find, public ResourceDatabase::SearchHandle {
public:
    // Throws Qor::FileEx "Open() Subst not found" when the database has no
    // file substitution of its name.
    bool Open(const char* pattern, const ResourceDatabase* database) override;
    void Close() override { File::Find::Close(); }
    bool Next() override { return File::Find::Next(); }
    const File::Entry* GetEntry() const override { return &File::Find::GetEntry(); }
};

class QOR_API ResourceDatabase::Find {
public:
    Find() = default;
    ~Find() { Close(); }
    Find(const Find&) = delete;
    Find& operator=(const Find&) = delete;

    bool Open(const char* pattern, const ResourceDatabase* database);
    bool Next();
    const File::Entry& GetEntry() const;
    void Close();
    bool IsOpen() const { return handle != nullptr; }

private:
    File::Entry entry;
    SearchHandle* handle = nullptr;
};

} // namespace Qor
