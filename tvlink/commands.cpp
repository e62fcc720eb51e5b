/*
 * Builds command texts as fields separated by single blanks, the layout AnswerMatcher and
 * BroadcastCheck split them by. Most go through frame(); numeric values are turned into
 * hexadecimal first.
 */
#include "commands.h"

namespace Commands {

namespace {

QByteArray frame(const char *command, const QString &setId, const QByteArray &data)
{
    return QByteArray(command) + ' ' + setId.toLocal8Bit() + ' ' + data;
}

QByteArray hexByte(int value)
{
    // 5 becomes "05" and 30 becomes "1E". The padding only sets a minimum: 256 would give three
    // digits, so callers keep the value within 0 to 255.
    return QByteArray::number(value, 16).rightJustified(2, '0').toUpper();
}

} // namespace

QByteArray remoteKey(const QString &setId, const QByteArray &code)
{
    // Does not use frame(), whose extra blank would add an empty field before the code.
    return "mc " + setId.toLocal8Bit() + code;
}

QByteArray tuneChannel(const QString &setId, int channel, bool marker)
{
    // The channel is a 32-bit signed value; negative values never come from the entry field but
    // are formatted the way the platform's IntToHex would (two's complement).
    const QByteArray hex = QByteArray::number(static_cast<quint32>(channel), 16).toUpper().rightJustified(2, '0');
    return frame("ma", setId, "00 " + hex + (marker ? " 10" : " 00"));
}

QByteArray power(const QString &setId, bool on) { return frame("ka", setId, on ? "01" : "00"); }
QByteArray volume(const QString &setId, int level) { return frame("kf", setId, hexByte(level)); }
QByteArray mute(const QString &setId, bool muted) { return frame("ke", setId, muted ? "00" : "01"); }
QByteArray input(const QString &setId, int code) { return frame("xb", setId, hexByte(code)); }

QByteArray powerQuestion(const QString &setId) { return frame("ka", setId, "ff"); }
QByteArray volumeQuestion(const QString &setId) { return frame("kf", setId, "ff"); }
QByteArray muteQuestion(const QString &setId) { return frame("ke", setId, "ff"); }
QByteArray inputQuestion(const QString &setId, bool older) { return frame(older ? "kb" : "xb", setId, "ff"); }

// AnswerMatcher lower-cases data before testing for "ff", so these frames accept any OK data, as
// questions do.
QByteArray closeKm(const QString &setId) { return frame("km", setId, "FF"); }
QByteArray closeKl(const QString &setId) { return frame("kl", setId, "FF"); }

} // namespace Commands
