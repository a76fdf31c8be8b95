// TDBBinarySoup, the view of one container of a loaded binary tag file: the
// records of its children, parsed afresh by every lookup by name, plus the
// children added to it through the file's overlay. Names are compared
// exactly, as stored; Find is FindExact. Lookups by index (GetName,
// NamedAt, and Count once they are made) read positions made by the first
// of them in one walk, as a list in memory keeps them (ListPositions).
//
// Invariants:
// - the view's bytes lie inside the file's body and the view holds the
//   file, so they stay valid while the view lives;
// - a child is found among the live records first (those the overlay has
//   not removed), then among the added children, in the order added;
// - the records are walked only up to the first that does not fit; the
//   ones in front of it are the container's records, for every lookup and
//   for the count alike;
// - the view sits `depth` containers below the root; the container records
//   of a view at the deepest depth read as empty containers.
// - the positions describe the container while the file's overlay has not
//   changed since they were made (TDBBinaryFile::Edits), whichever view of
//   the file changed it; otherwise they are made afresh. Like the view's
//   counted references, they are made by a read: a view is used by one
//   thread at a time.
#pragma once

#include "content/tags/MKBChunk.h"

#include <cstdint>
#include <memory>

namespace dapplex {

class TDBBinaryFile;
struct BinaryTagRecord;

class TDBBinarySoup : public MKBChunk {
public:
    TDBBinarySoup(Ref<TDBBinaryFile> file, const unsigned char* firstRecord, std::uint32_t size, unsigned depth);

    Ref<MKBChunk> Find(const Qor::PString& name) const override;
    Ref<MKBChunk> FindExact(const Qor::PString& name) const override;
    unsigned Count() const override;
    Qor::PString GetName(unsigned index) const override;
    bool NamedAt(unsigned index, Qor::PString& name, Ref<MKBChunk>& first) const override;
    void Add(const Qor::PString& name, Ref<MKBChunk> child) override;
    void Remove(Ref<MKBChunk> child) override;
    Ref<MKBChunk> Create(MKBDataType type, const Ref<MKBRawDataCore>& data) override;
    MKBDataType GetDataType() const override;

    // The container's identity within its file.
    const unsigned char* FirstRecord() const { return firstRecord; }
    const TDBBinaryFile* File() const { return file.Get(); }

protected:
    ~TDBBinarySoup() override;
    // Its file and what the file holds.
    void ListHeld(HeldWalk& walk) const override;
    void VisitNamed(NamedVisitor visit, void* context) const override;

private:
    // Calls `visit` with each live record in order until it answers true;
    // returns the number of live records visited.
    template <class Visit>
    unsigned WalkLive(Visit visit) const;
    Ref<MKBChunk> ViewOf(const BinaryTagRecord& record) const;
    // Each child's name and place, live records first, then the added
    // children.
    struct Positions;
    // The positions as the container stands now, made when there are none
    // or they are out of date; null when memory for them runs out (the
    // records are walked instead).
    const Positions* CurrentPositions() const;
    // The first child bearing the name of the child at `index`.
    Ref<MKBChunk> FirstOfNameAt(const Positions& positions, std::size_t index) const;

    Ref<TDBBinaryFile> file;
    const unsigned char* firstRecord;
    std::uint32_t size;
    unsigned depth;
    mutable std::unique_ptr<Positions> positions;
};

} // namespace dapplex
