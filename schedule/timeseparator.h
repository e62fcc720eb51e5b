#pragma once

#include <QChar>
#include <QString>

// The character between hours and minutes in the user's time format. The time fields and the
// schedule's clock text both take it from here, so a comparison only ever depends on the digits.
namespace TimeSeparator {

constexpr QChar kFallback = u':';

// The separator that `format` (a QLocale time format such as "HH:mm" or "h.mm AP") puts after the
// hours. A format without one, or with a letter, digit, blank or "_" there (none of which a time
// field could show as a fixed character), gives kFallback.
QChar fromFormat(const QString &format);

// The separator of the system locale's short time format.
QChar system();

} // namespace TimeSeparator
