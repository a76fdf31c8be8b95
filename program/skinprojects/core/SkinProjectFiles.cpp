// Writing and reading "skin.dat" and "colormap.dat".
#include "skinprojects/core/SkinProjectFiles.h"

#include "skinprojects/core/ValueLines.h"
#include "skinprojects/core/VersionText.h"

#include "document/core/ColourMap.h"

#include "host/AtomicFile.h"
#include "host/BoundedRead.h"
#include "host/Text.h"

#include <cerrno>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <vector>

namespace skinprojects {

using document::clsFontLayers;
using document::clsFontProperties;
using document::clsImageLayers;
using document::clsImageProperties;

namespace {

constexpr const char* kNoLink = "NOTHING";

// A fill may leave as many entries in a colour map as "colormap.dat" keeps
// of the longest the program writes (six numbers of three digits, five tabs)
// with their line ends, after the version line.
static_assert(kProjectFileVersion.size() + 2 +
                  document::kMostFilledColourMapEntries * (sizeof("255\t255\t255\t255\t255\t255") - 1 + 2) <=
              kMostProjectFileBytes);

// One line of a record: the record's field, and whether only files of 1.2
// and later carry it. The field's type decides how the line is written and
// read (LineWriter::field, LineReader::field).
template <class Member>
struct Field {
    constexpr Field(Member member, bool onlyNewer = false) : member(member), onlyNewer(onlyNewer) {}
    Member member;
    bool onlyNewer;
};

// The records of "skin.dat", one field a line in the order of the lines; the
// writer and the reader both go through these tables. A layer's record (a
// link block follows it in the newer files):
constexpr std::tuple kFontRecord{
    Field{&clsFontProperties::LayerText},     Field{&clsFontProperties::DisplayView},
    Field{&clsFontProperties::FontBold},      Field{&clsFontProperties::FontColor},
    Field{&clsFontProperties::BackColor},     Field{&clsFontProperties::UseBackColor, true},
    Field{&clsFontProperties::FontItalic},    Field{&clsFontProperties::FontName},
    Field{&clsFontProperties::FontSize},      Field{&clsFontProperties::FontStrikethru},
    Field{&clsFontProperties::FontUnderline}, Field{&clsFontProperties::Key},
    Field{&clsFontProperties::X},             Field{&clsFontProperties::Y},
    Field{&clsFontProperties::MirrorStyle, true}};
constexpr std::tuple kImageRecord{
    Field{&clsImageProperties::LayerText}, Field{&clsImageProperties::DisplayView},
    Field{&clsImageProperties::Key},       Field{&clsImageProperties::path},
    Field{&clsImageProperties::Mirroring}, Field{&clsImageProperties::X},
    Field{&clsImageProperties::Y},         Field{&clsImageProperties::MirrorStyle, true}};
// The link block of a layer with a clone, written from the clone's record
// and read into a placeholder.
template <class Record>
constexpr std::tuple kLinkBlock{Field{&Record::Key}, Field{&Record::LayerText}, Field{&Record::DisplayView},
                                Field{&Record::X}, Field{&Record::Y}};

// Writes or reads, as `lines` is a LineWriter or a LineReader, the fields of
// `record` that the table names, in its order; the fields that only the
// newer files carry are passed over when `newer` is false.
template <class Lines, class Record, class Table>
void eachField(Lines& lines, Record& record, const Table& table, bool newer)
{
    std::apply(
        [&](const auto&... field) {
            const auto one = [&](const auto& f) {
                if (newer || !f.onlyNewer)
                    lines.field(record.*f.member);
            };
            (one(field), ...);
        },
        table);
}

class LineWriter {
public:
    void text(std::string_view utf8) { line(lineOf(utf8)); }
    // The bytes of the line that text() writes for `utf8`.
    static std::string lineOf(std::string_view utf8) { return host::utf8ToCp1252(singleLine(utf8)); }
    void whole(long value) { line(formatWholeNumber(value)); }
    std::string take() { return std::move(bytes_); }

