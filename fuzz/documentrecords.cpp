// The painting document's records from files and lists: view placement
// files, colour-map entries ("colormap.dat") and undo records. Any bytes
// parse without harm; a placement holds only positions a pixel can take; an
// entry or record that parses is written back to a text that parses to the
// same values, and the colour map answers for every mask colour the first
// entry that names it.
#include "document/core/ColourMap.h"
#include "document/core/UndoHistory.h"
#include "document/core/ViewPlacement.h"
#include "document/core/WholeNumber.h"

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <unordered_map>

namespace {

void placement(std::string_view text)
{
    const document::ViewPlacement p = document::parseViewPlacement(text);
    if (!document::isPositionNumber(p.x) || !document::isPositionNumber(p.y))
        __builtin_trap();
}

// Each line one entry, as "colormap.dat" holds them.
void colourMap(std::string_view text)
{
    document::ColourMap map;
    std::unordered_map<std::uint32_t, std::uint32_t> first;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        const std::string_view line = text.substr(0, end);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        map.add(std::string(line));
        const auto entry = document::ColourMapEntry::parse(line);
        if (!entry)
            continue;
        const auto again = document::ColourMapEntry::parse(entry->text());
        if (!again || again->mask != entry->mask || again->paint != entry->paint)
            __builtin_trap();
        first.try_emplace(entry->mask.pixel(), entry->paint.pixel());
    }
    for (const auto& [mask, paint] : first)
        if (map.lookupPixel(mask) != paint || !map.contains(document::Rgb::fromPixel(mask)))
            __builtin_trap();
    // A replacement is seen at once and keeps the list's length.
    for (const auto& [mask, paint] : first) {
        const std::size_t count = map.count();
        map.set(document::Rgb::fromPixel(mask), document::Rgb::fromPixel(paint ^ 0x00FFFFFFu));
        if (map.count() != count || map.lookupPixel(mask) != (paint ^ 0x00FFFFFFu))
            __builtin_trap();
    }
}

// Each line one record, pushed; undo and redo then walk the list.
void undoRecords(std::string_view text)
{
    document::UndoHistory history;
    std::size_t pushed = 0;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        const std::string_view line = text.substr(0, end);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        if (const auto record = document::PaintRecord::parse(line)) {
            const auto again = document::PaintRecord::parse(record->text());
            if (!again || again->view != record->view || again->newColour != record->newColour
                || again->maskColour != record->maskColour || again->previousColour != record->previousColour)
                __builtin_trap();
        }
        // A line starting with "<" takes one back first, as an undo before
        // a new paint does.
        if (!line.empty() && line[0] == '<' && history.undo() && pushed > 0)
            --pushed;
        history.push(std::string(line));
        ++pushed;
        if (history.index() != pushed || history.items().size() != pushed + 1 || history.items()[0] != "top")
            __builtin_trap();
    }
    std::size_t undone = 0;
    while (history.index() > 0 && history.undo())
        ++undone;
    if (undone != pushed || history.undo() != std::optional<std::string>("top"))
        __builtin_trap();
    std::size_t redone = 0;
    while (history.redo())
        ++redone;
    if (redone != pushed || history.index() != pushed)
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    // The first byte chooses the reader.
    const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
    switch (data[0] % 3) {
    case 0:
        placement(text);
        break;
    case 1:
        colourMap(text);
        break;
    default:
        undoRecords(text);
        break;
    }
    return 0;
}
