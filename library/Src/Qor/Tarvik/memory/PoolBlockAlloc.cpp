// Fixed-size slot pools. The chunk header is placed inside its raw block so
// that the first slot's caller bytes are aligned; slot sizes are multiples of
// the alignment, so every later slot is aligned too.
#include "Qor/Tarvik/memory/PoolBlockAlloc.h"

#include <cstdint>
#include <mutex>

namespace Qor {

namespace {

bool IsPowerOfTwo(unsigned v)
{
    return v != 0 && (v & (v - 1)) == 0;
}

// The owner word is the first pointer-sized bytes of a slot, in front of the caller's bytes; it
// names the slot's chunk while handed out and links the chunk's next freed slot while free.
PoolBlockAlloc::Chunk*& OwnerWord(unsigned char* slot)
{
    return *reinterpret_cast<PoolBlockAlloc::Chunk**>(slot);
}

} // namespace

PoolBlockAlloc::PoolBlockAlloc(unsigned size, unsigned slots, unsigned align)
{
    if (!IsPowerOfTwo(align))
        align = 8;
    if (align < alignof(void*))
        align = alignof(void*);
    alignment = align;
    slotsPerChunk = slots ? slots : 1;
    // A slot is the owner word plus the caller's bytes, rounded up to the alignment; with an
    // 8-byte owner word, size 20 and alignment 8, 20 + 8 + 7 = 35 rounds down to a 32-byte slot.
    std::size_t slot = (std::size_t(size) + kOwnerWord + align - 1) & ~std::size_t(align - 1);
    if (slot < align)
        slot = align;
    slotSize = unsigned(slot);
    chunkSize = kChunkHeader + std::size_t(slotSize) * slotsPerChunk;
}

PoolBlockAlloc::~PoolBlockAlloc()
{
    ReleaseMemory();
}

void PoolBlockAlloc::Unlink(Chunk*& list, Chunk* chunk)
{
    if (chunk->previous)
        chunk->previous->next = chunk->next;
    else
        list = chunk->next;
    if (chunk->next)
        chunk->next->previous = chunk->previous;
    chunk->next = chunk->previous = nullptr;
}

void PoolBlockAlloc::PushFront(Chunk*& list, Chunk* chunk)
{
    chunk->previous = nullptr;
    chunk->next = list;
    if (list)
        list->previous = chunk;
    list = chunk;
}

unsigned char* PoolBlockAlloc::SlotAt(Chunk* chunk, unsigned index) const
{
    return reinterpret_cast<unsigned char*>(chunk) + kChunkHeader + std::size_t(index) * slotSize;
}

void PoolBlockAlloc::FreeChunk(Chunk* chunk)
{
    Qor::Alloc::Delete(reinterpret_cast<unsigned char*>(chunk) + chunk->rawOffset);
}

void* PoolBlockAlloc::Alloc()
{
    std::lock_guard<std::recursive_mutex> guard(lock);
    unsigned char* slot = nullptr;
    // Freed slots are reused only once the newest chunk has handed out all its never-used slots;
    // the front partial chunk gives the head of its freed list.
    if (!newest && partialChunks) {
        Chunk* chunk = partialChunks;
        slot = static_cast<unsigned char*>(chunk->firstFreed);
        chunk->firstFreed = OwnerWord(slot);
        OwnerWord(slot) = chunk;
        --chunk->freedCount;
        --freedSlots;
        // A chunk whose last freed slot is taken again goes back to the list of chunks without
        // freed slots.
        if (chunk->freedCount == 0) {
            Unlink(partialChunks, chunk);
            PushFront(fullChunks, chunk);
        }
        return slot + kOwnerWord;
    }
    if (!newest) {
        // The chunk header goes where the first slot's caller bytes
        // (kChunkHeader + kOwnerWord behind it) land on the alignment.
        const std::size_t lead = kChunkHeader + kOwnerWord;
        // The extra alignment - 1 bytes let the header shift forward until the first slot's caller
        // bytes are aligned.
        auto* raw = static_cast<unsigned char*>(Qor::Alloc::New(chunkSize + alignment - 1));
        if (!raw)
            return nullptr;
        // For a 56-byte lead, alignment 16 and raw at 0x1004: 0x1004 + 56 + 15 rounds down to
        // 0x1040, the chunk starts at 0x1008, and rawOffset is -4.
        const std::uintptr_t firstBytes =
            (reinterpret_cast<std::uintptr_t>(raw) + lead + alignment - 1) & ~std::uintptr_t(alignment - 1);
        auto* chunk = reinterpret_cast<Chunk*>(firstBytes - lead);
        chunk->rawOffset = raw - reinterpret_cast<unsigned char*>(chunk);
        chunk->firstFreed = nullptr;
        chunk->freedCount = 0;
        PushFront(fullChunks, chunk);
        newest = chunk;
        neverUsedLeft = slotsPerChunk;
    }
    // Never-used slots are handed out in index order: the first call after a new chunk takes index
    // 0.
    slot = SlotAt(newest, slotsPerChunk - neverUsedLeft);
    OwnerWord(slot) = newest;
    if (--neverUsedLeft == 0)
        newest = nullptr;
    return slot + kOwnerWord;
}

void PoolBlockAlloc::Free(void* bytes)
{
    if (!bytes)
        return;
    std::lock_guard<std::recursive_mutex> guard(lock);
    unsigned char* slot = static_cast<unsigned char*>(bytes) - kOwnerWord;
    // The owner word gives the chunk in one step; it is then overwritten to push the slot onto
    // that chunk's freed list.
    Chunk* chunk = OwnerWord(slot);
    OwnerWord(slot) = static_cast<Chunk*>(chunk->firstFreed);
    chunk->firstFreed = slot;
    ++chunk->freedCount;
    ++freedSlots;
    if (chunk->freedCount == slotsPerChunk) {
        // With one slot per chunk a chunk reaches all-freed straight from the list without freed
        // slots; otherwise it is on the partial list.
        Unlink(chunk->freedCount == 1 ? fullChunks : partialChunks, chunk);
        freedSlots -= slotsPerChunk;
        if (chunk == newest) {
            newest = nullptr;
            neverUsedLeft = 0;
        }
        FreeChunk(chunk);
    } else if (chunk->freedCount == 1) {
        // The first freed slot moves the chunk from the list without freed slots to the partial
        // list.
        Unlink(fullChunks, chunk);
        PushFront(partialChunks, chunk);
    }
}

void PoolBlockAlloc::ReleaseMemory()
{
    std::lock_guard<std::recursive_mutex> guard(lock);
    // Every live chunk, the newest included, is on one of the two lists, so these loops free them
    // all.
    for (Chunk** list : {&fullChunks, &partialChunks}) {
        while (Chunk* chunk = *list) {
            *list = chunk->next;
            FreeChunk(chunk);
        }
    }
    freedSlots = 0;
    newest = nullptr;
    neverUsedLeft = 0;
}

} // namespace Qor
