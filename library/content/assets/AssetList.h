// AssetList, the records that the asset search has collected, and the
// process-wide instance behind the exported asset functions.
//
// Invariants:
// - no two records carry an equal KUID (all three fields): `seen` holds
//   exactly the KUIDs of the records, so the duplicate test costs one hash
//   lookup however long the list is (items without a "kuid" tag all carry
//   the null KUID, so only the first of them is kept). It is a table of
//   its own slots, at most half of them used, probed in a row from the
//   KUID's hash: a test reads one or two neighbouring slots instead of
//   chasing nodes across the heap;
// - a record keeps its index, and its place in memory, until Reset;
// - the records' room grows by 1024 records whenever it is full: each room
//   is a block of its own, so growing never copies or moves a record.
// One thread at a time uses a list.
#pragma once

#include "content/assets/AssetInfo.h"

#include <cstddef>
#include <string_view>
#include <vector>

namespace dapplex {

class AssetList {
public:
    static constexpr std::size_t kGrowthStep = 1024;
    static constexpr std::size_t kFilterSize = 512;

    AssetList() = default;
    AssetList(const AssetList&) = delete;
    AssetList& operator=(const AssetList&) = delete;
    ~AssetList();

    // The list of the exported functions, built on first use.
    static AssetList& Process();

    bool Has(const KUID& kuid) const { return seen[SeenSlotOf(kuid)].used; }
    // A new record at the end, carrying `kuid` and otherwise new (empty
    // texts, empty configuration), for the caller to fill in; null, and
    // nothing added, when a record of that KUID exists.
    AssetInfo* Append(const KUID& kuid);
    // Drops every record (releasing their configurations) and empties the
    // filter; the room stays for the next search.
    void Reset();
    std::size_t Count() const { return count; }
    // The record at `index`, or null outside 0..Count() - 1.
    const AssetInfo* At(long long index) const;

    // The filter text is kept (at most 511 bytes) but does not change what
    // a search finds.
    void SetFilter(std::string_view text);
    const char* Filter() const { return filter; }

private:
    struct SeenSlot {
        KUID kuid;
        bool used = false;
    };

    // The slot that holds `kuid`, or the free slot where it would go.
    std::size_t SeenSlotOf(const KUID& kuid) const;
    void GrowSeen();

    AssetInfo& Slot(std::size_t index) const { return rooms[index / kGrowthStep][index % kGrowthStep]; }

    // Blocks of kGrowthStep records each, from Qor::Alloc; the first
    // `count` records are constructed.
    std::vector<AssetInfo*> rooms;
    std::size_t count = 0;
    std::vector<SeenSlot> seen = std::vector<SeenSlot>(kGrowthStep * 2); // a power of two
    std::size_t seenCount = 0;
    char filter[kFilterSize] = {};
};

} // namespace dapplex
