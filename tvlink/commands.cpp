#include "commands.h"

namespace Commands {

QString remoteKey(const QString &tvId, const QString &code)
{
    return QStringLiteral("mc ") + tvId + code;
}

QString tuneChannel(const QString &tvId, int channel, bool marker)
{
    // The channel is a 32-bit signed value; negative values never come from the entry field but
    // are formatted the way the platform's IntToHex would (two's complement).
    const QString hex = QString::number(static_cast<quint32>(channel), 16).toUpper().rightJustified(2, u'0');
    return QStringLiteral("ma ") + tvId + QStringLiteral(" 00 ") + hex + (marker ? QStringLiteral(" 10") : QStringLiteral(" 00"));
}

QString powerOn(const QString &tvId) { return QStringLiteral("ka ") + tvId + QStringLiteral(" 01"); }
QString powerOff(const QString &tvId) { return QStringLiteral("ka ") + tvId + QStringLiteral(" 00"); }
QString closeKm(const QString &tvId) { return QStringLiteral("km ") + tvId + QStringLiteral(" FF"); }
QString closeKl(const QString &tvId) { return QStringLiteral("kl ") + tvId + QStringLiteral(" FF"); }

} // namespace Commands
