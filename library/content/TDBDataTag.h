// TDBDataTag, the data tag of every tree built or edited in memory: one
// typed value in a shared data block, and no children.
#pragma once

#include "content/MKBChunk.h"

class TDBDataTag : public MKBChunk {
public:
    TDBDataTag() = default;

    const void* GetDataPointer() const override;
    std::uint32_t GetDataSize() const override;
    MKBDataType GetDataType() const override;
    void SetData(MKBDataType type, const Ref<MKBRawDataCore>& data) override;

protected:
    ~TDBDataTag() override;

private:
    Ref<MKBRawDataCore> data;
    MKBDataType type = kMKBEmpty;
};
