// Keeping paths together where a text wraps.
#include "window/PathText.h"

#include <QFontMetrics>
#include <QStringList>

namespace window {

QString pathForWrapping(const QString& path, PathBreaks breaks)
{
    const QString wordJoiner(QChar(0x2060)), noBreakSpace(QChar(0x00A0)), breakHere(QChar(0x200B));
    QString shown;
    for (qsizetype i = 0; i < path.size(); ++i) {
        const QChar c = path[i];
        shown += c == u' ' ? noBreakSpace : QString(c);
        if (c.isHighSurrogate() || i + 1 == path.size())
            continue;
        shown += c == u'/' && breaks == PathBreaks::AfterSeparators ? breakHere : wordJoiner;
    }
    return shown;
}

namespace {

// The pieces of `path` after which a line may end: each up to and with a
// "/", or for `byCharacter` each character (a surrogate pair as one).
QStringList pathPieces(const QString& path, bool byCharacter)
{
    QStringList pieces(QString{});
    for (qsizetype i = 0; i < path.size(); ++i) {
        pieces.back() += path[i];
        const bool ends = byCharacter ? !path[i].isHighSurrogate() : path[i] == u'/';
        if (ends && i + 1 < path.size())
            pieces << QString{};
    }
    return pieces;
}

// `path` in lines that each fit `width` as the box shows them, filled
// greedily; a piece wider than the width alone is parted between its
// characters.
QStringList fittedPathLines(const QString& path, const QFontMetrics& metrics, int width, bool byCharacter = false)
{
    const auto fits = [&](const QString& line) {
        return metrics.horizontalAdvance(pathForWrapping(line, PathBreaks::None)) <= width;
    };
    QStringList lines;
    for (const QString& piece : pathPieces(path, byCharacter)) {
        if (!lines.isEmpty() && fits(lines.back() + piece))
            lines.back() += piece;
        else if (fits(piece) || byCharacter)
            lines << piece;
        else
            lines << fittedPathLines(piece, metrics, width, true);
    }
    return lines;
}

QString keptWhole(const QString& text, const QFontMetrics* metrics, int width)
{
    QStringList lines = text.split(u'\n');
    for (QString& line : lines) {
        if (!line.startsWith(u'/'))
            continue;
        QStringList parts = metrics ? fittedPathLines(line, *metrics, width) : QStringList{line};
        for (QString& part : parts)
            part = pathForWrapping(part, PathBreaks::None);
        line = parts.join(u'\n');
    }
    return lines.join(u'\n');
}

} // namespace

QString withPathLinesKeptWhole(const QString& text)
{
    return keptWhole(text, nullptr, 0);
}

QString withPathLinesKeptWhole(const QString& text, const QFontMetrics& metrics, int width)
{
    return keptWhole(text, &metrics, width);
}

} // namespace window
