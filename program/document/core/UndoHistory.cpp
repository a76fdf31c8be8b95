// Paint record texts and the walk of the undo list.
#include "document/core/UndoHistory.h"

#include "host/Text.h"

#include <array>
#include <charconv>

namespace document {

namespace {

// Turns paint records into tab-separated text and back, and moves the undo list's index.
// PaintRecord::text writes "paint", the view and nine decimal bytes. PaintRecord::parse splits the
// text at tabs, wants exactly eleven fields and checks each number before building the record.
// push cuts away every item after the index before appending, so a later redo finds nothing to
// return. undo returns the item at the index and then steps down; redo steps up and returns the
// new item.
constexpr std::string_view kTop = "top";
constexpr std::string_view kPaint = "paint";

std::vector<std::string_view> splitTabs(std::string_view text)
{
    std::vector<std::string_view> fields;
    for (;;) {
        const std::size_t tab = text.find('\t');
        // substr with npos takes the rest of the text, so the last field needs no closing tab;
        // "a\t" gives the two fields "a" and "".
        fields.push_back(text.substr(0, tab));
        if (tab == std::string_view::npos)
            return fields;
        text.remove_prefix(tab + 1);
    }
}

std::optional<int> parseNumber(std::string_view field)
{
    int value = 0;
    const auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), value);
    // The end check turns away trailing text such as "12x", and the empty check turns away an
    // empty field.
    if (field.empty() || error != std::errc() || end != field.data() + field.size())
        return std::nullopt;
    return value;
}

} // namespace

std::string PaintRecord::text() const
{
    std::string out(kPaint);
    out += '\t';
    out += std::to_string(view);
    for (const Rgb c : {newColour, maskColour, previousColour})
        for (const std::uint8_t v : {c.red, c.green, c.blue}) {
            out += '\t';
            out += std::to_string(v);
        }
    return out;
}

std::optional<PaintRecord> PaintRecord::parse(std::string_view text)
{
    const auto fields = splitTabs(text);
    if (fields.size() != 11 || !host::asciiEqualNoCase(fields[0], kPaint))
        return std::nullopt;
    std::array<int, 10> n{};
    for (std::size_t i = 0; i < n.size(); ++i) {
        const auto value = parseNumber(fields[i + 1]);
        // Only the view (i = 0) may lie outside 0 to 255, as -1 does for all five views; each
        // colour byte must lie in 0 to 255.
        if (!value || (i > 0 && (*value < 0 || *value > 255)))
            return std::nullopt;
        n[i] = *value;
    }
    auto rgb = [&](std::size_t at) { return Rgb{std::uint8_t(n[at]), std::uint8_t(n[at + 1]), std::uint8_t(n[at + 2])}; };
    return PaintRecord{n[0], rgb(1), rgb(4), rgb(7)};
}

void UndoHistory::clear()
{
    items_.assign(1, std::string(kTop));
    index_ = 0;
}

void UndoHistory::push(std::string record)
{
    // With items top, A, B and index 1, this leaves top, A; pushing C then gives top, A, C with
    // index 2.
    items_.resize(index_ + 1);
    items_.push_back(std::move(record));
    index_ = items_.size() - 1;
}

std::optional<std::string> UndoHistory::undo()
{
    if (items_.empty())
        return std::nullopt;
    // At index 0 the item taken is "top" and the index stays 0.
    std::string taken = items_[index_];
    if (index_ > 0)
        --index_;
    return taken;
}

std::optional<std::string> UndoHistory::redo()
{
    // With the index on the last item there is nothing after it to redo.
    if (index_ + 1 >= items_.size())
        return std::nullopt;
    ++index_;
    return items_[index_];
}

} // namespace document