    // A record's field: a text, a view, a colour (as its signed 32-bit
    // number), a single-precision number or a Boolean.
    void field(const std::string& value) { text(value); }
    void field(std::int16_t value) { whole(value); }
    void field(std::uint32_t value) { whole(long(std::int32_t(value))); }
    void field(float value) { line(formatSingle(value)); }
    void field(bool value) { line(formatBoolean(value)); }
    template <class Other>
    void field(const Other&) = delete;

private:
    void line(const std::string& bytes)
    {
        bytes_ += bytes;
        bytes_ += "\r\n";
    }
    std::string bytes_;
};

// A link to a record whose key line comes out as "NOTHING" (a key that
// differs from it only by line breaks, say) is written as no link: its block
// would read back as no link followed by four stray lines, which the reader
// would take for the next layer or count.
template <typename Record>
void writeLink(LineWriter& out, const Record* linked)
{
    if (linked && LineWriter::lineOf(linked->Key) != kNoLink)
        eachField(out, *linked, kLinkBlock<Record>, true);
    else
        out.text(kNoLink);
}

// One list of "skin.dat": its count, then each layer's record and link block.
template <class Layers, class Table>
void writeLayers(LineWriter& out, const Layers& layers, const Table& record)
{
    out.whole(long(layers.Count()));
    for (const auto& layer : layers) {
        eachField(out, layer, record, true);
        writeLink(out, layer.LinkedLayer);
    }
}

class LineReader {
public:
    explicit LineReader(std::string_view bytes) : bytes_(bytes) {}

    // The next line, in UTF-8; nullopt at the end of the file.
    std::optional<std::string> next()
    {
        const std::optional<std::string_view> line = host::takeLine(bytes_);
        if (!line)
            return std::nullopt;
        return host::cp1252ToUtf8(*line);
    }
    bool atEnd() const { return bytes_.empty(); }
    // Passes over the next line when it is `line`; answers whether it did.
    bool skip(std::string_view line)
    {
        LineReader ahead = *this;
        if (ahead.next() != line)
            return false;
        *this = ahead;
        return true;
    }

    // Each reader below leaves the field as it was when the line is missing
    // or does not convert, and answers whether a line was there.
    bool text(std::string& field)
    {
        auto line = next();
        if (line)
            field = std::move(*line);
        return bool(line);
    }
    // A record's field, read as LineWriter::field writes it.
    bool field(std::string& value) { return text(value); }
    bool field(std::int16_t& value) { return whole(value, -32768, 32767); }
    bool field(std::uint32_t& value)
    {
        long number = long(std::int32_t(value));
        const bool there = whole(number, -2147483648L, 2147483647L);
        value = std::uint32_t(std::int32_t(number));
        return there;
    }
    bool field(float& value)
    {
        auto line = next();
        if (line)
            if (auto v = parseDecimal(*line))
                value = float(*v);
        return bool(line);
    }
    bool field(bool& value)
    {
        auto line = next();
        if (line)
            if (auto v = parseBoolean(*line))
                value = *v;
        return bool(line);
    }
    template <class Other>
    bool field(Other&) = delete;

    long count()
    {
        auto line = next();
        if (!line)
            return 0;
        const long n = parseCount(*line);
        return n < 0 || n > kMostLayers ? 0 : n;
    }

private:
    template <typename Int>
    bool whole(Int& field, long low, long high)
    {
        auto line = next();
        if (line)
            if (auto v = parseWholeNumber(*line, low, high))
                field = Int(*v);
        return bool(line);
    }

