// Resource text files: the key reader that derived resources use to read
// their settings, the value converters and the conversion of resource names
// written in such files.
//
// A line is a first token (delimited by blank, '=', CR, TAB or LF), one
// delimiter and a value up to the line end. A value "{" opens a section read
// with the same key table up to a line whose token begins with '}'. Keys are
// looked up by binary search in the caller's table, sorted under KeyCompare.
#include "Qor/Mondrel/Resource.h"

#include "Qor/Mondrel/ResourceDatabase.h"
#include "Qor/Tarvik/Exception.h"
#include "Qor/Tarvik/File.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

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
    const ResourceDatabase* db = GetOwner();
    if (!db)
        return false;
    File file;
    try {
        if (file.Open(db->GetFileName(fileName).c_str(), File::ReadDetect).Failed())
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
        if (file.ReadLine(line, kLineSize) == 0)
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

float Resource::ConvertFloat(const char* text)
{
    float f = 0.0f;
    if (text)
        std::sscanf(text, "%f", &f);
    return f;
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
        if (!path.empty() && path.back() != '/' && path.back() != '\\')
            path += '/';
        path += text;
    }
    std::string shortTemplate = templateName.substr(0, templateName.find(','));
    std::string own = name;
    std::size_t dot = own.find_last_of('.');
    std::size_t slash = own.find_last_of("/\\");
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash))
        own.erase(dot);

    // Inserted text is never scanned again, so a template name holding codes
    // cannot make the name grow without end.
    std::string out;
    out.reserve(path.size());
    for (std::size_t i = 0; i < path.size(); ++i) {
        char c = path[i];
        if (c != '%' || i + 1 == path.size()) {
            out += c;
            continue;
        }
        switch (path[i + 1]) {
        case '%': out += '%'; break;
        case 'T': out += templateName; break;
        case 't': out += shortTemplate; break;
        case 'n': out += own; break;
        default: out += '%'; continue;
        }
        ++i;
    }
    return out;
}

} // namespace Qor
