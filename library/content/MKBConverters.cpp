// The six standard converters, all to or from text. Numbers are read and
// written without the C library's locale; "%g" keeps three exponent digits.
#include "content/MKBConverter.h"

#include "content/KUID.h"
#include "content/NumberScan.h"

#include "host/Numbers.h"

#include <charconv>
#include <cstring>
#include <string>

namespace {

// A null block reads as empty text.
std::string_view textOf(const Ref<MKBRawDataCore>& block)
{
    return block ? block->Text() : std::string_view();
}

Ref<MKBRawDataCore> textBlock(const std::string& text)
{
    // The size counts the NUL that c_str supplies, so "12" makes a 3-byte block.
    return MKBRawDataCore::CreateCopy(text.c_str(), std::uint32_t(text.size() + 1));
}

template <class T>
Ref<MKBRawDataCore> valueBlock(T value)
{
    // Only 4-byte values, the int32_t and float converters, are stored, as their raw bytes in
    // machine order.
    static_assert(sizeof(T) == 4);
    void* bytes = Qor::Alloc::NewOrThrow(4);
    std::memcpy(bytes, &value, 4);
    return MKBRawDataCore::CreateOwned(bytes, 4);
}

// Every whole 4-byte value of the block, formatted and joined by ",".
template <class T, class Format>
Ref<MKBRawDataCore> joinValues(const Ref<MKBRawDataCore>& input, Format format)
{
    // Bytes past the last whole value are ignored, so a 10-byte block gives 2 values. A null,
    // dataless or shorter-than-4-byte input makes a null output rather than empty text.
    const std::uint32_t n = input && input->Data() ? input->Size() / 4 : 0;
    if (n == 0)
        return nullptr;
    std::string text;
    for (std::uint32_t i = 0; i < n; ++i) {
        T v;
        // memcpy reads the value whatever the alignment of the block's bytes.
        std::memcpy(&v, input->Data() + 4 * i, 4);
        if (i)
            text += ',';
        text += format(v);
    }
    return textBlock(text);
}

} // namespace

class MKBConverter_TextInt : public MKBConverter {
public:
    MKBConverter_TextInt() : MKBConverter(kMKBText, kMKBInt) {}
    void Apply(const Ref<MKBRawDataCore>& input, Ref<MKBRawDataCore>& output) const override
    {
        const std::string_view text = textOf(input);
        // Text that IsNumber refuses gives a null output. Accepted text is read by the locale-free
        // "%d" scan, which holds a value beyond 32 bits at the nearest 32-bit value.
        output = IsNumber(text) ? valueBlock(std::int32_t(dapplex::scanIntOrZero(text))) : nullptr;
    }
};

class MKBConverter_TextFloat : public MKBConverter {
public:
    MKBConverter_TextFloat() : MKBConverter(kMKBText, kMKBFloat) {}
    void Apply(const Ref<MKBRawDataCore>& input, Ref<MKBRawDataCore>& output) const override
    {
        const std::string_view text = textOf(input);
        // A value beyond the float range becomes an infinity, as scanFloatOrZero gives it.
        output = IsNumber(text) ? valueBlock(dapplex::scanFloatOrZero(text)) : nullptr;
    }
};

class MKBConverter_TextKUID : public MKBConverter {
public:
    MKBConverter_TextKUID() : MKBConverter(kMKBText, kMKBKUID) {}
    void Apply(const Ref<MKBRawDataCore>& input, Ref<MKBRawDataCore>& output) const override
    {
        // The text is copied into a std::string so the KUID parser gets NUL-terminated text; a
        // null input is parsed as empty text. ToTagData returns how many of the kWideTagBytes it
        // filled.
        const std::string text(textOf(input));
        unsigned char data[KUID::kWideTagBytes];
        const std::uint32_t size = KUID(text.c_str()).ToTagData(data);
        output = MKBRawDataCore::CreateCopy(data, size);
    }
};

class MKBConverter_IntText : public MKBConverter {
public:
    MKBConverter_IntText() : MKBConverter(kMKBInt, kMKBText) {}
    void Apply(const Ref<MKBRawDataCore>& input, Ref<MKBRawDataCore>& output) const override
    {
        // For example, an 8-byte block holding 5 and -2 gives "5,-2".
        output = joinValues<std::int32_t>(input, [](std::int32_t v) { return std::to_string(v); });
    }
};

class MKBConverter_FloatText : public MKBConverter {
public:
    MKBConverter_FloatText() : MKBConverter(kMKBFloat, kMKBText) {}
    void Apply(const Ref<MKBRawDataCore>& input, Ref<MKBRawDataCore>& output) const override
    {
        output = joinValues<float>(input, [](float v) {
            // "%g" in the "C" locale, with the three-digit exponent the
            // stored files carry.
            char printed[32];
            // Six significant digits in general form, the fixed or scientific choice of "%g". For
            // example, 0.25f prints "0.25", which has no 'e' and is used as it is.
            const auto end = std::to_chars(printed, printed + sizeof printed, double(v), std::chars_format::general, 6).ptr;
            const std::string_view text(printed, std::size_t(end - printed));
            return text.find('e') == std::string_view::npos ? std::string(text) : host::widenExponents(text);
        });
    }
};

class MKBConverter_KUIDText : public MKBConverter {
public:
    MKBConverter_KUIDText() : MKBConverter(kMKBKUID, kMKBText) {}
    void Apply(const Ref<MKBRawDataCore>& input, Ref<MKBRawDataCore>& output) const override
    {
        KUID k;
        // Tag data is tried first. Only when FromTagData fails and at least 8 bytes are there is
        // the block read as a packed KUID. A null or short unreadable block leaves k as
        // default-constructed, and its text is still written.
        if (input && input->Data() && !KUID::FromTagData(input->Data(), input->Size(), k) && input->Size() >= 8)
            k = KUID::Unpack(input->Data());
        const Qor::PString text = k.GetText();
        // Length + 1 keeps the NUL in the block, as textBlock does.
        output = MKBRawDataCore::CreateCopy(text.Text(), text.Length() + 1);
    }
};

void registerStandardConverters()
{
    // Made in this order, each linking itself at the front of the registry,
    // and kept to the end of the process.
    struct Standard {
        MKBConverter_TextInt textInt;
        MKBConverter_TextFloat textFloat;
        MKBConverter_TextKUID textKUID;
        MKBConverter_IntText intText;
        MKBConverter_FloatText floatText;
        MKBConverter_KUIDText kuidText;
    };
    // The static is set only once, so calling this again makes no second set of converters.
    static const Standard* standard = new Standard;
    (void)standard;
}
