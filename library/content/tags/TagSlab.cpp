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
[[maybe_unused]] constexpr std::size_t kHeader = (sizeof(TagSlab) + 15) & ~std::size_t(15);

} // namespace

TagSlab::TagSlab(std::size_t capacity) noexcept
    : next(reinterpret_cast<unsigned char*>(this) + kHeader), end(reinterpret_cast<unsigned char*>(this) + capacity)
{
}

thread_local TagSlab::DeferDrops* TagSlab::deferred = nullptr;

void TagSlab::DropMany(std::uint32_t pieces) noexcept
{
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
    const std::uint32_t less = kReserve - taken;
    if (count.fetch_sub(less, std::memory_order_acq_rel) == less) {
        this->~TagSlab();
        Qor::Alloc::Delete(this);
    }
}

TagSlabs::TagSlabs(std::size_t expected) noexcept
{
    std::size_t capacity = kSmallestSlab;
    while (capacity < expected && capacity < kLargestSlab)
        capacity *= 2;
    nextCapacity = capacity;
}

TagSlabs::~TagSlabs()
{
    Retire();
}

void TagSlabs::Retire() noexcept
{
    if (current)
        current->Release(taken);
    current = nullptr;
    taken = 0;
}

void* TagSlabs::TakeFromNewSlab(std::size_t size, TagSlab*& slab)
{
    slab = nullptr;
    if (size > kLargestPiece || size > nextCapacity - kHeader)
        return nullptr;
    void* raw = Qor::Alloc::New(nextCapacity);
    if (!raw)
        return nullptr;
    Retire();
    current = new (raw) TagSlab(nextCapacity);
    if (nextCapacity < kLargestSlab)
        nextCapacity *= 2;
    void* piece = current->next;
    current->next += size;
    ++taken;
    slab = current;
    return piece;
}

} // namespace dapplex
