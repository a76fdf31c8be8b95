// The six standard converters, all to or from text. Numbers are read and
// written without the C library's locale; "%g" keeps three exponent digits.
// The text of numbers and KUIDs is the text tag writer's own
// (TagValueText).
#include "content/tags/MKBConverter.h"

#include "content/values/KUID.h"
#include "content/values/NumberScan.h"
#include "content/values/TagValueText.h"

#include <cstring>
#include <string>

namespace dapplex {

namespace {

std::string_view textOf(const Ref<MKBRawDataCore>& block)
{
    return block ? block->Text() : std::string_view();
}

template <class T>
Ref<MKBRawDataCore> valueBlock(T value)
{
    static_assert(sizeof(T) == 4);
    void* bytes = Qor::Alloc::NewOrThrow(4);
    std::memcpy(bytes, &value, 4);
    return MKBRawDataCore::CreateOwned(bytes, 4);
}

// The text that `write` gives for the block's bytes, as a new block with
// its NUL; null when there is no text.
template <class Write>
Ref<MKBRawDataCore> valuesText(MKBDataType type, const Ref<MKBRawDataCore>& input, Write write)
{
    const unsigned char* data = input ? input->Data() : nullptr;
    const std::uint32_t size = input ? input->Size() : 0;
    std::string text(dapplex::MaxTextLength(type, size) + 1, '\0');
    const std::size_t length = std::size_t(write(data, size, text.data()) - text.data());
    if (length == 0)
        return nullptr;
    return MKBRawDataCore::CreateCopy(text.data(), std::uint32_t(length + 1));
}

} // namespace

class MKBConverter_TextInt : public MKBConverter {
public:
    MKBConverter_TextInt() : MKBConverter(kMKBText, kMKBInt) {}
    void Apply(const Ref<MKBRawDataCore>& input, Ref<MKBRawDataCore>& output) const override
    {
        const std::string_view text = textOf(input);
        output = IsNumber(text) ? valueBlock(std::int32_t(dapplex::scanIntOrZero(text))) : nullptr;
    }
};

class MKBConverter_TextFloat : public MKBConverter {
public:
    MKBConverter_TextFloat() : MKBConverter(kMKBText, kMKBFloat) {}
    void Apply(const Ref<MKBRawDataCore>& input, Ref<MKBRawDataCore>& output) const override
    {
        const std::string_view text = textOf(input);
        output = IsNumber(text) ? valueBlock(dapplex::scanFloatOrZero(text)) : nullptr;
    }
};

class MKBConverter_TextKUID : public MKBConverter {
public:
    MKBConverter_TextKUID() : MKBConverter(kMKBText, kMKBKUID) {}
    void Apply(const Ref<MKBRawDataCore>& input, Ref<MKBRawDataCore>& output) const override
    {
        const std::string text(textOf(input));
        output = MKBRawDataCore::CreateCopy(TagDataOfKUID(KUID(text.c_str())).data(), KUID::kPackedBytes);
    }
};

class MKBConverter_IntText : public MKBConverter {
public:
    MKBConverter_IntText() : MKBConverter(kMKBInt, kMKBText) {}
    void Apply(const Ref<MKBRawDataCore>& input, Ref<MKBRawDataCore>& output) const override
    {
        output = valuesText(kMKBInt, input, dapplex::WriteIntValues);
    }
};

class MKBConverter_FloatText : public MKBConverter {
public:
    MKBConverter_FloatText() : MKBConverter(kMKBFloat, kMKBText) {}
    void Apply(const Ref<MKBRawDataCore>& input, Ref<MKBRawDataCore>& output) const override
    {
        output = valuesText(kMKBFloat, input, dapplex::WriteFloatValues);
    }
};

class MKBConverter_KUIDText : public MKBConverter {
public:
    MKBConverter_KUIDText() : MKBConverter(kMKBKUID, kMKBText) {}
    void Apply(const Ref<MKBRawDataCore>& input, Ref<MKBRawDataCore>& output) const override
    {
        const KUID k = input ? dapplex::KUIDOfTagData(input->Data(), input->Size()) : kNullKUID;
        char text[KUID::kTextMax + 1];
        char* end = k.WriteText(text);
        *end++ = '\0';
        output = MKBRawDataCore::CreateCopy(text, std::uint32_t(end - text));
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
    static const Standard* standard = new Standard;
    (void)standard;
}

} // namespace dapplex
