// Writing a tag tree as a text tag file.
//
// The bytes are fixed: EF BB BF and CR LF first; one record per tag, each
// followed by CR LF; a container as its name, " {", its children one depth
// deeper, and "}" at its own depth; a data tag as its name, tabs up to
// column 56 (at least one), and its value. Integer, float and KUID values
// stand bare; every other text is quoted, with each double quote in it
// turned into an apostrophe. Line ends and backslashes inside a text are
// written as they stand: inside quotes the reader takes line ends as
// ordinary bytes. The format has no escape for a backslash, so a backslash
// followed by "n" in a text reads back as a line feed, as the reader (and
// the game) take it, and the next rewrite writes that line feed. A name is
// written with "_" for every blank, control byte and byte of 0x80 and
// above. Two braces go the same way, to mend names that read back as
// something else: every "}", at which the reader ends the name and then
// the block, losing the tags after it; and a "{" that begins a name, which
// the reader takes for the block of a tag before it that has no value
// (a bare name), into which every tag after it would then move. A "{"
// further into a name is read as a byte of the name and written as itself.
// Of several tags with one name, the first is written each time, as a
// lookup by name sees the tree.
//
// The file is built in memory and handed to the stream in one write. A
// block nested as deep as the reader stops at (kTextTagMaxDepth), a name
// longer than the reader keeps (kTextTagMaxName), or an empty name (which
// the binary form holds), is not written: the whole tree is refused, and
// nothing reaches the stream. So is a list of values that the reader would
// cut (longer than kTextTagMaxList, even for floats written without the
// "0" in front of each dot, as they are only where "%g" makes the list too
// long), and, where the caller asks for it, a tag holding data that no
// value of the form holds (raw data); otherwise that is written as its bare
// name. So is a tree whose file would be larger than the reader reads of
// one (host::kMostTextFileBytes): the tag at which the file grows past it
// is named, and the writer leaves errno EFBIG, which a replacement takes
// for its cause. Each refusal is a warning of the "TagFile" log channel,
// naming the tag and the cause.
//
// Integer, float and KUID values are written straight into the file's
// buffer by the text functions the converters to text use themselves
// (TagValueText), and texts straight from the tag's bytes, so a value costs
// no block of its own; other types go through MKBConverter::Convert. Each
// record is written after one check of the room it can take at most, and
// the file's size is held to the bound after each record, so a tree far
// larger than the bound never has more than one record past it built.
#include "content/tagfiles/TextTagFile.h"

#include "content/streams/TStream.h"
#include "content/tags/MKBConverter.h"
#include "content/tags/TDBContainer.h"
#include "content/tags/TDBContainerTag.h"
#include "content/values/TagValueText.h"

#include "Qor/Tarvik/diagnostics/Log.h"

#include "host/BoundedRead.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <string_view>
#include <vector>

namespace dapplex {

namespace {

// Past the name: the tabs up to the value, or " {"; and CR LF.
constexpr std::size_t kMaxRecordFrame = 7 + 2;
constexpr std::size_t kFetchAhead = 4;

// The byte a name byte is written as.
struct NameBytes {
    char byte[256];
    constexpr NameBytes() : byte()
    {
        for (int c = 0; c < 256; ++c)
            byte[c] = c <= 0x20 || c >= 0x80 || c == '}' ? '_' : char(c);
    }
};
constexpr NameBytes kNameBytes;

// The growing bytes of the file. Room(n) makes sure n more bytes fit and
// gives the place to write them; Advance takes the end of what was written.
class Output {
public:
    Output() = default;
    Output(const Output&) = delete;
    Output& operator=(const Output&) = delete;
    ~Output() { std::free(begin); }

    char* Room(std::size_t n)
    {
        if (std::size_t(end - at) < n)
            Grow(n);
        return at;
    }
    void Advance(char* written) { at = written; }
    void Put(std::string_view bytes)
    {
        std::memcpy(Room(bytes.size()), bytes.data(), bytes.size());
        at += bytes.size();
    }
    const char* Data() const { return begin; }
    std::size_t Size() const { return std::size_t(at - begin); }

private:
    void Grow(std::size_t n)
    {
        const std::size_t used = Size();
        std::size_t capacity = std::size_t(end - begin);
        capacity = capacity ? capacity : std::size_t(64) * 1024;
        while (capacity - used < n)
            capacity *= 2;
        char* grown = static_cast<char*>(std::realloc(begin, capacity));
        if (!grown)
            throw std::bad_alloc();
        begin = grown;
        at = grown + used;
        end = grown + capacity;
    }

