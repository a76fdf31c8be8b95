// The inside of the plug-in system, shared by its own sources only: the
// bucket tables of types, entries and remaps, the lock, and the folders that
// code and "plugins.ini" are taken from.
//
// A bucket table has 97 buckets; a key's bucket is the key modulo 97, and
// iteration runs bucket by bucket in index order. The tables by name keep
// entries of one name next to each other (a new one goes in front of the
// first of its name); the others append.
#pragma once

#include "Qor/Tarvik/plugins/PluginSystem.h"
#include "Qor/Tarvik/plugins/PluginType.h"
#include "Qor/Tarvik/threads/CriticalSection.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Qor {

template <class T>
class BucketTable {
public:
    static constexpr unsigned Buckets = 97;

    void Append(std::uintptr_t key, T* item)
    {
        buckets[key % Buckets].push_back(item);
        ++count;
    }
    // In front of the first item that `same` says has the same name.
    template <class Same>
    void InsertGrouped(std::uintptr_t key, T* item, Same same)
    {
        auto& bucket = buckets[key % Buckets];
        auto at = bucket.begin();
        while (at != bucket.end() && !same(*at))
            ++at;
        bucket.insert(at, item);
        ++count;
    }
    void Remove(std::uintptr_t key, const T* item)
    {
        auto& bucket = buckets[key % Buckets];
        for (auto at = bucket.begin(); at != bucket.end(); ++at)
            if (*at == item) {
                bucket.erase(at);
                --count;
                return;
            }
    }
    // The first item of the key's bucket that `match` accepts, or null.
    template <class Match>
    T* Find(std::uintptr_t key, Match match) const
    {
        for (T* item : buckets[key % Buckets])
            if (match(item))
                return item;
        return nullptr;
    }
    template <class Visit>
    void ForEach(Visit visit) const
    {
        for (const auto& bucket : buckets)
            for (T* item : bucket)
                visit(item);
    }
    unsigned Count() const { return count; }

private:
    std::vector<T*> buckets[Buckets];
    unsigned count = 0;
};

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
    // The remap of the id, or null.
    const Remap* FindRemap(const UId& id) const;

    void AddEntry(PluginConfig* entry);
    void RegisterType(PluginType* type);
    void UnregisterType(PluginType* type);

    // The folder of the module that holds the kernel, then the program's
    // folder when it is another; each with a trailing "/".
    static std::vector<std::string> CodeFolders();

    CriticalSection lock{"PluginSystemAccess"};
    BucketTable<Remap> remaps;
    BucketTable<PluginType> typesById;
    BucketTable<PluginType> typesByName;
    BucketTable<PluginConfig> entriesById;
    BucketTable<PluginConfig> entriesByName;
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
