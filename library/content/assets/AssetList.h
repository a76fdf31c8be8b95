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
//   is a block of its own, so growing never copies or moves a record;
// - the records' texts are kept in blocks of the list's own text store, a
//   record's texts in one block, and never move until Reset: a record
//   takes the bytes its texts hold, not the fixed fields' 704 (records of
//   one root share one copy of it);
// - the records' trees, as the search reads them, are carved side by side
//   from slabs the list keeps (TreeSlabs): Reset, once the trees are gone,
//   carves the next search's trees from the same slabs, save those that a
//   tree still shared out elsewhere holds.
// One thread at a time uses a list.
#pragma once

#include "content/assets/AssetInfo.h"
#include "content/tags/TagSlab.h"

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

    // The list of the exported functions, built on first use; destroyed
    // at the library's unload, and standing to the end at the process's
    // exit (Qor::UntilUnload).
    static AssetList& Process();

    // A record's texts, before they are cut to their fields.
    struct Texts {
        std::string_view root, folder, username, kind;
    };

    bool Has(const KUID& kuid) const { return seen[SeenSlotOf(kuid)].used; }
    // Starts bringing the slot where a test for `kuid` begins into the
    // cache, for a caller that has other work to do before its Has or
    // Append: the table is far larger than what one item's reading leaves
    // of the cache, so a test would otherwise wait on memory.
    void Prefetch(const KUID& kuid) const { __builtin_prefetch(&seen[SeenHome(kuid)]); }
    // A new record at the end, carrying `kuid` and `texts` (each cut to its
    // field) and an empty configuration, for the caller to fill in; null,
    // and nothing added, when a record of that KUID exists. What fails
    // (no memory) leaves the list as it was.
    AssetInfo* Append(const KUID& kuid, const Texts& texts = {});
    // Points `field`, a text of one of the list's records, at a copy of
    // `text` in the list's store, cut as a field of `size` bytes cuts it.
    void SetText(const char*& field, std::size_t size, std::string_view text);
    // Drops every record (releasing their configurations) and empties the
    // filter; the room stays for the next search.
    void Reset();
    // The slabs that the search lends to the reads of the records' trees.
    TagSlabs& TreeSlabs() { return treeSlabs; }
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

    // The slot where the probe for `kuid` starts.
    std::size_t SeenHome(const KUID& kuid) const;
    // The slot that holds `kuid`, or the free slot where it would go.
    std::size_t SeenSlotOf(const KUID& kuid) const;
    void GrowSeen();

    AssetInfo& Slot(std::size_t index) const { return rooms[index / kGrowthStep][index % kGrowthStep]; }

    // Makes sure that the text block in use has `bytes` free.
    void ReserveText(std::size_t bytes);
    // A copy of the first `length` bytes of `text` and a NUL, in the
    // reserved room.
    const char* StoreText(std::string_view text, std::size_t length);

    // Blocks of kGrowthStep records each, from Qor::Alloc; the first
    // `count` records are constructed.
    std::vector<AssetInfo*> rooms;
    std::size_t count = 0;
    std::vector<SeenSlot> seen = std::vector<SeenSlot>(kGrowthStep * 2); // a power of two
    std::size_t seenCount = 0;
    // The text store: blocks of kTextBlockSize bytes from Qor::Alloc, of
    // which those before `textBlock` are full and the one at `textBlock`
    // is used up to `textUsed`; the rest wait for the next texts.
    static constexpr std::size_t kTextBlockSize = 16384;
    std::vector<char*> textBlocks;
    std::size_t textBlock = 0;
    std::size_t textUsed = 0;
    // The root text stored last, which the next record of the same root
    // shares.
    std::string_view lastRoot;
    char filter[kFilterSize] = {};
    TagSlabs treeSlabs{TagSlabs::Keep{}};
};

} // namespace dapplex
