// The "%g" text of a float without printf.
//
// A finite float is m * 2^e with m below 2^24. Its six significant digits
// are m * 2^e * 10^(5 - k) rounded to an integer, k being the decimal
// exponent. 10^(5 - k) comes from a table of 64-bit mantissas with binary
// exponents (built at compile time from exact integers), so the product is
// exact to about m units in a 128-bit fixed-point number whose fraction
// has at least 38 bits: far finer than the distance from a rounding tie of
// every value that is not within a hair of one. Values that are (true ties,
// which round to even, and the few near them), infinities and NaNs take the
// general formatter; its text and this one's are the same bytes.
#include "host/FloatText.h"

#include "host/Numbers.h"

#include <bit>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <string>

namespace host {

namespace {

__extension__ typedef unsigned __int128 Wide;

// 10^p ~ mantissa * 2^exponent, mantissa in [2^63, 2^64).
struct Power {
    std::uint64_t mantissa;
    int exponent;
};

// A float's decimal exponent lies in -45..38; the scale 10^(5 - k) is
// asked for k from -45 to 39.
constexpr int kMinPower = 5 - 39;
constexpr int kMaxPower = 5 + 45;

// An unsigned integer of five 64-bit words, enough for 2^300 and 10^50.
struct Big {
    std::uint64_t word[5] = {};

