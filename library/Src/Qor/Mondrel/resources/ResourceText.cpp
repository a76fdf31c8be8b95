// Resource text files: the key reader that derived resources use to read
// their settings, the value converters and the conversion of resource names
// written in such files.
//
// A line is a first token (delimited by blank, '=', CR, TAB or LF), one
// delimiter and a value up to the line end. A value "{" opens a section read
// with the same key table up to a line whose token begins with '}'. Keys are
// looked up by binary search in the caller's table, sorted under KeyCompare.
#include "Qor/Mondrel/resources/Resource.h"

#include "Qor/Mondrel/resources/ResourceDatabase.h"
#include "Qor/Tarvik/diagnostics/Exception.h"
#include "Qor/Tarvik/files/File.h"

#include "host/Numbers.h"
#include "host/Paths.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace Qor {

namespace {

constexpr unsigned kLineSize = 1024;

bool IsDelimiter(char c) { return c == ' ' || c == '=' || c == '\r' || c == '\t' || c == '\n'; }

unsigned char Lower(unsigned char c) { return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c; }

} // namespace

int Resource::KeyCompare(const void* keyText, const void* keyEntry)
{
    auto a = static_cast<const unsigned char*>(keyText);
    auto b = reinterpret_cast<const unsigned char*>(*static_cast<const char* const*>(keyEntry));
    for (;; ++a, ++b) {
        int d = int(Lower(*a)) - int(Lower(*b));
        if (d != 0 || *a == 0)
            return d;
    }
}

bool Resource::LoadAscii(const ResourceDatabase* database, const std::string& fileName, const char* const* keys,
                         int count)
{
    const ResourceDatabase::Pinned pin = ResourceDatabase::PinnedOpenOwner(*this);
    const ResourceDatabase* db = pin.get();
    if (!db)
        return false;
    File file;
    try {
        if (file.Open(db->FileNameOf(fileName).c_str(), File::ReadDetect).Failed())
            return false;
        file.DetectEncoding();
        bool result = LoadData(database, file, keys, count);
        file.Close();
        return result;
    } catch (const Exception&) {
        return false;
    }
}

bool Resource::LoadData(const ResourceDatabase* database, File& file, const char* const* keys, int count)
{
    char line[kLineSize];
    for (;;) {
        const File::LineRead read = file.ReadTextLine(line, kLineSize);
        // A UTF-16 line that does not convert whole is read with stand-ins:
        // its braces still open and close sections, and a broken key is a
        // key that matches nothing.
        if (read == File::LineRead::End)
            return true;
        char* p = line;
        while (*p && IsDelimiter(*p))
            ++p;
        if (!*p)
            continue;
        char* token = p;
        while (*p && !IsDelimiter(*p))
            ++p;
        if (*token == '}')
            return true;
        if (*token == '%' || *token == ';')
            continue;
        char* value = nullptr;
        if (*p) {
            value = p + 1;
            value[std::strcspn(value, "\r\n")] = 0;
        }
        *p = 0;
        auto found = static_cast<const char* const*>(
            std::bsearch(token, keys, std::size_t(count), sizeof(const char*), &Resource::KeyCompare));
        if (!found || !value || !*value)
            continue;
        bool result = *value == '{' ? LoadSection(database, file, found, keys, count)
                                    : LoadKey(database, int(found - keys), value);
        if (!result)
            return false;
    }
}

bool Resource::LoadSection(const ResourceDatabase* database, File& file, const char* const* keyEntry,
                           const char* const* keys, int count)
{
    int index = int(keyEntry - keys);
    if (sectionDepth >= kMaxSectionDepth)
        return false;
    if (!LoadSectionBegin(index, keyEntry))
        return false;
    ++sectionDepth;
    bool inner = LoadData(database, file, keys, count);
    --sectionDepth;
    if (!inner)
        return false;
    return LoadSectionEnd(index, keyEntry);
}

Size Resource::ConvertSize(const char* text)
{
    int a = 0, b = 0;
    if (text)
        std::sscanf(text, "%d,%d", &a, &b);
    return Size(a, b);
}

Point Resource::ConvertPoint(const char* text)
{
    Size s = ConvertSize(text);
    return Point(s.width, s.height);
}

// The "%f" scan without the C library's locale, which a Qt program sets to
// the user's, where "2.5" would read as 2.
float Resource::ConvertFloat(const char* text)
{
    return text ? host::scanFloat(text, nullptr) : 0.0f;
}

Rect Resource::ConvertRect(const char* text)
{
    int v[4] = {0, 0, 0, 0};
    if (text)
        std::sscanf(text, "%d,%d,%d,%d", &v[0], &v[1], &v[2], &v[3]);
    return Rect(v[0], v[1], v[2], v[3]);
}

std::string Resource::ConvertResourceName(const std::string& text) const
{
    std::string path;
    if (!text.empty() && (text[0] == '\\' || text[0] == '/')) {
        path = text;
    } else {
        std::size_t cut = name.find_last_of("/\\");
        path = cut == std::string::npos ? std::string() : name.substr(0, cut + 1);
        if (!path.empty() && !host::endsWithSeparator(path))
            path += '/';
        path += text;
    }
    std::string shortTemplate = templateName.substr(0, templateName.find(','));
    std::string own = name;
    std::size_t dot = own.find_last_of('.');
    std::size_t slash = own.find_last_of("/\\");
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash))
        own.erase(dot);

    // The scan goes on at the first character a code inserted, so codes in
    // inserted text are expanded in turn. Two bounds keep that finite: a
    // code stays as written inside text that the same code inserted (so a
    // template name holding "%T" cannot expand without end), and an
    // expansion that would take the name past the longest path is not made
    // (so nested inserts cannot multiply without end).
    struct Inserted {
        char code;
        std::size_t end; // one past the inserted text, as the text changes
    };
    std::vector<Inserted> within; // nested, innermost last
    std::string out = path;
    std::size_t i = 0;
    auto leave = [&] {
        while (!within.empty() && within.back().end <= i)
            within.pop_back();
    };
    while (i < out.size()) {
        leave();
        if (out[i] != '%' || i + 1 == out.size()) {
            ++i;
            continue;
        }
        const char code = out[i + 1];
        if (code == '%') {
            out.erase(i + 1, 1);
            for (Inserted& r : within)
                if (r.end > i + 1)
                    --r.end;
            ++i;
            continue;
        }
        const std::string* insert = code == 'T' ? &templateName : code == 't' ? &shortTemplate : code == 'n' ? &own : nullptr;
        const bool again = std::any_of(within.begin(), within.end(), [&](const Inserted& r) { return r.code == code; });
        if (!insert || again || (insert->size() > 2 && out.size() - 2 + insert->size() > kLongestName)) {
            ++i;
            continue;
        }
        out.replace(i, 2, *insert);
        // Text that held only the '%' of the code ends before the insert.
        for (Inserted& r : within)
            r.end = r.end > i + 1 ? r.end - 2 + insert->size() : i;
        leave();
        within.push_back({code, i + insert->size()});
    }
    return out;
}

} // namespace Qor
