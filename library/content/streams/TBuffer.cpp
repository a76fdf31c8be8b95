// The memory device of tag file streams.
#include "content/streams/TBuffer.h"

#include "Qor/Tarvik/text/DynamicBuffer.h"

namespace dapplex {

// The stream does not copy the buffer; when `owns` is false, whoever passed it in keeps it alive
// and frees it.
TBuffer::TBuffer(Qor::DynamicBuffer* buffer, bool owns) : buffer(buffer), owns(owns) {}

TBuffer::~TBuffer()
{
    // Only an owned buffer is emptied and deleted here.
    if (owns && buffer) {
        buffer->Clean();
        delete buffer;
    }
}

void TBuffer::Reset()
{
    buffer->Reset();
}

bool TBuffer::AtEnd()
{
    // The logical position is the buffer's position less the unconsumed read-ahead. It is compared
    // with GetSize, the data written, not the allocated length.
    return std::int64_t(buffer->GetCurrentPos()) - Pending() >= std::int64_t(buffer->GetSize());
}

std::uint32_t TBuffer::Tell()
{
    return std::uint32_t(buffer->GetCurrentPos() - Pending());
}

bool TBuffer::IsOpen()
{
    return true;
}

std::uint32_t TBuffer::Write(const void* data, std::uint32_t n)
{
    return std::uint32_t(buffer->Write(data, n, 1));
}

std::uint32_t TBuffer::Read(void* data, std::uint32_t n)
{
    return std::uint32_t(buffer->Read(data, n, 1));
}

std::uint64_t TBuffer::SizeHint()
{
    return buffer->GetSize();
}

void TBuffer::Seek(std::int64_t offset, int origin)
{
    const std::int64_t length = std::int64_t(buffer->GetLength());
    std::int64_t target;
    if (origin == 0)
        target = offset;
    else if (origin == 1)
        target = std::int64_t(buffer->GetCurrentPos()) - Pending() + offset;
    else
        target = std::int64_t(buffer->GetSize()) - offset;
    // Every origin's target is held to [0, GetLength()]. With origin 2 the offset counts back from
    // GetSize, so offset 3 on a size of 10 lands at 7.
    target = target < 0 ? 0 : target > length ? length : target;
    buffer->Seek(std::size_t(target));
}

} // namespace dapplex
