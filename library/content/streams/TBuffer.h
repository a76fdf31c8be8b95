// TBuffer, a TStream over a Qor::DynamicBuffer in memory. Seeks are held to
// the buffer's allocated length; an owned buffer is emptied and freed with
// the stream.
#pragma once

#include "content/streams/TStream.h"

namespace Qor {
class DynamicBuffer;
}

namespace dapplex {

class TBuffer : public TStream {
public:
    TBuffer(Qor::DynamicBuffer* buffer, bool owns);
    ~TBuffer() override;

    void Reset() override;
    bool AtEnd() override;
    std::uint32_t Tell() override;
    bool IsOpen() override;
    std::uint32_t Write(const void* data, std::uint32_t n) override;
    std::uint32_t Read(void* data, std::uint32_t n) override;
    void Seek(std::int64_t offset, int origin) override;
    std::uint64_t SizeHint() override;

private:
    Qor::DynamicBuffer* buffer;
    bool owns;
};

} // namespace dapplex
