// The undo list of the document (`lstUndoRedoCache` and its list index).
//
// Item 0 is always the marker "top", never replayed. Each further item is one
// record in the order made; the index designates the last record in effect,
// 0 meaning none. A new record after an undo drops every record after the one
// in effect, so redo then has nothing to do. Paint records are eleven
// tab-separated fields: "paint", the view ("-1" for all five), then the new
// colour, the mask colour and the previous colour, three decimal bytes each.
#pragma once

#include "document/core/Rgb.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace document {

struct PaintRecord {
    int view = -1;
    Rgb newColour;
    Rgb maskColour;
    Rgb previousColour;

    std::string text() const;
    // The record of a text whose first field is "paint" in any case, with ten
    // numbers after it; nullopt for any other text.
    static std::optional<PaintRecord> parse(std::string_view text);
};

class UndoHistory {
public:
    UndoHistory() { clear(); }

    // Back to "top" alone with the index 0.
    void clear();
    bool isEmpty() const { return items_.size() == 1 && index_ == 0; }

    // `PushUndoRecord`.
    void push(std::string record);

    // The item at the index, which is being taken back, with the index moved
    // down one (not below 0); nullopt when the list holds nothing to take.
    std::optional<std::string> undo();
    // The item after the index, which is being put into effect again, with
    // the index moved up to it; nullopt when no item follows.
    std::optional<std::string> redo();

    std::size_t index() const { return index_; }
    const std::vector<std::string>& items() const { return items_; }

private:
    std::vector<std::string> items_;
    std::size_t index_ = 0;
};

} // namespace document
