// Writing and reading "skin.dat" and "colormap.dat".
#include "skinprojects/core/SkinProjectFiles.h"

#include "skinprojects/core/ValueLines.h"
#include "skinprojects/core/VersionText.h"

#include "host/AtomicFile.h"
#include "host/Text.h"

namespace skinprojects {

using document::clsFontLayers;
using document::clsFontProperties;
using document::clsImageLayers;
using document::clsImageProperties;

namespace {

constexpr long kMaxRecords = 32767;
constexpr const char* kNoLink = "NOTHING";

class LineWriter {
public:
    void text(std::string_view utf8) { line(host::utf8ToCp1252(singleLine(utf8))); }
    void whole(long value) { line(formatWholeNumber(value)); }
    void single(float value) { line(formatSingle(value)); }
    void boolean(bool value) { line(formatBoolean(value)); }
    std::string take() { return std::move(bytes_); }

private:
    void line(const std::string& bytes)
    {
        bytes_ += bytes;
        bytes_ += "\r\n";
    }
    std::string bytes_;
};

template <typename Record>
void writeLink(LineWriter& out, const Record* linked)
{
    if (!linked) {
        out.text(kNoLink);
        return;
    }
    out.text(linked->Key);
    out.text(linked->LayerText);
    out.whole(linked->DisplayView);
    out.single(linked->X);
    out.single(linked->Y);
}

// One list of "skin.dat": its count, then for each layer its text and view,
// the fields that `writeFields` writes, its mirror style and its link block.
template <class Layers, class WriteFields>
void writeLayers(LineWriter& out, const Layers& layers, WriteFields writeFields)
{
    out.whole(long(layers.Count()));
    for (const auto& layer : layers) {
        out.text(layer.LayerText);
        out.whole(layer.DisplayView);
        writeFields(layer);
        out.single(layer.MirrorStyle);
        writeLink(out, layer.LinkedLayer);
    }
}

class LineReader {
public:
    explicit LineReader(std::string_view bytes) : bytes_(bytes) {}

    // The next line, in UTF-8; nullopt at the end of the file.
    std::optional<std::string> next()
    {
        if (at_ >= bytes_.size())
            return std::nullopt;
        std::size_t end = bytes_.find('\n', at_);
        if (end == std::string_view::npos)
            end = bytes_.size();
        std::string_view line = bytes_.substr(at_, end - at_);
        at_ = end + 1;
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        return host::cp1252ToUtf8(line);
    }
    bool atEnd() const { return at_ >= bytes_.size(); }

