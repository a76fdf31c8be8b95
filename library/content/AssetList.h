// AssetList, the records that the asset search has collected, and the
// process-wide instance behind the exported asset functions.
//
// Invariants:
// - no two records carry an equal KUID (all three fields): `seen` holds
//   exactly the KUIDs of the records, so the duplicate test costs one hash
//   lookup however long the list is (items without a "kuid" tag all carry
//   the null KUID, so only the first of them is kept);
// - a record keeps its index until Reset;
// - the records' room grows by 1024 records at a time.
// One thread at a time uses a list.
#pragma once

#include "content/AssetInfo.h"
#include "content/FlatDynamicArray.h"

#include <cstddef>
#include <string_view>
#include <unordered_set>

class AssetList {
public:
    static constexpr std::size_t kGrowthStep = 1024;
    static constexpr std::size_t kFilterSize = 512;

    AssetList() : records(kGrowthStep) {}
    AssetList(const AssetList&) = delete;
    AssetList& operator=(const AssetList&) = delete;

    // The list of the exported functions, built on first use.
    static AssetList& Process();

    bool Has(const KUID& kuid) const { return seen.count(kuid) != 0; }
    // False, and nothing added, when a record of that KUID exists.
    bool Add(const AssetInfo& record);
    // Drops every record (releasing their configurations) and empties the
    // filter.
    void Reset();
    std::size_t Count() const { return records.Count(); }
    // The record at `index`, or null outside 0..Count() - 1.
    const AssetInfo* At(long long index) const;

    // The filter text is kept (at most 511 bytes) but does not change what
    // a search finds.
    void SetFilter(std::string_view text);
    const char* Filter() const { return filter; }

private:
    struct KUIDHash {
        std::size_t operator()(const KUID& k) const noexcept;
    };

    FlatDynamicArray<AssetInfo> records;
    std::unordered_set<KUID, KUIDHash> seen;
    char filter[kFilterSize] = {};
};
