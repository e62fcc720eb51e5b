#include "channelentry.h"

#include <limits>

namespace ChannelEntry {

std::optional<Entry> parse(const QString &text)
{
    Entry entry;
    QStringView digits(text);
    if (digits.startsWith(u'9')) {
        entry.marker = true;
        digits = digits.mid(1);
    }
    if (digits.isEmpty())
        return std::nullopt;

    // Own loop rather than toInt(): that one would also take signs, blanks and other scripts' digits.
    qint64 value = 0;
    for (const QChar c : digits) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
        value = value * 10 + (c.unicode() - u'0');
        if (value > std::numeric_limits<int>::max())
            return std::nullopt;
    }
    entry.caption = digits.toString();
    entry.channel = static_cast<int>(value);
    return entry;
}

} // namespace ChannelEntry
