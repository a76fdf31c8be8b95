// The UTF-16 and plain 8-bit conversions of Qor::String.
#include "Qor/Tarvik/text/String.h"

#include "Qor/Tarvik/text/Utf16.h"

#include <cstring>

namespace Qor {

void String::SetANSI(const char* source, int n)
{
    if (!source) {
        Release();
        return;
    }
    // A negative n copies up to source's NUL; otherwise exactly n bytes are copied, NULs included,
    // since Assign copies by length.
    Assign(source, std::uint32_t(n < 0 ? std::strlen(source) : std::size_t(n)));
}

void String::SetUnicode(const unsigned short* source, int n)
{
    if (!source) {
        Release();
        return;
    }
    const std::size_t units = n < 0 ? detail::Utf16Length(source) : std::size_t(n);
    // The first pass has no output and only measures the UTF-8 bytes. A negative count marks
    // malformed UTF-16, which, like an overlong result, leaves the string without buffer.
    const long bytes = detail::Utf16ToUtf8(source, units, nullptr);
    if (bytes < 0 || bytes > long(kMaxLength)) {
        Release();
        return;
    }
    // A work area of our own for short texts, from the allocator otherwise.
    char local[4096];
    char* work = std::size_t(bytes) <= sizeof local ? local : static_cast<char*>(Alloc::NewOrThrow(std::size_t(bytes)));
    detail::Utf16ToUtf8(source, units, work);
    Assign(work, std::uint32_t(bytes));
    if (work != local)
        Alloc::Delete(work);
}

int String::GetUnicode(unsigned short* out, unsigned size) const
{
    if (!out || size == 0)
        return 0;
    const char* bytes = *this;
    // A string without buffer still writes a terminating 0 into out.
    if (!bytes) {
        out[0] = 0;
        return 0;
    }
    // This pass measures first, limited to size - 1 units, so out[units] below stays inside out
    // and invalid UTF-8 leaves out untouched.
    const long units = detail::Utf8ToUtf16(bytes, Length(), nullptr, size - 1);
    if (units < 0)
        return -1;
    detail::Utf8ToUtf16(bytes, Length(), out, size - 1);
    out[units] = 0;
    return int(units);
}

} // namespace Qor
