// Keeping paths together where a text wraps.
#include "window/PathText.h"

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

QString withPathLinesKeptWhole(const QString& text)
{
    QStringList lines = text.split(u'\n');
    for (QString& line : lines)
        if (line.startsWith(u'/'))
            line = pathForWrapping(line, PathBreaks::None);
    return lines.join(u'\n');
}

} // namespace window
