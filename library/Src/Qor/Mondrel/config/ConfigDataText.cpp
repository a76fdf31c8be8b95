// The configuration tree's text form: one line per value, blocks in braces,
// long arrays wrapped near column 100. The tree is walked with a list of
// open blocks instead of recursion. Line breaks between and after children
// and the indents of a block's header and brace lines do not count towards
// the result; every other piece does, and a failed child ends its list.

// Under AddressSanitizer the list of open blocks marks its unused capacity,
// so a read of a level after it was taken off the list is reported. The
// list's element type belongs to this file alone.
#if defined(__SANITIZE_ADDRESS__) && !defined(_GLIBCXX_SANITIZE_VECTOR)
#define _GLIBCXX_SANITIZE_VECTOR 1
#endif

#include "Qor/Mondrel/config/ConfigData.h"

#include <cstring>
#include <string>
#include <vector>

namespace Qor {

namespace {

bool Put(File& file, const char* text, std::size_t length)
{
    if (length == 0)
        return true;
    if (ConfigData::textWriteFault().fails(file.Tell()))
        return false;
    return file.Write(text, length, 1) == length;
}

bool Put(File& file, const char* text) { return Put(file, text, std::strlen(text)); }

bool Put(File& file, const String& text)
{
    const char* chars = text;
    return !chars || Put(file, chars, text.Length());
}

std::string Blanks(long count) { return std::string(std::size_t(count > 0 ? count : 0), ' '); }

} // namespace

host::FaultPoint& ConfigData::textWriteFault()
{
    static host::FaultPoint point;
    return point;
}

String ConfigData::FormatText(const PString& text)
{
    String s;
    if (!text.IsNull())
        s.SetANSI(text.Text(), int(text.Length()));
    FormatDataString(s);
    return s;
}

void ConfigData::FormatDataString(String& text)
{
    const char* chars = text;
    if (!chars)
        return;
    std::string kept;
    for (unsigned i = 0; i < text.Length(); ++i)
        if (chars[i] != '"' && chars[i] != '\r' && chars[i] != '\n')
            kept += chars[i];
    const bool quote = (!kept.empty() && kept[0] >= '0' && kept[0] <= '9') ||
                       kept.find_first_of(" ,(){}") != std::string::npos;
    if (quote)
        kept = '"' + kept + '"';
    text.SetANSI(kept.c_str(), int(kept.size()));
}

bool ConfigData::WriteTabs(File& file, int depth)
{
    bool ok = true;
    for (; depth > 8; depth -= 8)
        ok = Put(file, "                ") && ok;
    return Put(file, Blanks(2L * depth).c_str()) && ok;
}

bool ConfigData::WriteWrap(File& file, const char* piece, unsigned length, unsigned& column, long indent)
{
    column += length;
    bool ok = true;
    if (column > 100 && indent >= 0 && long(column) - indent > 50) {
        ok = Put(file, "\r\n") && Put(file, Blanks(indent).c_str());
        column = unsigned(indent) + length;
    }
    return Put(file, piece, length) && ok;
}

bool ConfigData::WriteDataItem(File& file, int depth) const
{
    String label = FormatText(name);
    if (name.IsNull() && type == kNone)
        return true;
    if (!name.IsNull() && label.Length() == 0)
        label = "\"\"";
    bool ok = WriteTabs(file, depth);
    unsigned column = unsigned(2 * depth);
    if (!name.IsNull()) {
        ok = Put(file, label) && ok;
        column += label.Length();
    }
    // A nameless array begins with its first item.
    if (!name.IsNull() || type <= kText) {
        ok = Put(file, " = ") && ok;
        column += 3;
    }
    if (type <= kText) {
        String text;
        if (type == kText) {
            text = FormatText(static_cast<PString>(*this));
            if (text.Length() == 0)
                text = "\"\"";
        } else {
            const PString plain = DataToPString();
            if (!plain.IsNull())
                text.SetANSI(plain.Text(), int(plain.Length()));
        }
        return Put(file, text) && Put(file, ";") && ok;
    }
    const std::int32_t count = GetArrayCount();
    if (count < 2) {
        ok = Put(file, "(") && ok;
        ++column;
    }
    auto item = [&](std::int32_t i) -> String {
        switch (type) {
        case kIntArray: return String(std::to_string(static_cast<const IntArray*>(value.record)->Items()[i]).c_str());
        case kFloatArray: return FloatToString(static_cast<const FloatArray*>(value.record)->Items()[i]);
        default: {
            const PString& text = static_cast<const PStringArray*>(value.record)->Items()[i];
            return text.Length() ? FormatText(text) : String("");
        }
        }
    };
    if (count >= 1) {
        const long first = long(column);
        const String head = item(0);
        ok = Put(file, head) && ok;
        column += head.Length();
        for (std::int32_t i = 1; i < count; ++i) {
            const String next = item(i);
            if (type == kTextArray) {
                ok = WriteWrap(file, ",", 1, column, first - 1) && ok;
                const char* chars = next;
                ok = WriteWrap(file, chars ? chars : "", next.Length(), column, first) && ok;
            } else {
                const std::string piece = std::string(",") + static_cast<const char*>(next);
                ok = WriteWrap(file, piece.c_str(), unsigned(piece.size()), column, first - 1) && ok;
            }
        }
    }
    if (count < 2)
        ok = Put(file, ")") && ok;
    return Put(file, ";") && ok;
}

bool ConfigData::WriteDataBlock(File& file, int depth) const
{
    WriteTabs(file, depth);
    String label = FormatText(name);
    if (label.Length() == 0)
        label = "\"\"";
    String text;
    if (type <= kText)
        text = FormatText(DataToPString());
    bool ok = Put(file, label);
    if (text.Length() != 0)
        ok = Put(file, "(") && Put(file, text) && Put(file, ")") && ok;
    ok = Put(file, "\r\n") && ok;
    WriteTabs(file, depth);
    return Put(file, "{\r\n") && ok;
}

bool ConfigData::Write(File& file) const
{
    struct Open {
        const ConfigData* node;
        List::Iterator next;
        int depth;
        const ConfigData* previous;
        bool failed;
    };
    std::vector<Open> open{{this, children.Begin(), 0, nullptr, false}};
    while (!open.empty()) {
        Open& level = open.back();
        if (level.failed || level.next.AtEnd()) {
            // The level goes off the list: what is needed of it is read first.
            const int depth = level.depth;
            const bool failed = level.failed;
            open.pop_back();
            if (open.empty())
                return !failed;
            // The block's closing brace; neither its indent nor the failure
            // of its own list counts for it, and a failed indent still
            // leaves the brace written.
            WriteTabs(file, depth - 1);
            const bool closed = Put(file, "}");
            Put(file, "\r\n");
            if (!closed)
                open.back().failed = true;
            continue;
        }
        const ConfigData* child = List::At(level.next);
        level.next.Next();
        if (level.previous && (level.previous->HasChildren() || child->HasChildren()))
            Put(file, "\r\n");
        level.previous = child;
        if (child->HasChildren()) {
            if (!child->WriteDataBlock(file, level.depth)) {
                level.failed = true;
                continue;
            }
            const int depth = level.depth + 1;
            open.push_back({child, child->children.Begin(), depth, nullptr, false});
            continue;
        }
        const bool written = child->WriteDataItem(file, level.depth);
        Put(file, "\r\n");
        if (!written)
            level.failed = true;
    }
    return true;
}

} // namespace Qor
