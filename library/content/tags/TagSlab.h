// TagSlab, the memory that a reader carves the tags of one tree from: a few
// large blocks from Qor::Alloc in place of one small block per tag, so that
// building and dropping a tree of ten thousand tags costs tens of
// allocations, not tens of thousands.
//
// Invariants:
// - a slab lives while anything carved from it lives, or its maker holds
//   it: while the maker carves, the count stands at a reserve that no
//   number of pieces reaches, less the pieces given back; when the maker
//   lets go, the count drops by the reserve less the pieces taken, so it
//   then counts the pieces still out, and the last one given back frees
//   the slab (so carving a piece touches no atomic);
// - the count is atomic, since the tags of one tree may end their lives on
//   different threads once the tree is shared out; pieces given back while
//   a DeferDrops lives are counted there and still hold their slab until
//   it ends;
// - pieces are 16-byte aligned and never given back one by one to anyone
//   but their slab;
// - built with QOR_ALLOC_USE_MALLOC (sanitizer builds) no slab is made, so
//   every tag is a block of its own that the sanitizers see.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace dapplex {

class TagSlab {
public:
    TagSlab(const TagSlab&) = delete;
    TagSlab& operator=(const TagSlab&) = delete;

    // Gives one piece (or the maker's hold) back; while a DeferDrops lives
    // on this thread, the piece is only counted there.
    void Drop() noexcept
    {
        if (DeferDrops* into = deferred)
            into->Add(this);
        else
            DropMany(1);
    }

    // While one lives, the pieces given back on its thread are counted per
    // slab and handed back a batch per slab when it ends (a tree coming
    // down gives back thousands of pieces of a few slabs), so that a piece
    // costs no atomic step. Scopes nest: only the outermost collects.
    class DeferDrops {
    public:
        DeferDrops() noexcept;
        ~DeferDrops();
        DeferDrops(const DeferDrops&) = delete;
        DeferDrops& operator=(const DeferDrops&) = delete;

        // The scope that collects on this thread now (the outermost), or
        // null: a caller that gives back many pieces looks it up once.
        static DeferDrops* Collecting() noexcept { return deferred; }
        // Counts one piece given back to `slab`.
        void Add(TagSlab* slab) noexcept
        {
            Slot& slot = slots[(std::uintptr_t(slab) >> 10) & (kSlots - 1)];
            if (slot.slab == slab) {
                ++slot.count;
                return;
            }
            if (slot.slab)
                slot.slab->DropMany(slot.count);
            slot.slab = slab;
            slot.count = 1;
        }

    private:
        friend class TagSlab;
        static constexpr unsigned kSlots = 32;
        struct Slot {
            TagSlab* slab;
            std::uint32_t count;
        };
        bool outermost;
        Slot slots[kSlots];
    };

private:
    friend class TagSlabs;
    static constexpr std::uint32_t kReserve = 0x80000000u;
    TagSlab(std::size_t capacity) noexcept;
    // The maker lets go, having taken `taken` pieces.
    void Release(std::uint32_t taken) noexcept;
    // Whether every one of the `taken` pieces has come back, so that only
    // the maker still knows the slab.
    bool AllBack(std::uint32_t taken) const noexcept
    {
        return count.load(std::memory_order_acquire) == kReserve - taken;
    }
    // Makes a slab whose pieces have all come back new again.
    void Rewind() noexcept;
    void DropMany(std::uint32_t pieces) noexcept;

    static thread_local DeferDrops* deferred;

    std::atomic<std::uint32_t> count{kReserve};
    unsigned char* next;
    [[maybe_unused]] unsigned char* end; // read by the inline Take of the pooled build
};

// The slabs of one read: pieces come from the newest slab, and a new slab
// (each twice the size of the one before, up to a limit) is made when it is
// full. Pieces too large for a slab come from Qor::Alloc on their own.
//
// Kept slabs serve the many trees of one owner instead (the asset list's
// trees): every slab is of the largest size, the trees read one after
// another are carved from it side by side, and the owner holds all of them
// until it ends; Recycle, after the owner has let its trees go, makes each
// slab whose pieces have all come back new again for its next reads, so
// that they carve memory the process has touched already rather than
// fresh pages, and lets go of those that a tree still out holds.
class TagSlabs {
public:
    struct Keep {};

    // `expected`: about how many bytes the tree will take, to size the
    // first slab.
    explicit TagSlabs(std::size_t expected) noexcept;
    explicit TagSlabs(Keep) noexcept;
    ~TagSlabs();
    TagSlabs(const TagSlabs&) = delete;
    TagSlabs& operator=(const TagSlabs&) = delete;

    // Kept slabs: the slabs carved so far whose pieces have all come back
    // are carved again from their start, the others are let go (they end
    // with their last piece). Pieces given back while a DeferDrops still
    // collects them count as not back.
    void Recycle() noexcept;

    // While one lives on a thread, the text tag reads on that thread carve
    // their trees from the slabs it lends rather than from slabs of their
    // own. Scopes nest: the innermost lends.
    class Lend {
    public:
        explicit Lend(TagSlabs& slabs) noexcept : previous(lent) { lent = &slabs; }
        ~Lend() { lent = previous; }
        Lend(const Lend&) = delete;
        Lend& operator=(const Lend&) = delete;

    private:
        TagSlabs* previous;
    };
    // The slabs lent on this thread now, or null.
    static TagSlabs* Lent() noexcept { return lent; }

    // A piece of `size` bytes and the slab it came from, or null (and a
    // null slab) when it is to come from Qor::Alloc instead.
    void* Take(std::size_t size, TagSlab*& slab)
    {
#if defined(QOR_ALLOC_USE_MALLOC) && QOR_ALLOC_USE_MALLOC
        (void)size;
        slab = nullptr;
        return nullptr;
#else
        size = (size + 15) & ~std::size_t(15);
        if (current && std::size_t(current->end - current->next) >= size) {
            void* piece = current->next;
            current->next += size;
            ++taken;
            slab = current;
            return piece;
        }
        return TakeFromNewSlab(size, slab);
#endif
    }

private:
    struct Held {
        TagSlab* slab;
        std::uint32_t taken;
    };

    void* TakeFromNewSlab(std::size_t size, TagSlab*& slab);
    void* TakeFromKeptSlab(std::size_t size, TagSlab*& slab) noexcept;
    void* Carve(std::size_t size, TagSlab*& slab) noexcept;
    void Retire() noexcept;
    // Kept slabs: notes how many pieces the current slab gave.
    void NoteTaken() noexcept;

    static thread_local TagSlabs* lent;

    TagSlab* current = nullptr;
    std::uint32_t taken = 0;
    std::size_t nextCapacity;
    // Kept slabs: every slab made, of which the first `inUse` have been
    // carved since the last Recycle (the last of them is `current`).
    bool keeping = false;
    std::vector<Held> held;
    std::size_t inUse = 0;
};

} // namespace dapplex