    constexpr void MultiplyBy10()
    {
        Wide carry = 0;
        for (auto& w : word) {
            const Wide v = Wide(w) * 10 + carry;
            w = std::uint64_t(v);
            carry = v >> 64;
        }
    }
    constexpr void DivideBy10()
    {
        Wide rest = 0;
        for (int i = 4; i >= 0; --i) {
            const Wide v = (rest << 64) | word[i];
            word[i] = std::uint64_t(v / 10);
            rest = v % 10;
        }
    }
    constexpr int BitLength() const
    {
        for (int i = 4; i >= 0; --i)
            if (word[i])
                return 64 * i + 64 - std::countl_zero(word[i]);
        return 0;
    }
    constexpr bool Bit(int n) const { return n >= 0 && ((word[n / 64] >> (n % 64)) & 1); }
    // The 64 bits from bit `low` upwards.
    constexpr std::uint64_t Bits64(int low) const
    {
        std::uint64_t out = 0;
        for (int i = 0; i < 64; ++i)
            if (Bit(low + i))
                out |= std::uint64_t(1) << i;
        return out;
    }
};

// `value` * 2^scale, rounded to a 64-bit mantissa.
constexpr Power Normalise(const Big& value, int scale)
{
    const int low = value.BitLength() - 64;
    std::uint64_t mantissa = value.Bits64(low);
    int exponent = low + scale;
    if (value.Bit(low - 1)) {
        if (++mantissa == 0) {
            mantissa = std::uint64_t(1) << 63;
            ++exponent;
        }
    }
    return Power{mantissa, exponent};
}

constexpr Power PowerOfTen(int p)
{
    Big value;
    if (p >= 0) {
        value.word[0] = 1;
        for (int i = 0; i < p; ++i)
            value.MultiplyBy10();
        return Normalise(value, 0);
    }
    // floor(2^300 / 10^-p): 2^300 / 10^34 still has over 180 bits.
    value.word[4] = std::uint64_t(1) << 44;
    for (int i = 0; i < -p; ++i)
        value.DivideBy10();
    return Normalise(value, -300);
}

struct PowerTable {
    Power power[kMaxPower - kMinPower + 1];
    constexpr PowerTable()
    {
        for (int p = kMinPower; p <= kMaxPower; ++p)
            power[p - kMinPower] = PowerOfTen(p);
    }
};

constexpr PowerTable kPowers;

static_assert(kPowers.power[0 - kMinPower].mantissa == std::uint64_t(1) << 63 && kPowers.power[0 - kMinPower].exponent == -63);
static_assert(kPowers.power[1 - kMinPower].mantissa == std::uint64_t(10) << 60);

// "00" to "99".
struct DigitPairs {
    char pair[100][2];
    constexpr DigitPairs() : pair()
    {
        for (int i = 0; i < 100; ++i) {
            pair[i][0] = char('0' + i / 10);
            pair[i][1] = char('0' + i % 10);
        }
    }
};

constexpr DigitPairs kDigitPairs;

// The product is off by at most a few units times m (below 2^24) from the
// exact one; a fraction this close to one half is left to the general path.
constexpr Wide kNearHalf = Wide(1) << 27;

// What the general formatter prints, with the runtime's exponent.
char* formatGeneral(float value, char* out)
{
    char printed[32];
    const char* end = std::to_chars(printed, printed + sizeof printed, double(value), std::chars_format::general, 6).ptr;
    const std::string_view text(printed, std::size_t(end - printed));
    if (text.find('e') == std::string_view::npos) {
        std::memcpy(out, text.data(), text.size());
        return out + text.size();
    }
    const std::string widened = widenExponents(text);
    std::memcpy(out, widened.data(), widened.size());
    return out + widened.size();
}

} // namespace

char* formatFloatG(float value, char* out)
{
    const std::uint32_t bits = std::bit_cast<std::uint32_t>(value);
    const std::uint32_t biased = (bits >> 23) & 0xFF;
    const std::uint32_t fraction = bits & 0x7FFFFF;
    if (biased == 0xFF)
        return formatGeneral(value, out);
    if (biased == 0 && fraction == 0) {
        char* p = out;
        if (bits >> 31)
            *p++ = '-';
        *p++ = '0';
        return p;
    }
    const std::uint32_t m = biased ? fraction | 0x800000 : fraction;
    const int e = biased ? int(biased) - 150 : -149;

    // floor(log2 |value|), and from it floor(log10 |value|) or one less.
    const int binary = 31 - std::countl_zero(m) + e;
    int k = (binary * 78913) >> 18;
    std::uint32_t digits;
    for (;;) {
        const Power& ten = kPowers.power[5 - k - kMinPower];
        const Wide product = Wide(m) * ten.mantissa;
        const int shift = -(e + ten.exponent);
        const Wide whole = product >> shift;
        const Wide rest = product & ((Wide(1) << shift) - 1);
        const Wide half = Wide(1) << (shift - 1);
        if ((rest > half ? rest - half : half - rest) <= kNearHalf)
            return formatGeneral(value, out);
        digits = std::uint32_t(whole) + (rest > half ? 1 : 0);
        if (digits < 1000000)
            break;
        ++k;
        if (digits == 1000000) {
            // Rounded up to the next power of ten.
            digits = 100000;
            break;
        }
    }
    if (digits < 100000)
        return formatGeneral(value, out);

    char d[6];
    const std::uint32_t low4 = digits % 10000;
    std::memcpy(d, kDigitPairs.pair[digits / 10000], 2);
    std::memcpy(d + 2, kDigitPairs.pair[low4 / 100], 2);
    std::memcpy(d + 4, kDigitPairs.pair[low4 % 100], 2);
    int kept = 6;
    while (d[kept - 1] == '0')
        --kept;

    char* p = out;
    if (bits >> 31)
        *p++ = '-';
    if (k < -4 || k >= 6) {
        *p++ = d[0];
        if (kept > 1) {
            *p++ = '.';
            std::memcpy(p, d + 1, std::size_t(kept - 1));
            p += kept - 1;
        }
        const int magnitude = k < 0 ? -k : k;
        *p++ = 'e';
        *p++ = k < 0 ? '-' : '+';
        *p++ = '0';
        *p++ = char('0' + magnitude / 10);
        *p++ = char('0' + magnitude % 10);
        return p;
    }
    if (k >= 0) {
        std::memcpy(p, d, std::size_t(k + 1));
        p += k + 1;
        if (kept > k + 1) {
            *p++ = '.';
            std::memcpy(p, d + k + 1, std::size_t(kept - k - 1));
            p += kept - k - 1;
        }
        return p;
    }
    *p++ = '0';
    *p++ = '.';
    for (int i = -1; i > k; --i)
        *p++ = '0';
    std::memcpy(p, d, std::size_t(kept));
    return p + kept;
}

} // namespace host
