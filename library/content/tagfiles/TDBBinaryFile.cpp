// Reading the header and body of a binary tag file, and the overlay of its
// edits.
#include "content/tagfiles/TDBBinaryFile.h"

#include "content/streams/TStream.h"
#include "content/tagfiles/BinaryTagFile.h"
#include "content/tagfiles/TDBBinarySoup.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace dapplex {

namespace {

// The memory of a body is only taken as the bytes arrive: a header may
// claim up to 2 GiB in a file of a few bytes.
constexpr std::uint32_t kFirstBodyPiece = 4096;

// The `length` bytes at the stream's position in a Qor::Alloc buffer, or
// null when the stream holds fewer or memory runs out.
unsigned char* readBody(TStream& stream, std::uint32_t length)
{
    // The first piece is at most 4096 bytes. A claimed length of 10000 grows 4096, 8192, then
    // 10000, and each doubling happens only after the stream has filled the previous capacity.
    std::uint32_t capacity = std::min(length, kFirstBodyPiece);
    auto* buffer = static_cast<unsigned char*>(Qor::Alloc::New(capacity));
    std::uint32_t got = 0;
    while (buffer && got < length) {
        if (got == capacity) {
            // length is below 2^31, so the doubling cannot overflow.
            capacity = std::min(length, capacity * 2);
            auto* larger = static_cast<unsigned char*>(Qor::Alloc::New(capacity));
            if (larger)
                std::memcpy(larger, buffer, got);
            // The old buffer is freed whether or not the larger one was allocated. A failed
            // allocation leaves buffer null, which ends the loop and returns null.
            Qor::Alloc::Delete(buffer);
            buffer = larger;
            if (!buffer)
                break;
        }
        const std::uint32_t want = capacity - got;
        const std::uint32_t before = stream.Tell();
        stream.ReadBytes(buffer + got, want);
        // A short read shows as the position moving less than asked. The partial body is dropped
        // rather than handed out.
        if (stream.Tell() - before != want) {
            Qor::Alloc::Delete(buffer);
            return nullptr;
        }
        got += want;
    }
    return buffer;
}

} // namespace

TDBBinaryFile::~TDBBinaryFile()
{
    for (Bucket& bucket : index)
        bucket.FreeAll();
    entries.Clear();
    FreeBody();
}

void TDBBinaryFile::FreeBody()
{
    Qor::Alloc::Delete(body);
    body = nullptr;
}

void TDBBinaryFile::Read(TStream& stream)
{
    // A body from an earlier Read is released before the header is read again.
    FreeBody();
    std::uint32_t magic = 0, reserved = 0, length = 0;
    version = 0;
    stream.ReadUInt32(magic);
    stream.ReadUInt32(version);
    stream.ReadUInt32(reserved);
    stream.ReadUInt32(length);
    // A length of 2^31 or more becomes negative here. No body is read for it, and the header
    // counts as invalid.
    bodyLength = std::int32_t(length);
    if (bodyLength > 0 && magic == kBinaryTagMagic)
        body = readBody(stream, length);
    const bool validHeader = magic == kBinaryTagMagic && version <= 1 && bodyLength >= 0;
    // An empty tree needs the stream to end right after the header.
    emptyTree = validHeader && bodyLength == 0 && stream.AtEnd();
    // whole also needs nothing behind the body, and BinaryTagBodyIsWhole must accept the bytes
    // read.
    whole = emptyTree || (validHeader && body && stream.AtEnd() && BinaryTagBodyIsWhole(body, std::uint32_t(bodyLength)));
}

Ref<MKBChunk> TDBBinaryFile::GetRoot()
{
    // A body read under a version above 1 is kept but not shown.
    if (!body || version > 1)
        return MKBChunk::GetEmptyChunk();
    // The root view starts at depth 0, spans the whole body, and holds a reference to this file.
    return MakeRef<TDBBinarySoup>(Ref<TDBBinaryFile>(this), body, std::uint32_t(bodyLength), 0u);
}

TDBBinaryFile::Bucket& TDBBinaryFile::BucketOf(const unsigned char* record, const unsigned char* container)
{
    // Added children are filed with a null record, so every added child of one container lands in
    // bucket container % 97.
    return index[(reinterpret_cast<std::uintptr_t>(record) ^ reinterpret_cast<std::uintptr_t>(container)) % kBuckets];
}