    // Each reader below leaves the field as it was when the line is missing
    // or does not convert, and answers whether a line was there.
    bool text(std::string& field)
    {
        auto line = next();
        if (line)
            field = std::move(*line);
        return bool(line);
    }
    template <typename Int>
    bool whole(Int& field, long low, long high)
    {
        auto line = next();
        if (line)
            if (auto v = parseWholeNumber(*line, low, high))
                field = Int(*v);
        return bool(line);
    }
    bool view(std::int16_t& field) { return whole(field, -32768, 32767); }
    bool colour(std::uint32_t& field)
    {
        long value = long(std::int32_t(field));
        const bool there = whole(value, -2147483648L, 2147483647L);
        field = std::uint32_t(std::int32_t(value));
        return there;
    }
    bool single(float& field)
    {
        auto line = next();
        if (line)
            if (auto v = parseDecimal(*line))
                field = float(*v);
        return bool(line);
    }
    bool boolean(bool& field)
    {
        auto line = next();
        if (line)
            if (auto v = parseBoolean(*line))
                field = *v;
        return bool(line);
    }
    long count()
    {
        auto line = next();
        if (!line)
            return 0;
        const long n = parseCount(*line);
        return n < 0 || n > kMaxRecords ? 0 : n;
    }

private:
    std::string_view bytes_;
    std::size_t at_ = 0;
};

std::optional<LayerLinkPlaceholder> readLink(LineReader& in)
{
    std::string first;
    if (!in.text(first) || first == kNoLink)
        return std::nullopt;
    LayerLinkPlaceholder link;
    link.Key = first;
    in.text(link.LayerText);
    in.view(link.DisplayView);
    in.single(link.X);
    in.single(link.Y);
    return link;
}

// One list of "skin.dat": its count, then for each layer (up to the count,
// or the end of the bytes) the layer's text and view, the fields that
// `readFields` reads, and in the newer files its mirror style and link
// block. Each layer starts unlinked, with its placeholder in `links`.
template <class Layers, class ReadFields>
void readLayers(LineReader& in, bool newer, Layers& layers, std::vector<std::optional<LayerLinkPlaceholder>>& links,
                ReadFields readFields)
{
    const long count = in.count();
    for (long i = 0; i < count && !in.atEnd(); ++i) {
        std::string text;
        in.text(text);
        auto& layer = *layers.Add("", text);
        in.view(layer.DisplayView);
        readFields(layer);
        layer.LinkedLayer = nullptr;
        std::optional<LayerLinkPlaceholder> link;
        if (newer) {
            in.single(layer.MirrorStyle);
            link = readLink(in);
        }
        links.push_back(std::move(link));
    }
}

} // namespace

std::string ColourMapFileBytes(const std::vector<std::string>& entries)
{
    LineWriter out;
    out.text(kProjectFileVersion);
    for (const std::string& entry : entries)
        out.text(entry);
    return out.take();
}

std::string SkinFileBytes(const std::string& templateKuid, const std::string& baseKuid, const clsFontLayers& fonts,
                          const clsImageLayers& images)
{
    LineWriter out;
    out.text(kProjectFileVersion);
    out.text(templateKuid + "\\" + baseKuid);
    writeLayers(out, fonts, [&](const clsFontProperties& layer) {
        out.boolean(layer.FontBold);
        out.whole(long(std::int32_t(layer.FontColor)));
        out.whole(long(std::int32_t(layer.BackColor)));
        out.boolean(layer.UseBackColor);
        out.boolean(layer.FontItalic);
        out.text(layer.FontName);
        out.single(layer.FontSize);
        out.boolean(layer.FontStrikethru);
        out.boolean(layer.FontUnderline);
        out.text(layer.Key);
        out.single(layer.X);
        out.single(layer.Y);
    });
    writeLayers(out, images, [&](const clsImageProperties& layer) {
        out.text(layer.Key);
        out.text(layer.path);
        out.single(layer.Mirroring);
        out.single(layer.X);
        out.single(layer.Y);
    });
    return out.take();
}

bool WriteColourMapFile(const std::string& path, const std::vector<std::string>& entries, int* cause)
{
    return host::replaceFileAtomically(path, ColourMapFileBytes(entries), cause);
}

bool WriteSkinFile(const std::string& path, const std::string& templateKuid, const std::string& baseKuid,
                   const clsFontLayers& fonts, const clsImageLayers& images, int* cause)
{
    return host::replaceFileAtomically(path, SkinFileBytes(templateKuid, baseKuid, fonts, images), cause);
}

SkinFileContents ParseSkinFile(std::string_view bytes)
{
    SkinFileContents out;
    LineReader in(bytes);
    in.text(out.version);
    in.text(out.kuidLine);
    const bool newer = CarriesVersion12Fields(out.version);

    readLayers(in, newer, out.fonts, out.fontLinks, [&](clsFontProperties& layer) {
        in.boolean(layer.FontBold);
        in.colour(layer.FontColor);
        in.colour(layer.BackColor);
        if (newer)
            in.boolean(layer.UseBackColor);
        in.boolean(layer.FontItalic);
        in.text(layer.FontName);
        in.single(layer.FontSize);
        in.boolean(layer.FontStrikethru);
        in.boolean(layer.FontUnderline);
        in.text(layer.Key);
        in.single(layer.X);
        in.single(layer.Y);
    });
    readLayers(in, newer, out.images, out.imageLinks, [&](clsImageProperties& layer) {
        in.text(layer.Key);
        in.text(layer.path);
        in.single(layer.Mirroring);
        in.single(layer.X);
        in.single(layer.Y);
    });
    return out;
}

SkinFileContents ReadSkinFile(const std::string& path)
{
    std::string bytes;
    if (!host::readWholeFile(path, bytes))
        bytes.clear();
    return ParseSkinFile(bytes);
}

void RelinkLayers(SkinFileContents& contents)
{
    std::size_t i = 0;
    for (clsFontProperties& layer : contents.fonts) {
        const auto& link = contents.fontLinks[i++];
        if (!link)
            continue;
        for (clsFontProperties& candidate : contents.fonts)
            if (candidate.Key == link->Key && candidate.LayerText == link->LayerText &&
                candidate.DisplayView == link->DisplayView && candidate.X == link->X && candidate.Y == link->Y)
                layer.LinkedLayer = &candidate;
    }
    i = 0;
    for (clsImageProperties& layer : contents.images) {
        const auto& link = contents.imageLinks[i++];
        if (!link)
            continue;
        for (clsImageProperties& candidate : contents.images)
            if (candidate.Key == link->Key && candidate.DisplayView == link->DisplayView && candidate.X == link->X &&
                candidate.Y == link->Y)
                layer.LinkedLayer = &candidate;
    }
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

std::vector<std::string> ReadColourMapFile(const std::string& path)
{
    std::string bytes;
    if (!host::readWholeFile(path, bytes))
        return {};
    return ParseColourMapFile(bytes);
}

} // namespace skinprojects