    std::string_view bytes_; // what is left to read
};

// A link block, or none for "NOTHING" or the end of the file.
std::optional<LayerLinkPlaceholder> readLink(LineReader& in)
{
    if (in.atEnd() || in.skip(kNoLink))
        return std::nullopt;
    LayerLinkPlaceholder link;
    eachField(in, link, kLinkBlock<LayerLinkPlaceholder>, true);
    return link;
}

// One list of "skin.dat": its count, then for each layer (up to the count,
// or the end of the bytes) its record and, in the newer files, its link
// block. Each layer starts unlinked, with its placeholder in `links`.
template <class Layers, class Table>
void readLayers(LineReader& in, bool newer, Layers& layers, std::vector<std::optional<LayerLinkPlaceholder>>& links,
                const Table& record)
{
    const long count = in.count();
    for (long i = 0; i < count && !in.atEnd(); ++i) {
        eachField(in, *layers.Add("", ""), record, newer);
        links.push_back(newer ? readLink(in) : std::nullopt);
    }
}

// Whether the link block `link` describes `layer` in all five of its lines.
template <class Record>
bool describesWhole(const Record& layer, const LayerLinkPlaceholder& link)
{
    return layer.Key == link.Key && layer.LayerText == link.LayerText && layer.DisplayView == link.DisplayView &&
           layer.X == link.X && layer.Y == link.Y;
}

// Points the LinkedLayer of every layer with a placeholder at a layer of the
// list that `describes` says the placeholder names; where none does, at a
// record made from the placeholder, which the list keeps.
//
// Key, view and position alone often name several layers: a new logo starts
// at (0, 0) of its view, so two logos added with clones leave both clones at
// (0, 0) of the opposite view, and taking the last layer named would link
// both logos to the second clone (and a Delete of the first logo would take
// the second one's clone with it). So a layer is first paired with its true
// partner: among the layers named, one whose text is the link block's, whose
// clone style is its own and whose own link block describes it back, not
// paired yet; of those, one whose content (`sameContent`: the logo's file
// and size, the text's font and colours) is its own, then the first, as a
// clone is added right after its layer. The two are linked to each other.
// Only where no such partner is left does the last layer named win.
template <class Layers, class Describes, class SameContent>
void relink(Layers& layers, const std::vector<std::optional<LayerLinkPlaceholder>>& links, Describes describes,
            SameContent sameContent)
{
    using Record = std::remove_reference_t<decltype(*layers.begin())>;
    std::vector<Record*> records;
    for (Record& layer : layers)
        records.push_back(&layer);
    std::vector<bool> paired(records.size(), false);
    for (std::size_t i = 0; i < records.size(); ++i) {
        const auto& link = links[i];
        if (!link || paired[i])
            continue;
        Record& layer = *records[i];
        Record* named = nullptr;
        std::optional<std::size_t> partner;
        bool partnerAlike = false;
        for (std::size_t j = 0; j < records.size(); ++j) {
            Record& candidate = *records[j];
            if (!describes(candidate, *link))
                continue;
            named = &candidate;
            if (j == i || paired[j] || !links[j] || candidate.LayerText != link->LayerText ||
                candidate.MirrorStyle != layer.MirrorStyle || !describesWhole(layer, *links[j]))
                continue;
            const bool alike = sameContent(layer, candidate);
            if (!partner || (alike && !partnerAlike)) {
                partner = j;
                partnerAlike = alike;
            }
        }
        if (partner) {
            layer.LinkedLayer = records[*partner];
            records[*partner]->LinkedLayer = &layer;
            paired[i] = paired[*partner] = true;
            continue;
        }
        if (!named) {
            auto placeholder = std::make_unique<Record>();
            placeholder->Key = link->Key;
            placeholder->LayerText = link->LayerText;
            placeholder->DisplayView = link->DisplayView;
            placeholder->X = link->X;
            placeholder->Y = link->Y;
            named = layers.keepPlaceholder(std::move(placeholder));
        }
        layer.LinkedLayer = named;
    }
}

// The bytes of a file when there are some and its reader takes them back
// whole; else nothing, with EFBIG in `cause`.
std::optional<std::string> keptWhole(std::optional<std::string> bytes, int* cause)
{
    if (bytes && bytes->size() <= kMostProjectFileBytes)
        return bytes;
    if (cause)
        *cause = EFBIG;
    return std::nullopt;
}

} // namespace

std::optional<std::string> ColourMapFileBytes(const std::vector<std::string>& entries, int* cause)
{
    LineWriter out;
    out.text(kProjectFileVersion);
    for (const std::string& entry : entries)
        out.text(entry);
    return keptWhole(out.take(), cause);
}

std::optional<std::string> SkinFileBytes(const std::string& templateKuid, const std::string& baseKuid,
                                         const clsFontLayers& fonts, const clsImageLayers& images, int* cause)
{
    std::optional<std::string> bytes;
    if (fonts.Count() <= std::size_t(kMostLayers) && images.Count() <= std::size_t(kMostLayers)) {
        LineWriter out;
        out.text(kProjectFileVersion);
        out.text(templateKuid + "\\" + baseKuid);
        writeLayers(out, fonts, kFontRecord);
        writeLayers(out, images, kImageRecord);
        bytes = out.take();
    }
    return keptWhole(std::move(bytes), cause);
}

bool WriteColourMapFile(const std::string& path, const std::vector<std::string>& entries, int* cause)
{
    const std::optional<std::string> bytes = ColourMapFileBytes(entries, cause);
    return bytes && host::replaceFileAtomically(path, *bytes, cause);
}

bool WriteSkinFile(const std::string& path, const std::string& templateKuid, const std::string& baseKuid,
                   const clsFontLayers& fonts, const clsImageLayers& images, int* cause)
{
    const std::optional<std::string> bytes = SkinFileBytes(templateKuid, baseKuid, fonts, images, cause);
    return bytes && host::replaceFileAtomically(path, *bytes, cause);
}

SkinFileContents ParseSkinFile(std::string_view bytes)
{
    SkinFileContents out;
    LineReader in(bytes);
    in.text(out.version);
    in.text(out.kuidLine);
    const bool newer = CarriesVersion12Fields(out.version);

    readLayers(in, newer, out.fonts, out.fontLinks, kFontRecord);
    readLayers(in, newer, out.images, out.imageLinks, kImageRecord);
    return out;
}

SkinFileContents ReadSkinFile(const std::string& path, int* cause)
{
    std::string bytes;
    if (!host::readWholeFile(path, bytes, kMostProjectFileBytes, cause))
        bytes.clear();
    return ParseSkinFile(bytes);
}

void RelinkLayers(SkinFileContents& contents)
{
    relink(contents.fonts, contents.fontLinks, describesWhole<clsFontProperties>,
           [](const clsFontProperties& a, const clsFontProperties& b) {
               return a.FontName == b.FontName && a.FontSize == b.FontSize && a.FontBold == b.FontBold &&
                      a.FontItalic == b.FontItalic && a.FontStrikethru == b.FontStrikethru &&
                      a.FontUnderline == b.FontUnderline && a.FontColor == b.FontColor && a.BackColor == b.BackColor &&
                      a.UseBackColor == b.UseBackColor;
           });
    relink(
        contents.images, contents.imageLinks,
        [](const clsImageProperties& layer, const LayerLinkPlaceholder& link) {
            return layer.Key == link.Key && layer.DisplayView == link.DisplayView && layer.X == link.X &&
                   layer.Y == link.Y;
        },
        [](const clsImageProperties& a, const clsImageProperties& b) {
            return a.path == b.path && a.Width == b.Width && a.Height == b.Height;
        });
}

std::vector<std::string> ParseColourMapFile(std::string_view bytes)
{
    std::vector<std::string> entries;
    LineReader in(bytes);
    in.next();
    while (auto line = in.next())
        entries.push_back(std::move(*line));
    return entries;
}

std::vector<std::string> ReadColourMapFile(const std::string& path, int* cause)
{
    std::string bytes;
    if (!host::readWholeFile(path, bytes, kMostProjectFileBytes, cause))
        return {};
    return ParseColourMapFile(bytes);
}

} // namespace skinprojects
