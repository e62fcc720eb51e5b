#pragma once

#include <QColor>

// The stored form of a colour: red in the lowest byte, then green, then blue, the top byte zero,
// taken as a signed 32-bit integer. The one place where it meets QColor.
namespace ColorValue {

// Only the three low bytes count: a value with the top byte set (or negative) still gives a colour.
inline QColor toColor(qint32 value)
{
    const auto v = static_cast<quint32>(value);
    return QColor(int(v & 0xFF), int((v >> 8) & 0xFF), int((v >> 16) & 0xFF));
}

inline qint32 fromColor(const QColor &color)
{
    const QColor rgb = color.toRgb();
    return static_cast<qint32>(quint32(rgb.red()) | (quint32(rgb.green()) << 8) | (quint32(rgb.blue()) << 16));
}

} // namespace ColorValue
