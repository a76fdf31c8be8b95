// Paths inside texts that wrap. Qt's line breaker may part a path after a
// "/", a "-" or a "." and at its blanks, which leaves a folder's name split
// over two lines; the forms below keep it together where the text wraps.
#pragma once

#include <QString>

class QFontMetrics;

namespace window {

enum class PathBreaks {
    None,             // the path stays on one line
    AfterSeparators,  // it may go on to the next line only after a "/"
};

// `path` as a wrapping label shows it: a word joiner after each character
// (a zero-width break after each "/" instead, for AfterSeparators) and
// no-break spaces for its blanks. Surrogate pairs stay together.
QString pathForWrapping(const QString& path, PathBreaks breaks);

// `text` with every line that is a path alone (it begins with "/") kept
// whole, as message boxes show their texts. With `metrics` and a `width`, a
// path wider than `width` is first parted into lines that each fit it,
// after its "/"s (a single name wider than that between its characters).
QString withPathLinesKeptWhole(const QString& text);
QString withPathLinesKeptWhole(const QString& text, const QFontMetrics& metrics, int width);

} // namespace window
