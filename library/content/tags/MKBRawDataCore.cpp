// Making and freeing data blocks.
#include "content/tags/MKBRawDataCore.h"

#include <cstring>

namespace dapplex {

MKBRawDataCore::MKBRawDataCore(unsigned char* data, std::uint32_t size, bool owns, Ref<const Qor::ReferenceCount> keepAlive)
    : data(data), size(size), owns(owns), keepAlive(std::move(keepAlive))
{
}

MKBRawDataCore::~MKBRawDataCore()
{
    // Only an owning block frees its bytes; a view leaves them to its owner, whose reference the
    // keepAlive member drops once this body has run.
    if (owns && data)
        Qor::Alloc::Delete(data);
}

Ref<MKBRawDataCore> MKBRawDataCore::CreateView(const void* data, std::uint32_t size, Ref<const Qor::ReferenceCount> owner)
{
    // Adopt takes the new block's first reference without adding one; the const is cast away only
    // so that views and owned blocks share one field.
    return Ref<MKBRawDataCore>::Adopt(new MKBRawDataCore(static_cast<unsigned char*>(const_cast<void*>(data)), size, false, std::move(owner)));
}

Ref<MKBRawDataCore> MKBRawDataCore::CreateOwned(void* data, std::uint32_t size)
{
    // The block owns the bytes from here on, even when it cannot be made.
    try {
        return Ref<MKBRawDataCore>::Adopt(new MKBRawDataCore(static_cast<unsigned char*>(data), size, true, nullptr));
    } catch (...) {
        // A block that cannot be made still frees the bytes before the exception goes on, so the
        // caller never has to free them.
        Qor::Alloc::Delete(data);
        throw;
    }
}

Ref<MKBRawDataCore> MKBRawDataCore::CreateCopy(const void* data, std::uint32_t size)
{
    if (!data || size == 0)
        return nullptr;
    void* copy = Qor::Alloc::NewOrThrow(size);
    std::memcpy(copy, data, size);
    return CreateOwned(copy, size);
}

std::string_view MKBRawDataCore::Text() const
{
    if (!data || size == 0)
        return {};
    const void* nul = std::memchr(data, 0, size);
    // For example, the 4 bytes "ab", NUL, "c" give "ab"; "abc" stored without a NUL gives "abc",
    // because memchr looks no further than size.
    return std::string_view(reinterpret_cast<const char*>(data), nul ? std::size_t(static_cast<const unsigned char*>(nul) - data) : size);
}

} // namespace dapplex