const TDBBinaryFile::Bucket& TDBBinaryFile::BucketOf(const unsigned char* record, const unsigned char* container) const
{
    return const_cast<TDBBinaryFile*>(this)->BucketOf(record, container);
}

void TDBBinaryFile::AddEntry(const unsigned char* record, const unsigned char* container, Ref<MKBChunk> child, const Qor::PString& name)
{
    OverlayEntry* entry = nullptr;
    // A free entry is reused first, so entries in use never move.
    for (OverlayEntry& e : entries)
        if (e.IsFree()) {
            entry = &e;
            break;
        }
    if (!entry) {
        entries.Add(OverlayEntry{});
        // The new entry is the last slot of the last block, reached through the head's previous
        // link.
        auto* last = entries.Head()->previous;
        entry = last->Slot(last->count - 1);
    }
    BucketOf(record, container).Add(entry);
    entry->record = record;
    entry->container = container;
    entry->child = std::move(child);
    entry->name = name;
    // indexed counts filed entries for the fast paths. edits tells views that their positions are
    // stale.
    ++indexed;
    ++edits;
}

bool TDBBinaryFile::IsRemoved(const unsigned char* record, const unsigned char* container) const
{
    if (indexed == 0)
        return false;
    for (const OverlayEntry* e : BucketOf(record, container))
        if (e->record == record && e->container == container)
            return true;
    return false;
}

void TDBBinaryFile::MarkRemoved(const unsigned char* record, const unsigned char* container)
{
    // A record is filed once only, so indexed counts each removal once.
    if (!IsRemoved(record, container))
        AddEntry(record, container, nullptr, Qor::PString());
}

void TDBBinaryFile::AddChild(const unsigned char* container, const Qor::PString& name, Ref<MKBChunk> child)
{
    if (!child)
        return;
    // The same child object is not added twice to one container, whatever its name.
    for (const OverlayEntry* e : BucketOf(nullptr, container))
        if (!e->record && e->container == container && e->child.Get() == child.Get())
            return;
    AddEntry(nullptr, container, std::move(child), name);
}

bool TDBBinaryFile::RemoveChild(const unsigned char* container, const MKBChunk* child)
{
    if (indexed == 0 || !child)
        return false;
    Bucket& bucket = BucketOf(nullptr, container);
    for (Qor::PointerBlockList::Iterator it = bucket.Begin(); !it.AtEnd(); it.Next()) {
        OverlayEntry* e = Bucket::At(it);
        if (e->record || e->container != container || e->child.Get() != child)
            continue;
        Qor::PointerBlockList::Iterator following;
        bucket.Remove(following, it);
        --indexed;
        ++edits;
        // The child goes last: its release may free objects that are
        // anything but this file's business.
        Ref<MKBChunk> released = std::move(e->child);
        // With record null and child moved out, the cleared entry now reads as free.
        e->container = nullptr;
        e->name = Qor::PString();
        // Only free entries at the end of the list are dropped, so entries in use keep their
        // addresses. For entries [A, free, B], removing B drops B and the free slot, leaving [A].
        while (!entries.IsEmpty()) {
            auto* last = entries.Head()->previous;
            OverlayEntry* tail = last->Slot(last->count - 1);
            if (!tail->IsFree())
                break;
            entries.Remove(Qor::DynamicArray<OverlayEntry, 16>::Iterator(tail, entries.Head(), last));
        }
        return true;
    }
    return false;
}

unsigned TDBBinaryFile::ChildCount(const unsigned char* container) const
{
    unsigned n = 0;
    if (indexed == 0)
        return n;
    for (const OverlayEntry* e : BucketOf(nullptr, container))
        n += !e->record && e->container == container;
    return n;
}

const TDBBinaryFile::OverlayEntry* TDBBinaryFile::ChildAt(const unsigned char* container, unsigned index) const
{
    if (indexed == 0)
        return nullptr;
    for (const OverlayEntry* e : BucketOf(nullptr, container))
        if (!e->record && e->container == container && index-- == 0)
            return e;
    return nullptr;
}

const TDBBinaryFile::OverlayEntry* TDBBinaryFile::FindChild(const unsigned char* container, const Qor::PString& name) const
{
    if (indexed == 0)
        return nullptr;
    for (const OverlayEntry* e : BucketOf(nullptr, container))
        if (!e->record && e->container == container && e->name == name)
            return e;
    return nullptr;
}

} // namespace dapplex
