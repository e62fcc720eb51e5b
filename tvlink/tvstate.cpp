#include "tvstate.h"

#include <QList>

#include <vector>

namespace {

QByteArray frame(const char *command, const QString &setId, const QByteArray &data)
{
    return QByteArray(command) + ' ' + setId.toLocal8Bit() + ' ' + data;
}

QByteArray hexByte(int value)
{
    return QByteArray::number(value, 16).rightJustified(2, '0').toUpper();
}

} // namespace

bool TvState::apply(const SerialLink::Outcome &outcome)
{
    if (outcome.kind != SerialLink::Outcome::Kind::Answered || outcome.text.size() < 2)
        return false;
    bool ok = false;
    const int value = outcome.data.toInt(&ok, 16);
    if (!ok || outcome.data.size() != 2)
        return false;
    const TvState before = *this;
    const QByteArray command = outcome.text.left(2);
    if (command == "ka") {
        if (value == 0 || value == 1)
            powerOn = value == 1;
    } else if (command == "kf") {
        if (value <= 100)
            volume = value;
    } else if (command == "ke") {
        // Inverted on the wire: 00 is the sound off.
        if (value == 0 || value == 1)
            muted = value == 0;
    } else if (command == "xb" || command == "kb") {
        input = value;
    } else {
        return false;
    }
    // A set that answers anything is switched on: in standby it answers power questions only.
    if (command != "ka")
        powerOn = true;
    return !(before == *this);
}

namespace TvCommands {

QByteArray powerQuestion(const QString &setId) { return frame("ka", setId, "ff"); }
QByteArray volumeQuestion(const QString &setId) { return frame("kf", setId, "ff"); }
QByteArray muteQuestion(const QString &setId) { return frame("ke", setId, "ff"); }
QByteArray inputQuestion(const QString &setId, bool older) { return frame(older ? "kb" : "xb", setId, "ff"); }

QByteArray power(const QString &setId, bool on) { return frame("ka", setId, on ? "01" : "00"); }
QByteArray volume(const QString &setId, int level) { return frame("kf", setId, hexByte(level)); }
QByteArray mute(const QString &setId, bool muted) { return frame("ke", setId, muted ? "00" : "01"); }
QByteArray input(const QString &setId, int code) { return frame("xb", setId, hexByte(code)); }

} // namespace TvCommands

namespace TvInputs {

const std::vector<Input> &all()
{
    // The codes of the sets' own "xb" command.
    static const std::vector<Input> inputs = {
        {"dtv", "DTV", 0x00},           {"analogue", "Analogue", 0x10}, {"av1", "AV 1", 0x20},
        {"av2", "AV 2", 0x21},          {"component1", "Component 1", 0x40}, {"component2", "Component 2", 0x41},
        {"pc", "PC", 0x60},             {"hdmi1", "HDMI 1", 0x90},      {"hdmi2", "HDMI 2", 0x91},
        {"hdmi3", "HDMI 3", 0x92},      {"hdmi4", "HDMI 4", 0x93},
    };
    return inputs;
}

std::optional<int> codeFor(const QString &nameOrHex)
{
    for (const Input &i : all()) {
        if (nameOrHex.compare(QLatin1String(i.name), Qt::CaseInsensitive) == 0)
            return i.code;
    }
    if (nameOrHex.size() == 2) {
        bool ok = false;
        const int code = nameOrHex.toInt(&ok, 16);
        if (ok)
            return code;
    }
    return std::nullopt;
}

QString nameFor(int code)
{
    for (const Input &i : all()) {
        if (i.code == code)
            return QLatin1String(i.name);
    }
    return QString::fromLatin1(hexByte(code)).toLower();
}

QString displayNameFor(int code)
{
    for (const Input &i : all()) {
        if (i.code == code)
            return QLatin1String(i.displayName);
    }
    return QString::fromLatin1(hexByte(code));
}

} // namespace TvInputs
