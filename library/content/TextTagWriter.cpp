// Writing a tag tree as a text tag file.
//
// The bytes are fixed: EF BB BF and CR LF first; one record per tag, each
// followed by CR LF; a container as its name, " {", its children one depth
// deeper, and "}" at its own depth; a data tag as its name, tabs up to
// column 56 (at least one), and its value. Integer, float and KUID values
// stand bare; every other text is quoted, with each double quote in it
// turned into an apostrophe and each line feed into the two bytes "\n",
// which the reader turns back into a line feed. A text therefore reads
// back as it was written, and its bytes stay the same across rewrites: the
// format has no escape for a backslash, so a backslash followed by "n" in
// a text always stands for a line feed, as the reader (and the game) take
// it; every other backslash stands as it is. A name is written with "_"
// for every blank, control byte, byte of 0x80 and above, and brace: a brace
// in a name would read back as the start or end of a block and shift every
// tag after it.
// Of several tags with one name, the first is written each time, as a
// lookup by name sees the tree.
//
// The file is built in memory and handed to the stream in one write. A
// block nested as deep as the reader stops at (kTextTagMaxDepth) is not
// written: the whole tree is refused, and nothing reaches the stream.
#include "content/TextTagFile.h"

#include "content/MKBConverter.h"
#include "content/TDBContainer.h"
#include "content/TDBContainerTag.h"
#include "content/TStream.h"

#include <string>

namespace {

constexpr std::size_t kMaxWrittenName = 512;

class Writer {
public:
    explicit Writer(TStream& s) : s(s) {}

    void Record(const MKBChunk& tag, const Qor::PString& name, long depth);
    // Each child of `tag` as a record at `depth`, each followed by CR LF.
    void Children(const MKBChunk& tag, long depth);
    void Put(std::string_view bytes) { out.append(bytes); }

    // Hands the whole file to the stream, or nothing when a part of the
    // tree could not be written.
    bool Flush()
    {
        if (!ok)
            return false;
        if (!out.empty() && out.size() <= 0xFFFFFFFFu)
            s.WriteBytes(out.data(), std::uint32_t(out.size()));
        return out.size() <= 0xFFFFFFFFu;
    }

private:
    void Tabs(long n) { out.append(std::size_t(n), '\t'); }
    void Name(const Qor::PString& name);
    void Value(const MKBChunk& tag);

    TStream& s;
    std::string out;
    bool ok = true;
};

void Writer::Name(const Qor::PString& name)
{
    const std::size_t n = name.Length() < kMaxWrittenName ? name.Length() : kMaxWrittenName;
    const char* text = name.Text();
    for (std::size_t i = 0; i < n; ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        out += c <= 0x20 || c >= 0x80 || c == '{' || c == '}' ? '_' : char(c);
    }
}

void Writer::Value(const MKBChunk& tag)
{
    const MKBDataType type = tag.GetDataType();
    Ref<MKBRawDataCore> text = MKBConverter::Convert(type, tag.GetRawData(), kMKBText);
    const std::string_view value = text ? text->Text() : std::string_view();
    if (value.empty())
        return;
    if (type == kMKBFloat || type == kMKBInt || type == kMKBKUID) {
        out.append(value);
        return;
    }
    out += '"';
    for (char c : value) {
        if (c == '"')
            out += '\'';
        else if (c == '\n')
            out += "\\n"; // the reader's own line feed: the record stays on one line
        else
            out += c;
    }
    out += '"';
}

void Writer::Record(const MKBChunk& tag, const Qor::PString& name, long depth)
{
    if (!ok)
        return;
    Tabs(depth);
    Name(name);
    if (tag.GetDataType() == kMKBContainer) {
        // The reader stops at a block this deep: the tree is refused
        // rather than written so that it reads back in part.
        if (depth >= long(kTextTagMaxDepth)) {
            ok = false;
            return;
        }
        out += " {\r\n";
        Children(tag, depth + 1);
        Tabs(depth);
        out += '}';
        return;
    }
    const long tabs = 7 - long(name.Length() / 8) - depth;
    Tabs(tabs > 1 ? tabs : 1);
    Value(tag);
}

void Writer::Children(const MKBChunk& tag, long depth)
{
    // A tree built in memory is walked along its entries, the first entry
    // of each name found by comparing pooled names; any other chunk by
    // index and name.
    if (const auto* container = dynamic_cast<const TDBContainerTag*>(&tag)) {
        const auto& entries = container->Entries();
        for (const TDBContainerTag::Entry& e : entries) {
            if (!ok)
                return;
            const MKBChunk* first = nullptr;
            for (const TDBContainerTag::Entry& f : entries) {
                if (f.name == e.name) {
                    first = f.child.Get();
                    break;
                }
            }
            Record(*first, e.name, depth);
            Put("\r\n");
        }
        return;
    }
    for (unsigned i = 0, n = tag.Count(); i < n && ok; ++i) {
        const Qor::PString childName = tag.GetName(i);
        Record(*tag.Find(childName), childName, depth);
        Put("\r\n");
    }
}

} // namespace

bool WriteTextTagFile(const TDBContainer& source, TStream& stream)
{
    Ref<MKBChunk> root = source.GetChunk();
    if (!root)
        return true;
    Writer writer(stream);
    writer.Put("\xEF\xBB\xBF\r\n");
    writer.Children(*root, 0);
    return writer.Flush();
}
