// Entry texts of the colour map and its index by mask colour.
#include "document/core/ColourMap.h"

#include <array>
#include <charconv>

namespace document {

namespace {

// Only spaces and line ends are trimmed, never tabs, because tabs separate the fields; a line read
// with its "\r\n" still parses.
std::string_view trimSpacesAndLineEnds(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\r' || s.front() == '\n'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\r' || s.back() == '\n'))
        s.remove_suffix(1);
    return s;
}

std::optional<std::uint8_t> parseByte(std::string_view field)
{
    field = trimSpacesAndLineEnds(field);
    unsigned value = 0;
    // from_chars takes no sign or blank, and the end check rejects trailing characters, so "
    // 200\r" gives 200 while "12a", "-1" and "256" give nothing.
    const auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), value);
    if (field.empty() || error != std::errc() || end != field.data() + field.size() || value > 255)
        return std::nullopt;
    return std::uint8_t(value);
}

} // namespace

std::string ColourMapEntry::text() const
{
    const std::array<std::uint8_t, 6> values{mask.red, mask.green, mask.blue, paint.red, paint.green, paint.blue};
    std::string out;
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (i > 0)
            out += '\t';
        out += std::to_string(values[i]);
    }
    return out;
}

std::optional<ColourMapEntry> ColourMapEntry::parse(std::string_view text)
{
    std::array<std::uint8_t, 6> values{};
    std::size_t n = 0;
    // Each pass parses the text up to the next tab; the count check before parsing turns a seventh
    // field into a failure. For "1\t2\t3\t4\t5\t6\t7", or six fields and a trailing tab, the pass
    // after the sixth value finds n == 6 and answers nothing.
    for (;;) {
        const std::size_t tab = text.find('\t');
        if (n == values.size())
            return std::nullopt;
        const auto value = parseByte(text.substr(0, tab));
        if (!value)
            return std::nullopt;
        values[n++] = *value;
        if (tab == std::string_view::npos)
            break;
        text.remove_prefix(tab + 1);
    }
    if (n != values.size())
        return std::nullopt;
    return ColourMapEntry{{values[0], values[1], values[2]}, {values[3], values[4], values[5]}};
}

void ColourMap::add(std::string text)
{
    // try_emplace leaves an existing key alone, so only the first entry of a mask colour is
    // indexed; its position is the size before the push, which is this text's index. An
    // unparseable text is still appended.
    if (const auto entry = ColourMapEntry::parse(text))
        index_.try_emplace(entry->mask.pixel(), Slot{texts_.size(), entry->paint.pixel()});
    texts_.push_back(std::move(text));
}

void ColourMap::clear()
{
    texts_.clear();
    index_.clear();
}

std::uint32_t ColourMap::lookupPixel(std::uint32_t maskPixel) const
{
    // Only the colour bits of the given pixel are looked up, so whatever it carries above them
    // cannot make a mapped colour miss.
    const auto found = index_.find(maskPixel & kRgbBits);
    return found == index_.end() ? kWhite.pixel() : found->second.paint;
}

Rgb ColourMap::lookup(Rgb mask) const
{
    return Rgb::fromPixel(lookupPixel(mask.pixel()));
}

bool ColourMap::contains(Rgb mask) const
{
    return index_.count(mask.pixel()) != 0;
}

void ColourMap::set(Rgb mask, Rgb paint)
{
    const std::string text = ColourMapEntry{mask, paint}.text();
    const auto found = index_.find(mask.pixel());
    if (found != index_.end()) {
        // Only the first entry's text is rewritten; later entries with the same mask colour stay
        // as they were. The stored paint is updated too, so lookups agree with the new text.
        texts_[found->second.position] = text;
        found->second.paint = paint.pixel();
        return;
    }
    index_.emplace(mask.pixel(), Slot{texts_.size(), paint.pixel()});
    texts_.push_back(text);
}

} // namespace document
