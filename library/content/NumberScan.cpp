// Locale-free "%d" and "%f" scans over the host's number reader.
#include "content/NumberScan.h"

#include "host/Numbers.h"

#include <cfloat>
#include <climits>
#include <cmath>

namespace dapplex {

bool scanInt(std::string_view text, std::size_t& used, int& value)
{
    used = 0;
    const long v = host::scanLong(text, &used);
    if (used == 0)
        return false;
    value = v < INT_MIN ? INT_MIN : v > INT_MAX ? INT_MAX : int(v);
    return true;
}

int scanIntOrZero(std::string_view text)
{
    std::size_t used = 0;
    int value = 0;
    scanInt(text, used, value);
    return value;
}

float scanFloatOrZero(std::string_view text)
{
    std::size_t used = 0;
    const double v = host::scanDouble(text, &used);
    if (used == 0 || std::isnan(v))
        return used == 0 ? 0.0f : float(v);
    if (std::fabs(v) > double(FLT_MAX))
        return v < 0 ? -INFINITY : INFINITY;
    return float(v);
}

} // namespace dapplex
