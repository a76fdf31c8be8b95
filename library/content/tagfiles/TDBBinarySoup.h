// TDBBinarySoup, the view of one container of a loaded binary tag file: the
// records of its children, parsed afresh by every lookup, plus the children
// added to it through the file's overlay. Names are compared exactly, as
// stored; Find is FindExact.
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
#pragma once

#include "content/tags/MKBChunk.h"

#include <cstdint>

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

    Ref<TDBBinaryFile> file;
    const unsigned char* firstRecord;
    std::uint32_t size;
    unsigned depth;
};

} // namespace dapplex
