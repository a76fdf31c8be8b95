// The converter registry, the conversion of one type into another, and the
// number test of the text converters.
#include "content/tags/MKBConverter.h"

#include <mutex>

namespace dapplex {

namespace {

// Constant-initialised, so converters made by static constructors of any
// translation unit find it ready.
constinit MKBConverter* registryHead = nullptr;
// Built on the first call, like the registry head's constant initialisation, so converters
// constructed during static start-up of any unit can lock it.
std::mutex& registryLock()
{
    static std::mutex lock;
    return lock;
}

} // namespace

// Each new converter is pushed at the head of a doubly linked list under the lock, so Lookup,
// walking from the head, meets the converter constructed last first.
MKBConverter::MKBConverter(MKBDataType from, MKBDataType to) : from(from), to(to)
{
    std::lock_guard<std::mutex> hold(registryLock());
    next = registryHead;
    if (next)
        next->previous = this;
    registryHead = this;
}

MKBConverter::~MKBConverter()
{
    std::lock_guard<std::mutex> hold(registryLock());
    // With no previous link this converter is the head, if it is still registered, and the head
    // passes to its successor.
    if (previous)
        previous->next = next;
    else if (registryHead == this)
        registryHead = next;
    if (next)
        next->previous = previous;
}

// The first converter from the head for exactly this pair, or null when none is registered.
const MKBConverter* MKBConverter::Lookup(MKBDataType from, MKBDataType to)
{
    for (const MKBConverter* c = registryHead; c; c = c->next)
        if (c->from == from && c->to == to)
            return c;
    return nullptr;
}

void MKBConverter::Convert(MKBDataType from, const Ref<MKBRawDataCore>& input, MKBDataType to, Ref<MKBRawDataCore>& output)
{
    // Same type: output shares the input block rather than copying it.
    if (from == to) {
        output = input;
        return;
    }
    output = nullptr;
    if (from == kMKBEmpty || to == kMKBEmpty)
        return;
    registerStandardConverters();
    if (const MKBConverter* direct = Lookup(from, to)) {
        direct->Apply(input, output);
        return;
    }
    // No direct converter: the first two-step path found from the head is used, e.g. A to C
    // through an A-to-B converter and a B-to-C one; with none, output stays null.
    for (const MKBConverter* a = registryHead; a; a = a->next) {
        if (a->from != from)
            continue;
        if (const MKBConverter* b = Lookup(a->to, to)) {
            Ref<MKBRawDataCore> between;
            a->Apply(input, between);
            b->Apply(between, output);
            return;
        }
    }
}

bool MKBConverter::IsNumber(std::string_view text)
{
    if (!text.empty() && text.front() == '-')
        text.remove_prefix(1);
    if (text.empty())
        return false;
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    bool dot = false, exponent = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c >= '0' && c <= '9')
            continue;
        if (c == '.' && !dot) {
            dot = true;
        } else if (c == 'e' && dot && !exponent && i + 2 < text.size() && (text[i + 1] == '-' || text[i + 1] == '+')) {
            exponent = true;
            ++i;
        } else {
            return false;
        }
    }
    return true;
}

} // namespace dapplex
