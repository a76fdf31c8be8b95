// The text of integer, float and KUID tag values.
#include "content/values/TagValueText.h"

#include "host/FloatText.h"

#include <charconv>
#include <cstring>

namespace dapplex {

namespace {

constexpr std::size_t kIntTextMax = 11; // "-2147483648"

template <class T, class Write>
char* writeValues(const unsigned char* data, std::uint32_t size, char* out, Write write)
{
    // Only whole 4-byte values are written, so trailing bytes beyond a multiple of 4 are ignored,
    // and null data writes nothing and returns `out` unchanged; memcpy reads each value without
    // assuming the bytes are aligned.
    const std::uint32_t n = data ? size / 4 : 0;
    for (std::uint32_t i = 0; i < n; ++i) {
        T v;
        std::memcpy(&v, data + 4 * i, 4);
        if (i)
            *out++ = ',';
        out = write(v, out);
    }
    return out;
}

} // namespace

// An upper bound for sizing the buffer: each value is counted with one comma, one more than is
// written, so 3 ints give 3 × 12 = 36. A KUID's bound ignores `size`.
std::size_t MaxTextLength(MKBDataType type, std::uint32_t size)
{
    const std::size_t values = size / 4;
    switch (type) {
    case kMKBInt:
        return values * (kIntTextMax + 1);
    case kMKBFloat:
        return values * (host::kFloatTextMax + 1);
    case kMKBKUID:
        return KUID::kTextMax;
    default:
        return 0;
    }
}

char* WriteIntValues(const unsigned char* data, std::uint32_t size, char* out)
{
    return writeValues<std::int32_t>(data, size, out, [](std::int32_t v, char* at) { return std::to_chars(at, at + kIntTextMax, v).ptr; });
}

char* WriteFloatValues(const unsigned char* data, std::uint32_t size, char* out)
{
    return writeValues<float>(data, size, out, [](float v, char* at) { return host::formatFloatG(v, at); });
}

char* WriteShortFloatValues(const unsigned char* data, std::uint32_t size, char* out)
{
    // Drops the zero before the dot, shifting the rest left over it: "0.25" becomes ".25" and
    // "-0.5" becomes "-.5". The length check leaves a lone "0" as it is.
    return writeValues<float>(data, size, out, [](float v, char* at) {
        char* end = host::formatFloatG(v, at);
        char* digits = at + (*at == '-');
        if (end - digits >= 2 && digits[0] == '0' && digits[1] == '.') {
            std::memmove(digits, digits + 1, std::size_t(end - digits - 1));
            --end;
        }
        return end;
    });
}

KUID KUIDOfTagData(const unsigned char* data, std::uint32_t size)
{
    KUID kuid;
    // Null data, or data of any size but 8 bytes, gives the null KUID.
    return KUID::FromTagData(data, size, kuid) ? kuid : kNullKUID;
}

std::array<unsigned char, KUID::kPackedBytes> TagDataOfKUID(const KUID& kuid)
{
    std::array<unsigned char, KUID::kPackedBytes> data;
    kuid.Pack(data.data());
    return data;
}

} // namespace dapplex
