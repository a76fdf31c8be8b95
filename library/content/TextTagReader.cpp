// Reading a text tag file into a tag tree.
//
// The reader works byte by byte on the stream's read-ahead. The end of the
// stream reads as NUL, like a NUL byte, and ends whatever is being read.
// Names are lower-cased and cut at 511 bytes; number values at 32 bytes, a
// float list at 256; a text value has no limit. The reader tells whether it
// read the whole stream to its end without meeting anything that a rewrite
// of the tree would lose (see Reader::whole). Texts are collected in a
// buffer of the read's own (never one shared between reads, so two threads
// may read tag files at once).
#include "content/TextTagFile.h"

#include "content/FlatDynamicArray.h"
#include "content/KUID.h"
#include "content/NumberScan.h"
#include "content/PathMatch.h"
#include "content/TDBContainer.h"
#include "content/TStream.h"
#include "content/TagNames.h"

#include "host/Text.h"

#include <string>

namespace {

constexpr unsigned kMaxNameBytes = 511;
constexpr unsigned kMaxNumberBytes = 32;
constexpr unsigned kMaxListBytes = 256;
constexpr std::size_t kTextGrowth = 4096;

bool isBlank(unsigned char c)
{
    return c == ' ' || c == '\t';
}
bool isLineEnd(unsigned char c)
{
    return c == '\r' || c == '\n';
}
bool isDigit(unsigned char c)
{
    return c >= '0' && c <= '9';
}

bool hasHighBytes(std::string_view text)
{
    for (unsigned char b : text)
        if (b >= 0x80)
            return true;
    return false;
}

// The classifier's reads. It always returns to where it started, so the
// reader meets every byte it looked at again.
unsigned char next(TStream& s)
{
    unsigned char c = 0;
    s.ReadByte(c);
    return c;
}

unsigned char skipBlanks(TStream& s)
{
    unsigned char c;
    do
        c = next(s);
    while (isBlank(c));
    return c;
}

unsigned char skipBlanksAndLineEnds(TStream& s)
{
    unsigned char c;
    do
        c = next(s);
    while (isBlank(c) || isLineEnd(c));
    return c;
}

struct Reader {
    TStream& s;
    FlatDynamicArray<char> text{kTextGrowth};
    unsigned depth = 0;
    bool stopped = false;
    // Cleared by whatever a rewrite of the tree would lose: a NUL byte, a
    // name or number cut at its limit, a block deeper than the limit, or
    // anything left behind where the reading stopped.
    bool whole = true;

    // The reader's own reads: they tell a NUL byte from the end of the
    // stream, which both read as NUL.
    unsigned char Next()
    {
        const std::uint32_t before = s.Tell();
        unsigned char c = 0;
        s.ReadByte(c);
        if (c == 0 && s.Tell() != before)
            whole = false;
        return c;
    }
    unsigned char SkipBlanks()
    {
        unsigned char c;
        do
            c = Next();
        while (isBlank(c));
        return c;
    }
    unsigned char SkipBlanksAndLineEnds()
    {
        unsigned char c;
        do
            c = Next();
        while (isBlank(c) || isLineEnd(c));
        return c;
    }

