// The folder-to-KUID cache's collection.
#include "frame/core/folderkuids/colFolderKuids.h"

namespace frame {

// An empty key always appends a new record without a key. If a stored key is "<KUID:1:2>",
// Add("<KUID:1:2>") returns the stored record, but Add("<kuid:1:2>") returns a fresh record that
// is stored nowhere.
colFolderKuids::Record colFolderKuids::Add(const std::string& Key)
{
    auto record = std::make_shared<clsFoldersWithKuids>();
    record->Key = Key;
    if (records_.add(Key, record))
        return record;
    Record stored = records_.find(Key);
    if (stored && stored->Key == Key)
        return stored;
    return record;
}

colFolderKuids::Record colFolderKuids::Item(long position) const
{
    return records_.at(position);
}

colFolderKuids::Record colFolderKuids::Item(std::string_view key) const
{
    return records_.find(key);
}

void colFolderKuids::Remove(long position)
{
    records_.removeAt(position);
}

void colFolderKuids::Remove(std::string_view key)
{
    records_.removeKey(key);
}

void colFolderKuids::Clear()
{
    records_.clear();
    // Forgetting the product as well makes the next lookup fill the cache anew.
    product_.clear();
}

} // namespace frame
