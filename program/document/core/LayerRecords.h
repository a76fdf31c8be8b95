// The records of the text layers (`clsFontProperties`) and logo layers
// (`clsImageProperties`) of a skin, and their ordered lists (`clsFontLayers`,
// `clsImageLayers`) whose order is the stacking order of the layers.
//
// A list owns its records; a record's address stays valid for as long as it
// is in the list. `LinkedLayer` is a non-owning link to the other record of a
// clone pair: removing a record clears the link of every record that pointed
// at it, so no link outlives its target. A link may also point at a
// placeholder that the list keeps beside its records: the clone that a saved
// layer names but that is no longer one of the layers.
#pragma once

#include "host/Image.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace document {

struct clsFontProperties {
    std::string Key;
    bool FontBold = false;
    std::uint32_t FontColor = 0;
    bool FontItalic = false;
    std::string FontName;
    float FontSize = 0;
    bool FontStrikethru = false;
    bool FontUnderline = false;
    std::uint32_t BackColor = 0;
    bool UseBackColor = false;
    std::string LayerText;
    float X = 0;
    float Y = 0;
    std::int16_t DisplayView = 0;
    clsFontProperties* LinkedLayer = nullptr;
    float MirrorStyle = 0;  // 0 none, 1 clone in position, 2 clone to the opposite end
};

struct clsImageProperties {
    std::string Key;
    std::string path;
    std::string LayerText;
    float X = 0;
    float Y = 0;
    std::int16_t DisplayView = 0;
    // The logo ready to blit: loaded and mirrored; magenta is transparent.
    std::shared_ptr<const host::Image> Surface;
    float Width = 0;
    float Height = 0;
    float Mirroring = 0;  // bit value 1: left to right; 2: top to bottom
    clsImageProperties* LinkedLayer = nullptr;
    float MirrorStyle = 0;
};

constexpr int kMirrorLeftRight = 1;
constexpr int kMirrorTopBottom = 2;

template <typename Record>
class LayerList {
public:
    using Records = std::vector<std::unique_ptr<Record>>;

    // Removes every record and placeholder.
    void Clear()
    {
        records_.clear();
        keys_.clear();
        placeholders_.clear();
    }

    // Keeps `placeholder` for as long as the list lives (until Clear) and
    // answers it: a record that a layer links to without it being a layer,
    // so it is never listed, counted, found or removed.
    Record* keepPlaceholder(std::unique_ptr<Record> placeholder)
    {
        placeholders_.push_back(std::move(placeholder));
        return placeholders_.back().get();
    }

    // Appends a record with `Key` and `LayerText` and every other field as
    // for a new record, reachable by `sKey` when that is not empty. A
    // non-empty `sKey` already in use adds nothing and answers null.
    Record* Add(std::string_view Key, std::string_view LayerText, std::string_view sKey = {})
    {
        if (!sKey.empty() && keys_.count(std::string(sKey)) != 0)
            return nullptr;
        auto record = std::make_unique<Record>();
        record->Key = std::string(Key);
        record->LayerText = std::string(LayerText);
        Record* added = record.get();
        records_.push_back(std::move(record));
        if (!sKey.empty())
            keys_.emplace(std::string(sKey), added);
        return added;
    }

    // The record at a position counted from 1, or null.
    Record* Item(std::size_t position) const
    {
        return position >= 1 && position <= records_.size() ? records_[position - 1].get() : nullptr;
    }
    // The record under a list key, or null.
    Record* Item(std::string_view sKey) const
    {
        const auto found = keys_.find(std::string(sKey));
        return found == keys_.end() ? nullptr : found->second;
    }

    std::size_t Count() const { return records_.size(); }

    // Removes that very record, clearing the link of its clone; answers
    // whether it was in the list.
    bool Remove(const Record* layer)
    {
        for (auto it = records_.begin(); it != records_.end(); ++it) {
            if (it->get() != layer)
                continue;
            for (const auto& other : records_)
                if (other->LinkedLayer == layer)
                    other->LinkedLayer = nullptr;
            for (auto k = keys_.begin(); k != keys_.end();)
                k = k->second == layer ? keys_.erase(k) : std::next(k);
            records_.erase(it);
            return true;
        }
        return false;
    }

    bool contains(const Record* layer) const
    {
        for (const auto& r : records_)
            if (r.get() == layer)
                return true;
        return false;
    }

    // Iteration in list order yields references to the records.
    struct Iterator {
        typename Records::const_iterator at;
        Record& operator*() const { return **at; }
        Record* operator->() const { return at->get(); }
        Iterator& operator++() { ++at; return *this; }
        bool operator==(const Iterator& o) const { return at == o.at; }
    };
    Iterator begin() const { return {records_.begin()}; }
    Iterator end() const { return {records_.end()}; }

private:
    Records records_;
    std::map<std::string, Record*> keys_;
    Records placeholders_;
};

using clsFontLayers = LayerList<clsFontProperties>;
using clsImageLayers = LayerList<clsImageProperties>;

} // namespace document
