// MKBConverter, the registry of tag type converters. A tag's value is stored
// in the type it was given; callers ask for it in the type they need, and
// MKBConverter::Convert finds a converter for the pair, or a chain of two.
//
// Invariants:
// - the registry is one process-wide list; a converter links itself at the
//   front when it is constructed and unlinks itself when destroyed, and
//   lookups walk it from the front;
// - the six standard converters (all to or from text) are in the registry
//   before the first conversion, whatever the order of static construction;
// - a conversion never fails loudly: what cannot be converted gives a null
//   block.
#pragma once

#include "content/tags/MKBRawDataCore.h"
#include "content/values/MKBDataType.h"

#include <string_view>

namespace dapplex {

class MKBConverter {
public:
    MKBConverter(MKBDataType from, MKBDataType to);
    MKBConverter(const MKBConverter&) = delete;
    MKBConverter& operator=(const MKBConverter&) = delete;
    virtual ~MKBConverter();

    // Sets `output` to a block holding the input's value as `to`, or null.
    virtual void Apply(const Ref<MKBRawDataCore>& input, Ref<MKBRawDataCore>& output) const = 0;

    // The input block's value converted from `from` to `to`: the very input
    // when the types are equal, null when either is empty or no converter
    // or chain of two exists.
    static void Convert(MKBDataType from, const Ref<MKBRawDataCore>& input, MKBDataType to, Ref<MKBRawDataCore>& output);
    static Ref<MKBRawDataCore> Convert(MKBDataType from, const Ref<MKBRawDataCore>& input, MKBDataType to)
    {
        Ref<MKBRawDataCore> out;
        Convert(from, input, to, out);
        return out;
    }

    // The number test of the text converters: an optional "-", digits, at
    // most one ".", and an exponent "e+" or "e-" only after the dot; blanks
    // at the end are ignored.
    static bool IsNumber(std::string_view text);

    MKBDataType From() const { return from; }
    MKBDataType To() const { return to; }

private:
    static const MKBConverter* Lookup(MKBDataType from, MKBDataType to);

    MKBConverter* previous = nullptr;
    MKBConverter* next = nullptr;
    MKBDataType from;
    MKBDataType to;
};

// Makes the six standard converters once; Convert calls it.
void registerStandardConverters();

} // namespace dapplex