    char* begin = nullptr;
    char* at = nullptr;
    char* end = nullptr;
};

char* tabs(char* p, long n)
{
    std::memset(p, '\t', std::size_t(n));
    return p + n;
}

// The file is held to the bound, which a stream's 32-bit count takes.
static_assert(host::kMostTextFileBytes <= 0xFFFFFFFFu);

class Writer {
public:
    explicit Writer(TextlessData textless) : textless(textless) {}

    // Each child of `tag` as a record at `depth`.
    void Children(const MKBChunk& tag, long depth);
    void Put(std::string_view bytes) { out.Put(bytes); }

    // True while every record so far could be written.
    bool Written() const { return ok; }
    // Hands the whole file to the stream, or nothing when a part of the
    // tree could not be written (errno then the refusal's cause, where it
    // has one).
    bool Flush(TStream& s)
    {
        if (!ok) {
            if (cause != 0)
                errno = cause;
            return false;
        }
        if (out.Size() > 0)
            s.WriteBytes(out.Data(), std::uint32_t(out.Size()));
        return true;
    }

private:
    // The tag's record at `depth`, then CR LF.
    void Record(const MKBChunk& tag, const Qor::PString& name, long depth);
    // The first entry of each entry's name in a container built in memory,
    // pushed on `firsts` in list order.
    void FirstOfEachName(const TDBContainerTag& container);

    static char* Name(char* p, const Qor::PString& name);
    // Refuses the tree for the tag `name`, for the cause `why`; `error`,
    // when not 0, is the errno the refusal leaves.
    void Refuse(const Qor::PString& name, const char* why, int error = 0);
    // Refuses the tree for the tag `name` when the file would be larger
    // than the reader reads: it holds more already, or `more` bytes will
    // follow.
    void HoldToBound(const Qor::PString& name, std::size_t more = 0);

    const TextlessData textless;
    Output out;
    bool ok = true;
    int cause = 0;

