/*
 * Keeps one fixed table of inputs and searches it linearly, by name in one direction and by code
 * in the other. A code missing from the table is written as two hex digits, which codeFor() reads
 * back to the same number.
 */
#include "tvinputs.h"

namespace TvInputs {

namespace {

QString hexByte(int value)
{
    // The padding matters: 0x0A must give "0A", since codeFor() refuses a lone "A" for its length.
    return QString::number(value, 16).rightJustified(2, u'0').toUpper();
}

} // namespace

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
    // Names were tried first, so "pc" never gets here. "7f" matches no name and gives 127; "090"
    // fails on its length.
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
    // Lower case, like the names in the table.
    return hexByte(code).toLower();
}

QString displayNameFor(int code)
{
    for (const Input &i : all()) {
        if (i.code == code)
            return QLatin1String(i.displayName);
    }
    return hexByte(code);
}

} // namespace TvInputs
