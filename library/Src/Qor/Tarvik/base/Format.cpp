// Locale-free formatting for the kernel: the host layer formats in the "C"
// locale and writes exponents with the three digits stored files carry.
#include "Qor/Tarvik/base/Format.h"

#include "host/Numbers.h"

#include <climits>
#include <cstring>
#include <string>

namespace Qor {

int VFormatInto(char* out, std::size_t size, const char* format, va_list args)
{
    if (!format) {
        if (out && size)
            out[0] = '\0';
        return -1;
    }
    const std::string text = host::formatCv(format, args);
    if (out && size) {
        const std::size_t n = text.size() < size - 1 ? text.size() : size - 1;
        std::memcpy(out, text.data(), n);
        out[n] = '\0';
    }
    return text.size() > std::size_t(INT_MAX) ? -1 : int(text.size());
}

int FormatInto(char* out, std::size_t size, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const int n = VFormatInto(out, size, format, args);
    va_end(args);
    return n;
}

} // namespace Qor
