// A per-instance allocator of fixed-size slots carved from chunks taken from
// Qor::Alloc. Used for many small objects of one size that come and go.
//
// Invariants:
// - a slot is a pointer-sized owner word followed by the caller's bytes,
//   which start at a multiple of the alignment; while handed out the owner
//   word names the slot's chunk, while free it links the chunk's next freed
//   slot;
// - the newest chunk hands out its never-used slots, in order, before any
//   freed slot is reused;
// - a chunk whose slots are all freed again goes back to Qor::Alloc at once;
// - chunks without freed slots sit on the first list, chunks with at least
//   one on the second.
#pragma once

#include "Qor/Tarvik/base/QorApi.h"
#include "Qor/Tarvik/memory/Alloc.h"

#include <cstddef>
#include <cstdint>
#include <mutex>

namespace Qor {

class QOR_API PoolBlockAlloc : public Allocated {
public:
    // A pool for objects of `size` bytes; `slotsPerChunk` is at least 1
    // (0 is taken as 1). An alignment that is not a power of two becomes 8;
    // one below the pointer size becomes the pointer size, so that the owner
    // words stay aligned.
    PoolBlockAlloc(unsigned size, unsigned slotsPerChunk, unsigned alignment);
    ~PoolBlockAlloc();
    PoolBlockAlloc(const PoolBlockAlloc&) = delete;
    PoolBlockAlloc& operator=(const PoolBlockAlloc&) = delete;

    // One slot's bytes, or null when memory runs out.
    void* Alloc();
    // Gives a slot back; null is ignored.
    void Free(void* slot);
    // Gives every chunk back at once; slots handed out earlier become invalid.
    void ReleaseMemory();

    unsigned Alignment() const { return alignment; }
    unsigned SlotSize() const { return slotSize; }
    unsigned SlotsPerChunk() const { return slotsPerChunk; }
    std::size_t ChunkSize() const { return chunkSize; }
    unsigned FreedSlots() const { return freedSlots; }

    // The header in front of every chunk's slots.
    struct Chunk {
        Chunk* next;
        Chunk* previous;
        std::ptrdiff_t rawOffset; // from the chunk to its raw block (0 or negative)
        void* firstFreed;         // first freed slot of the chunk
        std::uint32_t freedCount;
    };
    static constexpr std::size_t kChunkHeader = (sizeof(Chunk) + 15) & ~std::size_t(15);
    static constexpr std::size_t kOwnerWord = sizeof(void*);

protected:
    void Lock() { lock.lock(); }
    void Unlock() { lock.unlock(); }

private:
    static void Unlink(Chunk*& list, Chunk* chunk);
    static void PushFront(Chunk*& list, Chunk* chunk);
    unsigned char* SlotAt(Chunk* chunk, unsigned index) const;
    void FreeChunk(Chunk* chunk);

    Chunk* fullChunks = nullptr;   // no freed slot (the newest chunk included)
    Chunk* partialChunks = nullptr; // at least one freed slot
    unsigned alignment;
    unsigned slotSize;
    unsigned slotsPerChunk;
    std::size_t chunkSize;
    unsigned freedSlots = 0;
    Chunk* newest = nullptr;
    unsigned neverUsedLeft = 0;
    // Recursive: a holder of Lock may allocate and free.
    std::recursive_mutex lock;
};

} // namespace Qor
