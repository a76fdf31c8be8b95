// Result codes. A class that reports codes owns a static table `results` of
// {name, text} rows ended by a row of two nulls, and an enumeration of its
// codes. Code 0 is success; code k (k >= 1) is described by row k - 1.
// Nothing in the library reads the texts: they are offered to engine
// programs for their messages.
#pragma once

#include <cstdint>

namespace Qor {

struct ResultTable {
    const char* name;
    const char* text;
};

template <class Owner, class Codes = std::uint32_t>
class ResultClass {
public:
    ResultClass() = default;
    ResultClass(Codes code) : code(static_cast<std::uint32_t>(code)) {}

    std::uint32_t Code() const { return code; }
    bool Succeeded() const { return code == 0; }
    bool Failed() const { return code != 0; }
    bool operator==(Codes other) const { return code == static_cast<std::uint32_t>(other); }
    bool operator!=(Codes other) const { return code != static_cast<std::uint32_t>(other); }
    bool operator==(const ResultClass& other) const { return code == other.code; }
    bool operator!=(const ResultClass& other) const { return code != other.code; }

    // The row's name and text; "" for success and for a code past the end
    // of the table.
    const char* Name() const
    {
        const ResultTable* row = Row();
        return row ? row->name : "";
    }
    const char* Text() const
    {
        const ResultTable* row = Row();
        return row && row->text ? row->text : "";
    }

private:
    const ResultTable* Row() const
    {
        if (code == 0)
            return nullptr;
        const ResultTable* row = Owner::results;
        for (std::uint32_t k = 1; row->name || row->text; ++k, ++row)
            if (k == code)
                return row;
        return nullptr;
    }

    std::uint32_t code = 0;
};

} // namespace Qor
