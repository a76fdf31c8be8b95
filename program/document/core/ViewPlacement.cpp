// Reading of the view placement files.
#include "document/core/ViewPlacement.h"

#include "document/core/ViewIndex.h"
#include "document/core/WholeNumber.h"

#include "host/BoundedRead.h"
#include "host/Numbers.h"
#include "host/Paths.h"
#include "host/Text.h"

namespace document {

namespace {

// Reads a view's placement file and turns its lines into an offset and a turned flag.
// ReadViewPlacement builds the path from the skin folder and the view's base name and reads at
// most kMostViewPlacementBytes. When the read fails, it tells a path that still resolves apart
// from one that does not. parseViewPlacement walks the text line by line, trimming each line and
// skipping "//" lines, and a later x, y or "flipped" line overrides an earlier one.
// unreadableViewPlacementFile asks the five views in turn and returns the first file that stands
// but cannot be read.
std::string_view trimBlanksAndLineEnds(std::string_view s)
{
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!s.empty() && blank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && blank(s.back()))
        s.remove_suffix(1);
    return s;
}

double numberAfterEquals(std::string_view line)
{
    const std::size_t eq = line.find('=');
    // A line such as "x 12" has no "=" and so sets the offset to 0, overriding any earlier x line.
    if (eq == std::string_view::npos)
        return 0;
    std::size_t used = 0;
    const double value = host::scanDouble(line.substr(eq + 1), &used);
    // "1e400", "inf" and "nan" scan as numbers, but no pixel lies there.
    return used == 0 || !isPositionNumber(value) ? 0 : value;
}

// The placement file of `view` in `skinFolder`, as given (not resolved).
std::string placementPath(const std::string& skinFolder, int view)
{
    return host::joinPath(host::normalizeSeparators(skinFolder), std::string(viewFileName(view)) + ".txt");
}

} // namespace

ViewPlacement parseViewPlacement(std::string_view text)
{
    ViewPlacement placement;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        const std::string_view line = trimBlanksAndLineEnds(text.substr(0, end));
        // When no line end remains, the whole rest is consumed, so the last line needs no line
        // end.
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        if (line.substr(0, 2) == "//")
            continue;
        // "flipped" must be the whole trimmed line; a line such as "flipped yes" matches no branch
        // and is passed over. No line sets turned back to false.
        if (host::asciiEqualNoCase(line, "flipped"))
            placement.turned = true;
        else if (!line.empty() && (line[0] == 'x' || line[0] == 'X'))
            placement.x = numberAfterEquals(line);
        else if (!line.empty() && (line[0] == 'y' || line[0] == 'Y'))
            placement.y = numberAfterEquals(line);
    }
    return placement;
}

ViewPlacement ReadViewPlacement(const std::string& skinFolder, int view, bool* unreadable)
{
    if (unreadable)
        *unreadable = false;
    // A layer without a view, or any number outside 0 to 4, gets the default placement and no file
    // is read.
    if (!isView(view))
        return {};
    const std::string path = placementPath(skinFolder, view);
    std::string text;
    if (!host::readWholeFile(path, text, kMostViewPlacementBytes)) {
        if (unreadable)
            *unreadable = host::resolvePath(path).has_value();
        return {};
    }
    return parseViewPlacement(text);
}

std::string unreadableViewPlacementFile(const std::string& skinFolder)
{
    for (const int view : {ViewLeft, ViewTop, ViewFront, ViewRear, ViewRight}) {
        bool unreadable = false;
        (void)ReadViewPlacement(skinFolder, view, &unreadable);
        if (unreadable) {
            const std::string path = placementPath(skinFolder, view);
            // The resolved spelling is returned when there is one, otherwise the path as it was
            // built.
            return host::resolvePath(path).value_or(path);
        }
    }
    return {};
}

} // namespace document
