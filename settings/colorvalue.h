#pragma once

#include <QtGlobal>

// The stored form of a colour: red in the lowest byte, then green, then blue, the top byte zero,
// taken as a signed 32-bit integer. The one place where it meets the usual 0xRRGGBB form.
namespace ColorValue {

// 0xRRGGBB. Only the three low bytes count: a value with the top byte set (or negative) still
// gives a colour.
constexpr quint32 toRgb(qint32 value)
{
    const auto v = static_cast<quint32>(value);
    return ((v & 0xFF) << 16) | (v & 0xFF00) | ((v >> 16) & 0xFF);
}

// From 0xRRGGBB; anything above the three low bytes (an alpha channel) is left out.
constexpr qint32 fromRgb(quint32 rgb)
{
    return static_cast<qint32>(((rgb >> 16) & 0xFF) | (rgb & 0xFF00) | ((rgb & 0xFF) << 16));
}

} // namespace ColorValue
