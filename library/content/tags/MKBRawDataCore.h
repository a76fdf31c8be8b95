// MKBRawDataCore, the counted block of data bytes behind every data tag. A
// block either owns its bytes (taken from Qor::Alloc, freed with the block)
// or points into memory that another counted object keeps; it then holds a
// reference to that object, so the bytes live at least as long as the block.
#pragma once

#include "content/tags/Ref.h"

#include <cstdint>
#include <string_view>

namespace dapplex {

class MKBRawDataCore : public Qor::ReferenceCount {
public:
    // A block over foreign memory kept alive by `owner`; always made.
    static Ref<MKBRawDataCore> CreateView(const void* data, std::uint32_t size, Ref<const Qor::ReferenceCount> owner);
    // A block that takes over `data`, allocated from Qor::Alloc; always made.
    static Ref<MKBRawDataCore> CreateOwned(void* data, std::uint32_t size);
    // A block owning a copy of the bytes; null when the size is 0 or the
    // pointer null.
    static Ref<MKBRawDataCore> CreateCopy(const void* data, std::uint32_t size);

    const unsigned char* Data() const { return data; }
    std::uint32_t Size() const { return size; }
    bool Owns() const { return owns; }
    // The object that keeps a view's bytes alive, or null.
    const Qor::ReferenceCount* Keeper() const { return keepAlive.Get(); }
    // The bytes up to the first NUL, never past the block's end: a text
    // stored without its NUL reads as its bytes.
    std::string_view Text() const;

private:
    MKBRawDataCore(unsigned char* data, std::uint32_t size, bool owns, Ref<const Qor::ReferenceCount> keepAlive);
    ~MKBRawDataCore() override;

    unsigned char* data;
    std::uint32_t size;
    bool owns;
    Ref<const Qor::ReferenceCount> keepAlive;
};

} // namespace dapplex
