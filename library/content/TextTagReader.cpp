// Reading a text tag file into a tag tree.
//
// The reader takes the rest of the stream into memory in one go and works
// byte by byte on those bytes, then leaves the stream just behind what it
// read. The bytes follow the stream's own reading rules (see Bytes), so a
// file reads the same as it would straight from the stream: the end reads
// as NUL, like a NUL byte, and ends whatever is being read. Names are
// lower-cased and cut at 511 bytes; number values at 32 bytes, a float list
// at 256; a text value has no limit. The reader tells whether it read the
// whole stream to its end without meeting anything that a rewrite of the
// tree would lose (see Reader::whole). Texts are collected in a buffer of
// the read's own (never one shared between reads, so two threads may read
// tag files at once).
#include "content/TextTagFile.h"

#include "content/FlatDynamicArray.h"
#include "content/KUID.h"
#include "content/NumberScan.h"
#include "content/PathMatch.h"
#include "content/TDBContainer.h"
#include "content/TStream.h"
#include "content/TagNames.h"

#include "host/Text.h"

#include <cstring>
#include <string>

namespace {

constexpr unsigned kMaxNameBytes = 511;
constexpr unsigned kMaxNumberBytes = 32;
constexpr unsigned kMaxListBytes = 256;
constexpr std::uint32_t kFirstLoad = TStream::kBufferSize;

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

// The bytes of the file in memory, read as the stream reads them: a read at
// the end gives NUL and stays there, and a step back at the end (or at the
// start) does nothing.
struct Bytes {
    const unsigned char* data;
    std::size_t size;
    std::size_t at = 0;

    unsigned char Get() { return at < size ? data[at++] : 0; }
    void Unget()
    {
        if (at < size && at > 0)
            --at;
    }
    std::size_t Tell() const { return at; }
    void SeekTo(std::size_t p) { at = p; }
};

// The same reads on a stream, for the classifier on its own.
struct StreamBytes {
    TStream& s;

    unsigned char Get()
    {
        unsigned char c = 0;
        s.ReadByte(c);
        return c;
    }
    std::uint32_t Tell() { return s.Tell(); }
    void SeekTo(std::uint32_t p) { s.SeekTo(p); }
};

// The rest of the stream, from its position to its end.
std::string LoadRest(TStream& s)
{
    std::string bytes;
    for (std::uint32_t ask = kFirstLoad;; ask = ask < (1u << 30) ? ask * 2 : ask) {
        const std::size_t had = bytes.size();
        bytes.resize(had + ask);
        const std::uint32_t before = s.Tell();
        s.ReadBytes(bytes.data() + had, ask);
        const std::uint32_t got = s.Tell() - before;
        bytes.resize(had + got);
        if (got < ask)
            return bytes;
    }
}

// The classifier's reads. It always returns to where it started, so the
// reader meets every byte it looked at again.
template <class Source> unsigned char skipBlanks(Source& s)
{
    unsigned char c;
    do
        c = s.Get();
    while (isBlank(c));
    return c;
}

template <class Source> unsigned char skipBlanksAndLineEnds(Source& s)
{
    unsigned char c;
    do
        c = s.Get();
    while (isBlank(c) || isLineEnd(c));
    return c;
}

template <class Source> TextValueKind Classify(Source& s)
{
    const auto p = s.Tell();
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
        unsigned char b = c == '-' ? s.Get() : c;
        bool dot = false;
        for (; isDigit(b) || b == '.'; b = s.Get())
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
        b = s.Get();
    while (isDigit(b) || b == '-' || b == '.' || b == ',' || isBlank(b));
    s.SeekTo(p);
    return b == 0 || isLineEnd(b) ? TextValueKind::FloatList : TextValueKind::Text;
}

struct Reader {
    explicit Reader(Bytes bytes) : s(bytes) {}

    Bytes s;
    std::string text;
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
        if (s.at >= s.size)
            return 0;
        const unsigned char c = s.data[s.at++];
        if (c == 0)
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
    std::string_view Text() const { return text; }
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
    text.clear();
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
        if (c == 'n' && !text.empty() && text.back() == '\\')
            text.back() = '\n';
        else if (limit == 0 || text.size() < limit)
            text.push_back(char(c));
        else
            whole = false;
        // The run of bytes up to the next one that needs a look of its own
        // is taken in one piece.
        const unsigned char* run = s.data + s.at;
        const unsigned char* const end = s.data + s.size;
        const unsigned char* stop = run;
        if (quoted)
            while (stop < end && *stop != 0 && *stop != 'n' && *stop != '"')
                ++stop;
        else
            while (stop < end && *stop != 0 && *stop != 'n' && *stop != '}' && !isLineEnd(*stop))
                ++stop;
        std::size_t take = std::size_t(stop - run);
        if (limit != 0 && text.size() + take > limit) {
            take = text.size() < limit ? limit - text.size() : 0;
            whole = false;
        }
        text.append(reinterpret_cast<const char*>(run), take);
        s.at += std::size_t(stop - run);
    }
    if (limit != 0 && !text.empty() && text.back() == '\\')
        text.pop_back();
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
        if (text.empty()) {
            target.SetString(name, tagNames().empty);
            break;
        }
        const char* value = text.c_str();
        const std::size_t length = text.size();
        if (WildcardMatch(value, "<KUID:", true)) {
            target.SetKUID(name, KUID(value));
            break;
        }
        if (!utf8 && hasHighBytes(std::string_view(value, length))) {
            target.SetText(name, host::cp1252ToUtf8(std::string_view(value, length)));
            break;
        }
        target.SetText(name, std::string_view(value, length));
        break;
    }
    }
}

void Reader::ReadLevel(TDBContainer& target, bool utf8)
{
    if (!utf8 && s.size - s.at >= 3 && std::memcmp(s.data + s.at, "\xEF\xBB\xBF", 3) == 0) {
        s.at += 3;
        utf8 = true;
    }
    for (;;) {
        const Qor::PString name = ReadName();
        if (name.Length() == 0)
            return;
        const TextValueKind kind = Classify(s);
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
        const std::size_t p = s.Tell();
        if (SkipBlanksAndLineEnds() != '}')
            s.SeekTo(p);
    }
}

} // namespace

TextValueKind ReadValueKind(TStream& stream)
{
    StreamBytes s{stream};
    return Classify(s);
}

bool ReadTextTagFile(TDBContainer& target, TStream& stream, bool utf8)
{
    target.Clear();
    if (!stream.IsOpen())
        return true;
    const std::uint32_t start = stream.Tell();
    const std::string bytes = LoadRest(stream);
    Reader reader(Bytes{reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()});
    reader.ReadLevel(target, utf8);
    stream.SeekTo(start + std::uint32_t(reader.s.Tell()));
    // A stray "}" at the top level ends the reading before the end.
    return reader.whole && stream.AtEnd();
}
