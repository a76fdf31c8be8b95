// The inside of the plug-in system, shared by its own sources only: the
// bucket tables of types, entries and remaps, the lock, and the folders that
// code and "plugins.ini" are taken from.
//
// Each table is a Qor::BucketTable of 97 buckets: a key's bucket is the key
// modulo 97, and iteration runs bucket by bucket in index order. The tables
// by name keep entries of one name next to each other (a new one goes in
// front of the first of its name); the others append.
#pragma once

#include "Qor/Tarvik/memory/BucketTable.h"
#include "Qor/Tarvik/plugins/PluginSystem.h"
#include "Qor/Tarvik/plugins/PluginType.h"
#include "Qor/Tarvik/threads/CriticalSection.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Qor {

inline std::uintptr_t NameKey(const PString& name)
{
    return reinterpret_cast<std::uintptr_t>(name.GetNode());
}

class PluginSystem {
public:
    struct Remap {
        UId from;
        UId to;
    };

    PluginSystem();
    ~PluginSystem();

    // Reads "plugins.ini" from each folder of CodeFolders() in turn.
    void ReadConfiguration();

    PluginType* TypeById(const UId& id) const;
    PluginConfig* EntryById(const UId& id) const;
    // The "PluginGroup" entry with the id, or null: a plug-in's entry is no
    // group for items to be filed under.
    PluginConfig* GroupById(const UId& id) const;
    // The remap of the id, or null.
    const Remap* FindRemap(const UId& id) const;

    void AddEntry(PluginConfig* entry);
    void RegisterType(PluginType* type);
    void UnregisterType(PluginType* type);

    // The folder of the module that holds the kernel, then the program's
    // folder when it is another; each with a trailing "/".
    static std::vector<std::string> CodeFolders();

    static constexpr unsigned kBuckets = 97;

    CriticalSection lock{"PluginSystemAccess"};
    BucketTable<Remap> remaps{kBuckets};
    BucketTable<PluginType> typesById{kBuckets};
    BucketTable<PluginType> typesByName{kBuckets};
    BucketTable<PluginConfig> entriesById{kBuckets};
    BucketTable<PluginConfig> entriesByName{kBuckets};
    std::vector<PluginLibrary*> libraries;
    // The library whose entry point is running, if any: every type it
    // constructs is destroyed when it unloads, listed for it or not.
    PluginLibrary* loading = nullptr;
    long count = 1;

private:
    void ParseGroups(const char* value);
    void ParsePlugins(const char* value);
    void ParseRemaps(const char* value);
};

} // namespace Qor
