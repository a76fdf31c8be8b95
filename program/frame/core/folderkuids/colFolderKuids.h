// The program-wide cache from KUID text to asset folder: records in the order
// they were added, keyed by KUID text without regard to case. Creating it
// makes it empty; the skin-project code fills it on its first lookup for a
// product and fills it anew when the lookups move to another product or the
// user asks for a refresh, so it always describes the product it names.
//
// Adding a key that is taken never stores a second record: the caller gets
// the stored record when the key matches it exactly, so that filling it in
// again lets the later folder win, and a record of its own, kept nowhere,
// when the keys differ only in case.
#pragma once

#include "frame/core/collections/KeyedCollection.h"
#include "frame/core/folderkuids/clsFoldersWithKuids.h"

#include <memory>
#include <string>
#include <string_view>
#include <utility>

namespace frame {

class colFolderKuids {
public:
    using Record = std::shared_ptr<clsFoldersWithKuids>;

    // A record whose Key is `Key`, stored as described above; an empty key
    // appends a record that has no key.
    Record Add(const std::string& Key);

    // The record at a position from 1, or under a key; null when none.
    Record Item(long position) const;
    Record Item(std::string_view key) const;

    long Count() const { return long(records_.size()); }

    void Remove(long position);
    void Remove(std::string_view key);

    // Empties the collection and forgets its product.
    void Clear();
    // The product folder the records were read for; empty before a fill.
    const std::string& Product() const { return product_; }
    void setProduct(std::string product) { product_ = std::move(product); }

    // Enumeration in order (NewEnum).
    auto begin() const { return records_.begin(); }
    auto end() const { return records_.end(); }

private:
    KeyedCollection<clsFoldersWithKuids> records_;
    std::string product_;
};

} // namespace frame
