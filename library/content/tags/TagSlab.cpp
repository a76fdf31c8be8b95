// Carving tags from slabs.
#include "content/tags/TagSlab.h"

#include "Qor/Tarvik/memory/Alloc.h"

#include <new>

namespace dapplex {

namespace {

[[maybe_unused]] constexpr std::size_t kSmallestSlab = 1024;
[[maybe_unused]] constexpr std::size_t kLargestSlab = 64 * 1024;
// A piece larger than this comes from Qor::Alloc on its own, so that one long
// text neither starts a slab of its own nor wastes the rest of one.
[[maybe_unused]] constexpr std::size_t kLargestPiece = 512;
// The slab's header is rounded up to a multiple of 16, so a header of 40 bytes would take 48, and
// carving starts right after it.
[[maybe_unused]] constexpr std::size_t kHeader = (sizeof(TagSlab) + 15) & ~std::size_t(15);

} // namespace

TagSlab::TagSlab(std::size_t capacity) noexcept
    : next(reinterpret_cast<unsigned char*>(this) + kHeader), end(reinterpret_cast<unsigned char*>(this) + capacity)
{
}

thread_local TagSlab::DeferDrops* TagSlab::deferred = nullptr;
thread_local TagSlabs* TagSlabs::lent = nullptr;

void TagSlab::Rewind() noexcept
{
    next = reinterpret_cast<unsigned char*>(this) + kHeader;
    // A rewound slab is carved again from just past its header, with its count back at the full
    // reserve.
    count.store(kReserve, std::memory_order_relaxed);
}

void TagSlab::DropMany(std::uint32_t pieces) noexcept
{
    // fetch_sub gives the count before the subtraction, so equality means these were the last
    // pieces out; the slab then destroys and frees itself.
    if (count.fetch_sub(pieces, std::memory_order_acq_rel) == pieces) {
        this->~TagSlab();
        Qor::Alloc::Delete(this);
    }
}

TagSlab::DeferDrops::DeferDrops() noexcept : outermost(deferred == nullptr), slots{}
{
    if (outermost)
        deferred = this;
}

TagSlab::DeferDrops::~DeferDrops()
{
    if (!outermost)
        return;
    deferred = nullptr;
    for (Slot& slot : slots)
        if (slot.slab)
            slot.slab->DropMany(slot.count);
}

void TagSlab::Release(std::uint32_t taken) noexcept
{
    // The count starts at kReserve and each piece's Drop takes one off it. Once all `taken` pieces
    // are back, the count is kReserve - taken, so this subtraction reaches zero and frees the
    // slab; otherwise the last Drop frees it.
    const std::uint32_t less = kReserve - taken;
    if (count.fetch_sub(less, std::memory_order_acq_rel) == less) {
        this->~TagSlab();
        Qor::Alloc::Delete(this);
    }
}

TagSlabs::TagSlabs(std::size_t expected) noexcept
{
    // The capacity doubles up to the first size that is at least `expected`, capped at the
    // largest: expected 3000 gives 4096.
    std::size_t capacity = kSmallestSlab;
    while (capacity < expected && capacity < kLargestSlab)
        capacity *= 2;
    nextCapacity = capacity;
}

TagSlabs::TagSlabs(Keep) noexcept : nextCapacity(kLargestSlab), keeping(true)
{
}

TagSlabs::~TagSlabs()
{
    if (!keeping) {
        // Without keeping, only the current slab is still owned: TakeFromNewSlab retired each
        // earlier one when it replaced it.
        Retire();
        return;
    }
    NoteTaken();
    for (const Held& kept : held)
        kept.slab->Release(kept.taken);
}

void TagSlabs::Retire() noexcept
{
    if (current)
        current->Release(taken);
    current = nullptr;
    taken = 0;
}

void TagSlabs::NoteTaken() noexcept
{
    // In keeping mode the current slab is always held[inUse - 1], and its count lives in `taken`
    // until noted here.
    if (current)
        held[inUse - 1].taken = taken;
}

void TagSlabs::Recycle() noexcept
{
    if (!keeping)
        return;
    NoteTaken();
    std::size_t kept = 0;
    for (std::size_t i = 0; i < held.size(); ++i) {
        TagSlab* const slab = held[i].slab;
        // A used slab whose pieces are all back is rewound and kept. One with pieces still out is
        // given up and frees itself when its last piece returns. Unused slabs are kept as they
        // are.
        if (i < inUse) {
            if (!slab->AllBack(held[i].taken)) {
                slab->Release(held[i].taken);
                continue;
            }
            slab->Rewind();
        }
        held[kept++] = {slab, 0};
    }
    held.resize(kept);
    inUse = 0;
    current = nullptr;
    taken = 0;
}

void* TagSlabs::Carve(std::size_t size, TagSlab*& slab) noexcept
{
    void* piece = current->next;
    current->next += size;
    ++taken;
    slab = current;
    return piece;
}

void* TagSlabs::TakeFromNewSlab(std::size_t size, TagSlab*& slab)
{
    slab = nullptr;
    if (keeping)
        return TakeFromKeptSlab(size, slab);
    // A null result sends the caller to Qor::Alloc, as EntryBlocks::NewIn does.
    if (size > kLargestPiece || size > nextCapacity - kHeader)
        return nullptr;
    void* raw = Qor::Alloc::New(nextCapacity);
    if (!raw)
        return nullptr;
    // The old slab is retired only once the new one exists, so a failed allocation leaves it in
    // use.
    Retire();
    current = new (raw) TagSlab(nextCapacity);
    if (nextCapacity < kLargestSlab)
        nextCapacity *= 2;
    return Carve(size, slab);
}

void* TagSlabs::TakeFromKeptSlab(std::size_t size, TagSlab*& slab) noexcept
{
    if (size > kLargestPiece)
        return nullptr;
    if (inUse == held.size()) {
        // Room for the slab's place first, so that a slab made is always
        // held.
        try {
            // The slot is reserved before the slab is made, so push_back cannot throw and lose a
            // slab already allocated.
            if (held.size() == held.capacity())
                held.reserve(2 * held.size() + 8);
        } catch (const std::bad_alloc&) {
            return nullptr;
        }
        void* raw = Qor::Alloc::New(kLargestSlab);
        if (!raw)
            return nullptr;
        held.push_back({new (raw) TagSlab(kLargestSlab), 0});
    }
    NoteTaken();
    current = held[inUse++].slab;
    taken = 0;
    return Carve(size, slab);
}

} // namespace dapplex
