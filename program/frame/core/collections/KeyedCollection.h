// An ordered collection of shared records, each optionally filed under a
// text key. Records keep the order in which they were added; keys are unique
// without regard to ASCII case, and a record added without a key can only be
// reached by position or enumeration. Positions count from 1.
//
// The program's collections (the localisation table, the folder cache) are
// built on it and decide for themselves what adding a taken key means.
#pragma once

#include "host/Text.h"

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace frame {

template <class Record>
class KeyedCollection {
public:
    using Pointer = std::shared_ptr<Record>;

    struct Entry {
        std::string key; // as given when added; empty for a record without key
        Pointer record;
    };

    // Adds the record at the end under `key` (none when empty). False, and
    // nothing added, when the key is already taken in any case.
    bool add(std::string key, Pointer record)
    {
        if (!key.empty()) {
            auto [where, inserted] = byKey_.emplace(host::asciiLowered(key), record);
            if (!inserted)
                return false;
        }
        entries_.push_back(Entry{std::move(key), std::move(record)});
        return true;
    }

    // The record under the key (any case), or null.
    Pointer find(std::string_view key) const
    {
        if (key.empty())
            return nullptr;
        auto found = byKey_.find(host::asciiLowered(key));
        return found == byKey_.end() ? nullptr : found->second;
    }

    // The record at a position from 1, or null.
    Pointer at(long position) const
    {
        if (position < 1 || std::size_t(position) > entries_.size())
            return nullptr;
        return entries_[std::size_t(position) - 1].record;
    }

    bool removeAt(long position)
    {
        if (position < 1 || std::size_t(position) > entries_.size())
            return false;
        auto where = entries_.begin() + (position - 1);
        if (!where->key.empty())
            byKey_.erase(host::asciiLowered(where->key));
        entries_.erase(where);
        return true;
    }

    bool removeKey(std::string_view key)
    {
        if (key.empty())
            return false;
        for (std::size_t i = 0; i < entries_.size(); ++i)
            if (host::asciiEqualNoCase(entries_[i].key, key))
                return removeAt(long(i) + 1);
        return false;
    }

    void clear()
    {
        entries_.clear();
        byKey_.clear();
    }

    std::size_t size() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }

    auto begin() const { return entries_.begin(); }
    auto end() const { return entries_.end(); }

private:
    std::vector<Entry> entries_;
    std::unordered_map<std::string, Pointer> byKey_; // folded key -> record
};

} // namespace frame
