// Reading "Interface.txt": line classification, fields and the version gate.
#include "mainwindow/core/InterfaceFile.h"

#include "frame/core/interfaceheader/InterfaceHeader.h"
#include "host/BoundedRead.h"
#include "host/Numbers.h"
#include "host/Paths.h"
#include "host/Text.h"

#include <algorithm>
#include <cmath>

namespace mainwindow {

const std::vector<InterfaceKey>& interfaceKeys()
{
    static const std::vector<InterfaceKey> keys = [] {
        std::vector<InterfaceKey> k = {
            {"version", InterfaceElement::Version},       {"author", InterfaceElement::Author},
            {"resolution", InterfaceElement::Resolution}, {"viewport", InterfaceElement::Viewport},
            {"title", InterfaceElement::Title},           {"percentbar", InterfaceElement::PercentBar},
            {"colorpalette", InterfaceElement::ColorPalette}, {"backcolor", InterfaceElement::BackColor},
            {"forecolor", InterfaceElement::ForeColor},
        };
        for (int i = 0; i < kStepCount; ++i)
            k.push_back({kStepTags[i], InterfaceElement::Step, i});
        for (int i = 0; i < kButtonCount; ++i)
            k.push_back({kButtonTags[i], InterfaceElement::Button, i});
        return k;
    }();
    return keys;
}

namespace {

bool isComment(std::string_view stripped)
{
    return stripped.empty() || stripped.substr(0, 2) == "//";
}

std::string valueOf(std::string_view stripped)
{
    const std::size_t equals = stripped.find('=');
    if (equals == std::string_view::npos)
        return std::string(stripped);
    return std::string(host::trimSpaces(stripped.substr(equals + 1)));
}

// A whole number of a version part; nothing when it is none or too large.
std::optional<long> versionPart(std::string_view text)
{
    const auto n = host::parseInt(host::trimSpaces(text));
    if (!n || *n < -32768 || *n > 32767)
        return std::nullopt;
    return long(*n);
}

} // namespace

std::optional<InterfaceLine> classifyInterfaceLine(std::string_view line)
{
    const std::string_view stripped = host::trimSpaces(line);
    if (isComment(stripped))
        return std::nullopt;
    for (const InterfaceKey& key : interfaceKeys())
        if (host::asciiStartsWithNoCase(stripped, key.key))
            return InterfaceLine{key, valueOf(stripped)};
    return std::nullopt;
}

std::vector<std::string> decodeInterfaceText(std::string_view bytes)
{
    std::string text;
    if (host::hasUtf8Bom(bytes))
        text.assign(bytes.substr(3));
    else
        text = host::cp1252ToUtf8(bytes);
    std::vector<std::string> lines;
    std::string current;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r' || c == '\n') {
            lines.push_back(std::move(current));
            current.clear();
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
        } else {
            current += c;
        }
    }
    if (!current.empty())
        lines.push_back(std::move(current));
    return lines;
}

std::optional<std::vector<std::string>> readInterfaceFile(const std::string& folder)
{
    const auto path = host::resolvePath(host::joinPath(folder, "Interface.txt"));
    std::string bytes;
    if (!path || !host::readWholeFile(*path, bytes, frame::kMostInterfaceFileBytes))
        return std::nullopt;
    return decodeInterfaceText(bytes);
}

std::string interfaceVersionText(const std::vector<std::string>& lines)
{
    for (const std::string& line : lines) {
        const std::string_view stripped = host::trimSpaces(line);
        if (isComment(stripped))
            continue;
        if (host::asciiStartsWithNoCase(stripped, "version"))
            return valueOf(stripped);
    }
    return {};
}

bool interfaceVersionAccepted(std::string_view versionText)
{
    if (versionText.empty())
        return false;
    const std::size_t firstDot = versionText.find('.');
    const std::string_view majorText = versionText.substr(0, firstDot);
    std::string_view minorText;
    if (firstDot != std::string_view::npos) {
        minorText = versionText.substr(firstDot + 1);
        minorText = minorText.substr(0, minorText.find('.'));
    }
    const long major = versionPart(majorText).value_or(0);
    long minor = 0;
    if (!minorText.empty()) {
        const auto parsed = versionPart(minorText);
        // A minor part too large for its 16 bits is no smaller version.
        if (!parsed && host::parseInt(host::trimSpaces(minorText)))
            return false;
        minor = parsed.value_or(0);
    }
    return major == kProgramMajorVersion && minor <= kProgramMinorVersion;
}

std::vector<std::string> splitFields(std::string_view value)
{
    std::vector<std::string> fields;
    std::size_t start = 0;
    while (true) {
        const std::size_t comma = value.find(',', start);
        fields.emplace_back(value.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start));
        if (comma == std::string_view::npos)
            break;
        start = comma + 1;
    }
    return fields;
}

std::optional<double> numberField(std::string_view field)
{
    const std::string_view digits = host::trimSpaces(field);
    if (digits.empty())
        return std::nullopt;
    return host::parseDouble(digits);
}

Visibility visibilityField(std::string_view field)
{
    if (host::asciiEqualNoCase(field, "hidealways"))
        return Visibility::Hide;
    if (host::asciiEqualNoCase(field, "showalways"))
        return Visibility::Show;
    return Visibility::Unchanged;
}

std::string fieldAt(const std::vector<std::string>& fields, std::size_t position)
{
    return position < fields.size() ? fields[position] : std::string();
}

std::optional<std::pair<double, double>> resolutionValue(std::string_view value)
{
    const std::size_t x = value.find('x');
    if (x == std::string_view::npos)
        return std::nullopt;
    const auto width = numberField(value.substr(0, x));
    const auto height = numberField(value.substr(x + 1));
    if (!width || !height)
        return std::nullopt;
    return std::make_pair(*width, *height);
}

namespace {

int boundedWhole(double pixels, int least, int most)
{
    if (std::isnan(pixels))
        return 0;
    return int(std::nearbyint(std::clamp(pixels, double(least), double(most))));
}

} // namespace

int interfaceSide(double pixels)
{
    return boundedWhole(pixels, 0, kLargestInterfaceSide);
}

int swatchSide(double pixels)
{
    return std::min(interfaceSide(pixels), kLargestSwatchSide);
}

int interfacePlace(double pixels)
{
    return boundedWhole(pixels, -kLargestInterfaceSide, kLargestInterfaceSide);
}

} // namespace mainwindow
