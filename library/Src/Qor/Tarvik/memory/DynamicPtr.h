// A bare byte pointer with a read/write position: the base of
// Qor::DynamicBuffer. It tests no bound; whoever wraps memory in it owns the
// extent.
#pragma once

#include "Qor/Tarvik/base/QorApi.h"

#include <cstddef>
#include <cstring>

namespace Qor {

class QOR_API DynamicPtr {
public:
    DynamicPtr() = default;
    explicit DynamicPtr(void* data) : data(static_cast<unsigned char*>(data)) {}

    void Rewind() const { position = 0; }
    // Copies n bytes at the position and moves it on; false, doing nothing,
    // when the pointer or the source is null or n is 0.
    bool Write(const unsigned char* source, std::size_t n)
    {
        if (!data || !source || n == 0)
            return false;
        std::memcpy(data + position, source, n);
        position += n;
        return true;
    }
    bool Read(unsigned char* out, std::size_t n) const
    {
        if (!data || !out || n == 0)
            return false;
        std::memcpy(out, data + position, n);
        position += n;
        return true;
    }

protected:
    static unsigned char* IncPtr(unsigned char* p, std::size_t n) { return p + n; }

    unsigned char* data = nullptr;
    mutable std::size_t position = 0;
};

} // namespace Qor
