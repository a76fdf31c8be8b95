// TDBBinaryFile, a binary tag file in memory: its header, its body read in
// one piece, and the overlay that holds the edits of its tree. The tree is
// a set of views (TDBBinarySoup, TDBDataChunk) that parse the body when
// asked; the body's bytes are never changed. Removing a record and adding
// a child are overlay entries, filed under their container.
//
// Invariants:
// - the body is present only when the header was valid and every byte of
//   it was read; the memory held for it never grew past twice the bytes
//   the stream really had (or 4096), whatever the header claimed;
// - an overlay entry stays at its address while it is in use (entries are
//   reused when free and dropped only from the end of the list), so the
//   index points at entries directly;
// - an entry is filed in bucket (record ^ container) % 97; the added
//   children of one container share a bucket, in the order they were
//   added.
#pragma once

#include "content/tagfiles/MKBFile.h"

#include "Qor/Tarvik/memory/DynamicArray.h"
#include "Qor/Tarvik/memory/FastDynamicArray.h"

#include <cstdint>

namespace dapplex {

class TDBBinaryFile : public MKBFile {
public:
    struct OverlayEntry {
        // The payload of a removed record, or null.
        const unsigned char* record = nullptr;
        // The first-record address of the container the entry belongs to.
        const unsigned char* container = nullptr;
        // An added child, or null.
        Ref<MKBChunk> child;
        // The added child's name as given.
        Qor::PString name;

        bool IsFree() const { return !record && !container && !child; }
    };

    static constexpr unsigned kBuckets = 97;

    TDBBinaryFile() = default;
    TDBBinaryFile(const TDBBinaryFile&) = delete;
    TDBBinaryFile& operator=(const TDBBinaryFile&) = delete;

    // Reads the header and the body. A file is read once, before any view
    // of it is made: views point into the body.
    void Read(TStream& stream) override;
    Ref<MKBChunk> GetRoot() override;

    std::uint32_t Version() const { return version; }
    // True when the stream held a valid header, its body to the last byte
    // and nothing behind it, and the tree shows all of the body
    // (BinaryTagBodyIsWhole). Only then may an edit write the tree back.
    bool ReadWhole() const { return whole; }
    // True for a valid header of a body of length 0 and nothing behind it:
    // the file of an empty tree. Its root is the shared empty chunk all the
    // same.
    bool IsEmptyTree() const { return emptyTree; }
    const unsigned char* Body() const { return body; }
    std::uint32_t BodySize() const { return body ? std::uint32_t(bodyLength) : 0; }

    // The overlay, as the views use it.
    bool IsRemoved(const unsigned char* record, const unsigned char* container) const;
    void MarkRemoved(const unsigned char* record, const unsigned char* container);
    // Nothing when the container holds this very child already.
    void AddChild(const unsigned char* container, const Qor::PString& name, Ref<MKBChunk> child);
    // False when the container holds no such added child.
    bool RemoveChild(const unsigned char* container, const MKBChunk* child);
    unsigned ChildCount(const unsigned char* container) const;
    // The index-th added child of the container, or null.
    const OverlayEntry* ChildAt(const unsigned char* container, unsigned index) const;
    // Calls `each(entry)` for the container's added children in order.
    template <class Each>
    void ForEachChild(const unsigned char* container, Each&& each) const
    {
        if (indexed == 0)
            return;
        for (const OverlayEntry* e : BucketOf(nullptr, container))
            if (!e->record && e->container == container)
                each(*e);
    }
    // What a view of the file holds, for the walk over what a tree keeps
    // alive: the file, and once per walk every added child, of whatever
    // container.
    void ListHeld(MKBChunk::HeldWalk& walk) const
    {
        if (walk.Other(this))
            for (const OverlayEntry& e : entries)
                walk.Chunk(e.child.Get());
    }
    // The first added child whose name is the key's pooled node, or null.
    const OverlayEntry* FindChild(const unsigned char* container, const Qor::PString& name) const;
    // The number of changes made to the overlay so far: positions that a
    // view keeps for its lookups by index describe its container while this
    // stays as it was when they were made, whichever view of the file
    // changed it.
    std::uint64_t Edits() const { return edits; }

protected:
    ~TDBBinaryFile() override;

private:
    using Bucket = Qor::FastDynamicArray<OverlayEntry>;
    Bucket& BucketOf(const unsigned char* record, const unsigned char* container);
    const Bucket& BucketOf(const unsigned char* record, const unsigned char* container) const;
    void AddEntry(const unsigned char* record, const unsigned char* container, Ref<MKBChunk> child, const Qor::PString& name);
    void FreeBody();

    std::uint32_t version = 0;
    std::int32_t bodyLength = 0;
    bool whole = false;
    bool emptyTree = false;
    unsigned char* body = nullptr;
    Qor::DynamicArray<OverlayEntry, 16> entries;
    Bucket index[kBuckets];
    // Entries filed in the index; while it is 0 no lookup looks there.
    std::uint32_t indexed = 0;
    std::uint64_t edits = 0;
};

} // namespace dapplex
