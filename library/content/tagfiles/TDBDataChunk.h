// TDBDataChunk, the view of one value of a loaded binary tag file: a data
// block over the record's payload (or over a converted copy of it) and the
// record it came from. The value cannot be changed in place; it is replaced
// by removing the record and adding a new tag.
//
// Invariant: `record`, the payload address of the record in the file's
// body, is the chunk's identity to its container, whatever its data block
// points at, so every value read from a file can be removed from it.
#pragma once

#include "content/tags/MKBChunk.h"

namespace dapplex {

class TDBBinaryFile;

class TDBDataChunk : public MKBChunk {
public:
    TDBDataChunk(Ref<TDBBinaryFile> file, Ref<MKBRawDataCore> data, MKBDataType type, const unsigned char* record);

    const void* GetDataPointer() const override;
    std::uint32_t GetDataSize() const override;
    MKBDataType GetDataType() const override;

    const unsigned char* Record() const { return record; }
    const TDBBinaryFile* File() const { return file.Get(); }

protected:
    ~TDBDataChunk() override;
    // Its file and what the file holds.
    void ListHeld(HeldWalk& walk) const override;

private:
    Ref<TDBBinaryFile> file;
    Ref<MKBRawDataCore> data;
    MKBDataType type;
    const unsigned char* record;
};

} // namespace dapplex
