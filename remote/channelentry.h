#pragma once

#include <QString>

#include <optional>

// Turning the keys typed while the remote is shown into a channel to tune.
//
// A 9 as the first character is not a digit of the channel but a marker that selects the second
// tuning mode (the command's last field 10 instead of 00); a 9 anywhere else is an ordinary digit.
namespace ChannelEntry {

struct Entry
{
    QString caption; // the digits after the marker, exactly as typed (leading zeros kept)
    int channel = 0;
    bool marker = false;

    friend bool operator==(const Entry &, const Entry &) = default;
};

// The entry for `text`, or nothing when the text is not a channel: empty, a lone marker, anything
// but ASCII digits, or a number beyond a signed 32-bit integer.
std::optional<Entry> parse(const QString &text);

} // namespace ChannelEntry