    Qor::PString ReadName();
    // Collects the value text into `text`, keeping at most `limit` bytes
    // (0: no limit).
    void ReadValueText(unsigned limit);
    void ReadLevel(TDBContainer& target, bool utf8);
    void Store(TDBContainer& target, const Qor::PString& name, TextValueKind kind, bool utf8);
    std::string_view Text() const { return std::string_view(text.Data() ? text.Data() : "", text.Count()); }
};

Qor::PString Reader::ReadName()
{
    unsigned char c = SkipBlanksAndLineEnds();
    if (c == '}' || c == 0) {
        s.Unget();
        return Qor::PString();
    }
    char name[kMaxNameBytes];
    unsigned length = 0;
    while (!isBlank(c) && !isLineEnd(c) && c != '}' && c != 0) {
        if (length < kMaxNameBytes)
            name[length++] = host::asciiLower(char(c));
        else
            whole = false;
        c = Next();
    }
    s.Unget();
    return Qor::PString(name, length);
}

void Reader::ReadValueText(unsigned limit)
{
    text.Truncate(0);
    unsigned char c = SkipBlanks();
    if (c == '}' || c == 0 || isLineEnd(c)) {
        s.Unget();
        return;
    }
    const bool quoted = c == '"';
    if (quoted) {
        c = Next();
        if (c == '"')
            return;
    }
    for (;; c = Next()) {
        if (c == 0 || (quoted && c == '"'))
            break;
        if (!quoted && (isLineEnd(c) || c == '}')) {
            s.Unget();
            break;
        }
        // A backslash followed by n stands for a line feed; no other escape.
        if (c == 'n' && text.Count() > 0 && text[text.Count() - 1] == '\\')
            text[text.Count() - 1] = '\n';
        else if (limit == 0 || text.Count() < limit)
            text.Append(char(c));
        else
            whole = false;
    }
    if (limit != 0 && text.Count() > 0 && text[text.Count() - 1] == '\\')
        text.Truncate(text.Count() - 1);
}

void Reader::Store(TDBContainer& target, const Qor::PString& name, TextValueKind kind, bool utf8)
{
    switch (kind) {
    case TextValueKind::Empty:
    case TextValueKind::Container:
        break;
    case TextValueKind::Float:
        ReadValueText(kMaxNumberBytes);
        target.SetFloat(name, dapplex::scanFloatOrZero(Text()));
        break;
    case TextValueKind::Integer:
        ReadValueText(kMaxNumberBytes);
        target.SetInt(name, dapplex::scanIntOrZero(Text()));
        break;
    case TextValueKind::FloatList: {
        ReadValueText(kMaxListBytes);
        FlatDynamicArray<float> values(16);
        const std::string_view list = Text();
        std::size_t at = 0;
        while (at < list.size()) {
            const std::size_t start = list.find_first_not_of(" ,", at);
            if (start == std::string_view::npos)
                break;
            std::size_t end = list.find_first_of(" ,", start);
            if (end == std::string_view::npos)
                end = list.size();
            values.Append(dapplex::scanFloatOrZero(list.substr(start, end - start)));
            at = end;
        }
        target.SetFloatArray(name, values);
        break;
    }
    case TextValueKind::Text: {
        ReadValueText(0);
        if (text.Count() == 0) {
            target.SetString(name, tagNames().empty);
            break;
        }
        text.Append('\0');
        const char* value = text.Data();
        const unsigned length = unsigned(text.Count() - 1);
        if (WildcardMatch(value, "<KUID:", true)) {
            target.SetKUID(name, KUID(value));
            break;
        }
        if (!utf8 && hasHighBytes(std::string_view(value, length))) {
            const std::string converted = host::cp1252ToUtf8(std::string_view(value, length));
            target.SetString(name, Qor::PString(converted.data(), unsigned(converted.size())));
            break;
        }
        target.SetString(name, Qor::PString(value, length));
        break;
    }
    }
}

void Reader::ReadLevel(TDBContainer& target, bool utf8)
{
    target.Clear();
    if (!s.IsOpen())
        return;
    if (!utf8) {
        const std::uint32_t p = s.Tell();
        unsigned char mark[3] = {0, 0, 0};
        s.ReadBytes(mark, 3);
        if (mark[0] == 0xEF && mark[1] == 0xBB && mark[2] == 0xBF)
            utf8 = true;
        else
            s.SeekTo(p);
    }
    for (;;) {
        const Qor::PString name = ReadName();
        if (name.Length() == 0)
            return;
        const TextValueKind kind = ReadValueKind(s);
        if (kind == TextValueKind::Empty) {
            target.SetEmpty(name);
            continue;
        }
        if (kind != TextValueKind::Container) {
            Store(target, name, kind, utf8);
            continue;
        }
        TDBContainer child;
        if (depth >= kTextTagMaxDepth) {
            stopped = true;
            whole = false;
            target.SetContainer(name, child);
            return;
        }
        ++depth;
        ReadLevel(child, utf8);
        --depth;
        target.SetContainer(name, child);
        if (stopped)
            return;
        const std::uint32_t p = s.Tell();
        if (SkipBlanksAndLineEnds() != '}')
            s.SeekTo(p);
    }
}

} // namespace

TextValueKind ReadValueKind(TStream& s)
{
    const std::uint32_t p = s.Tell();
    unsigned char c = skipBlanks(s);
    if (isLineEnd(c)) {
        if (skipBlanksAndLineEnds(s) == '{')
            return TextValueKind::Container;
        s.SeekTo(p);
        return TextValueKind::Empty;
    }
    if (c == '{')
        return TextValueKind::Container;
    if (c == '}' || c == 0) {
        s.SeekTo(p);
        return TextValueKind::Empty;
    }
    if (c == '"') {
        s.SeekTo(p);
        return TextValueKind::Text;
    }
    if (isDigit(c) || c == '-' || c == '.') {
        unsigned char b = c == '-' ? next(s) : c;
        bool dot = false;
        for (; isDigit(b) || b == '.'; b = next(s))
            dot = dot || b == '.';
        if (isBlank(b))
            b = skipBlanks(s);
        if (b == 0 || isLineEnd(b)) {
            s.SeekTo(p);
            return dot ? TextValueKind::Float : TextValueKind::Integer;
        }
    }
    // A float list is a line of digits, signs, dots, commas and blanks only.
    s.SeekTo(p);
    unsigned char b;
    do
        b = next(s);
    while (isDigit(b) || b == '-' || b == '.' || b == ',' || isBlank(b));
    s.SeekTo(p);
    return b == 0 || isLineEnd(b) ? TextValueKind::FloatList : TextValueKind::Text;
}

bool ReadTextTagFile(TDBContainer& target, TStream& stream, bool utf8)
{
    Reader reader{stream};
    reader.ReadLevel(target, utf8);
    // A stray "}" at the top level ends the reading before the end.
    return reader.whole && (!stream.IsOpen() || stream.AtEnd());
}