    // The stack of FirstOfEachName's answers, one run per open container.
    std::vector<const MKBChunk*> firsts;
    // A table of names met in the current container, for containers too
    // large to look back along; a slot is in use when it holds this
    // container's stamp.
    struct Seen {
        const void* name;
        const MKBChunk* first;
        unsigned stamp;
    };
    std::vector<Seen> seen;
    unsigned stamp = 0;
};

char* Writer::Name(char* p, const Qor::PString& name)
{
    const std::size_t n = name.Length();
    const unsigned char* text = reinterpret_cast<const unsigned char*>(name.Text());
    for (std::size_t i = 0; i < n; ++i)
        p[i] = kNameBytes.byte[text[i]];
    if (n > 0 && p[0] == '{')
        p[0] = '_';
    return p + n;
}

// The text of a text tag: its bytes up to the first NUL.
std::string_view storedText(const MKBChunk& tag)
{
    const char* data = static_cast<const char*>(tag.GetDataPointer());
    const std::uint32_t size = data ? tag.GetDataSize() : 0;
    if (size == 0)
        return {};
    const void* nul = std::memchr(data, 0, size);
    return std::string_view(data, nul ? std::size_t(static_cast<const char*>(nul) - data) : size);
}

// True when the reader takes the written values for a float list: digits,
// signs, dots and commas only.
bool readsAsList(const char* begin, const char* end)
{
    for (const char* p = begin; p < end; ++p)
        if (!(*p >= '0' && *p <= '9') && *p != '-' && *p != '.' && *p != ',')
            return false;
    return true;
}

char* quoted(char* p, std::string_view text)
{
    *p++ = '"';
    for (char c : text)
        *p++ = c == '"' ? '\'' : c;
    *p++ = '"';
    return p;
}

void Writer::Refuse(const Qor::PString& name, const char* why, int error)
{
    ok = false;
    cause = error;
    Qor::LogClient* log = Qor::Log::GetClient("TagFile");
    if (log && log->Accepts(Qor::LogClient::LevelWarn)) {
        log->messageLevel = Qor::LogClient::LevelWarn;
        const int shown = int(std::min<std::size_t>(name.Length(), 64));
        log->OutputString("Text tag file not written: the tag '%.*s%s' %s", shown, name.Length() ? name.Text() : "",
                          name.Length() > std::size_t(shown) ? "..." : "", why);
    }
}

void Writer::HoldToBound(const Qor::PString& name, std::size_t more)
{
    if (out.Size() <= host::kMostTextFileBytes && more <= host::kMostTextFileBytes - out.Size())
        return;
    const std::string why =
        "takes the file past the " + std::to_string(host::kMostTextFileBytes) + " bytes that its reader reads";
    Refuse(name, why.c_str(), EFBIG);
}

void Writer::Record(const MKBChunk& tag, const Qor::PString& name, long depth)
{
    if (!ok)
        return;
    // Read back, a longer name would be cut, and the tag would come back
    // under another name; an empty one has no written form at all (a
    // container's " {" would read as a name and its "}" end the file, a
    // value would read as a tag it names): the tree is refused.
    if (name.Length() == 0 || name.Length() > kTextTagMaxName) {
        Refuse(name, name.Length() == 0 ? "has no name" : "has a name longer than the reader keeps");
        return;
    }
    const MKBDataType type = tag.GetDataType();
    if (type == kMKBContainer) {
        // The reader stops at a block this deep: the tree is refused
        // rather than written so that it reads back in part.
        if (depth >= long(kTextTagMaxDepth)) {
            Refuse(name, "lies deeper than the reader follows");
            return;
        }
        char* p = out.Room(std::size_t(depth) + name.Length() + kMaxRecordFrame);
        p = Name(tabs(p, depth), name);
        std::memcpy(p, " {\r\n", 4);
        out.Advance(p + 4);
        Children(tag, depth + 1);
        if (!ok)
            return;
        p = tabs(out.Room(std::size_t(depth) + 3), depth);
        std::memcpy(p, "}\r\n", 3);
        out.Advance(p + 3);
        HoldToBound(name);
        return;
    }

    // Numbers and KUIDs stand bare; any other text is quoted.
    const bool bare = type == kMKBFloat || type == kMKBInt || type == kMKBKUID;
    const auto* data = bare ? static_cast<const unsigned char*>(tag.GetDataPointer()) : nullptr;
    const std::uint32_t size = bare ? tag.GetDataSize() : 0;
    std::string_view text;
    Ref<MKBRawDataCore> converted;
    std::size_t room = 0;
    if (bare) {
        room = dapplex::MaxTextLength(type, size);
    } else if (type != kMKBEmpty) {
        if (type == kMKBText) {
            text = storedText(tag);
        } else {
            converted = MKBConverter::Convert(type, tag.GetRawData(), kMKBText);
            text = converted ? converted->Text() : std::string_view();
            // Bytes without a text would be written as the bare name.
            if (text.empty() && textless == TextlessData::Refused && tag.GetDataSize() > 0) {
                Refuse(name, "holds data that the text form has no value for");
                return;
            }
        }
        room = text.empty() ? 0 : 2 + text.size();
        // A text alone past the bound is refused before room is made for it.
        HoldToBound(name, room);
        if (!ok)
            return;
    }

    char* p = out.Room(std::size_t(depth) + name.Length() + kMaxRecordFrame + room);
    p = Name(tabs(p, depth), name);
    const long t = 7 - long(name.Length() / 8) - depth;
    p = tabs(p, t > 1 ? t : 1);
    char* const value = p;
    if (type == kMKBInt)
        p = dapplex::WriteIntValues(data, size, p);
    else if (type == kMKBFloat)
        p = dapplex::WriteFloatValues(data, size, p);
    // Several values make a float list to the reader, which keeps only so
    // much of one (a value in exponent form makes the line a text, which it
    // keeps whole).
    if ((type == kMKBInt || type == kMKBFloat) && std::size_t(p - value) > kTextTagMaxList && readsAsList(value, p)) {
        if (type == kMKBFloat)
            p = dapplex::WriteShortFloatValues(data, size, value);
        if (std::size_t(p - value) > kTextTagMaxList) {
            Refuse(name, "holds a list of values longer than the reader keeps");
            return;
        }
    }
    if (type == kMKBKUID)
        p = dapplex::KUIDOfTagData(data, size).WriteText(p);
    else if (!text.empty())
        p = quoted(p, text);
    *p++ = '\r';
    *p++ = '\n';
    out.Advance(p);
    HoldToBound(name);
}

void Writer::FirstOfEachName(const TDBContainerTag& container)
{
    const auto& entries = container.Entries();
    // A few entries are looked back along; more through the table.
    constexpr std::size_t kLookBack = 8;
    const std::size_t n = container.Count();
    if (n <= kLookBack) {
        const TDBContainerTag::Entry* met[kLookBack];
        std::size_t i = 0;
        for (const auto& e : entries) {
            const MKBChunk* first = e.child.Get();
            for (std::size_t j = 0; j < i; ++j) {
                if (met[j]->name == e.name) {
                    first = met[j]->child.Get();
                    break;
                }
            }
            met[i++] = &e;
            firsts.push_back(first);
        }
        return;
    }
    std::size_t size = 16;
    while (size < 2 * n)
        size *= 2;
    if (seen.size() < size)
        seen.resize(size, Seen{nullptr, nullptr, 0});
    if (++stamp == 0) {
        for (Seen& slot : seen)
            slot.stamp = 0;
        stamp = 1;
    }
    const std::size_t mask = size - 1;
    for (const auto& e : entries) {
        const void* key = e.name.GetNode();
        std::size_t slot = std::size_t((std::uintptr_t(key) >> 4) * 0x9E3779B97F4A7C15ull) & mask;
        while (seen[slot].stamp == stamp && seen[slot].name != key)
            slot = (slot + 1) & mask;
        if (seen[slot].stamp != stamp)
            seen[slot] = Seen{key, e.child.Get(), stamp};
        firsts.push_back(seen[slot].first);
    }
}

void Writer::Children(const MKBChunk& tag, long depth)
{
    // A tree built in memory is walked along its entries, the first entry
    // of each name found by comparing pooled names; any other chunk by its
    // own walk of its names.
    if (const auto* container = dynamic_cast<const TDBContainerTag*>(&tag)) {
        const std::size_t base = firsts.size();
        FirstOfEachName(*container);
        const std::size_t end = firsts.size();
        std::size_t i = base;
        for (const auto& e : container->Entries()) {
            if (!ok)
                break;
            // The tags lie apart in memory: the next few are fetched while
            // this one is written.
            if (i + kFetchAhead < end)
                __builtin_prefetch(firsts[i + kFetchAhead]);
            Record(*firsts[i++], e.name, depth);
        }
        firsts.resize(base);
        return;
    }
    // One walk of the list: asking a view of a binary file for each index's
    // name and child would walk its records twice per child.
    tag.ForEachNamed([&](const Qor::PString& childName, const Ref<MKBChunk>& child) {
        Record(*child, childName, depth);
        return ok;
    });
}

// The whole file of `root` built by `writer`; false when it was refused.
bool build(Writer& writer, const MKBChunk& root)
{
    writer.Put("\xEF\xBB\xBF\r\n");
    writer.Children(root, 0);
    return writer.Written();
}

} // namespace

bool WriteTextTagFile(const TDBContainer& source, TStream& stream, TextlessData textless)
{
    Ref<MKBChunk> root = source.GetChunk();
    if (!root)
        return true;
    Writer writer(textless);
    build(writer, *root);
    return writer.Flush(stream);
}

bool TextTagFileWritable(const TDBContainer& source, TextlessData textless)
{
    Ref<MKBChunk> root = source.GetChunk();
    if (!root)
        return true;
    Writer writer(textless);
    return build(writer, *root);
}

} // namespace dapplex
