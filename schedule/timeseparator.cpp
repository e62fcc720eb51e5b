#include "timeseparator.h"

#include <QLocale>

namespace TimeSeparator {

QChar fromFormat(const QString &format)
{
    qsizetype i = 0;
    while (i < format.size() && format[i] != u'h' && format[i] != u'H')
        ++i;
    while (i < format.size() && (format[i] == u'h' || format[i] == u'H'))
        ++i;
    // Quotes only delimit literal text in a QLocale format; what they enclose is the separator.
    while (i < format.size() && format[i] == u'\'')
        ++i;
    if (i >= format.size())
        return kFallback;
    const QChar c = format[i];
    if (c.isLetterOrNumber() || c.isSpace() || c == u'_' || !c.isPrint())
        return kFallback;
    return c;
}

QChar system()
{
    return fromFormat(QLocale::system().timeFormat(QLocale::ShortFormat));
}

} // namespace TimeSeparator
