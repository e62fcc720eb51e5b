#pragma once

#include <QString>

// Command texts for the television: two letters, the Set ID as typed, then data fields in
// upper-case hexadecimal. The carriage return is the link's business, never part of the text.
namespace Commands {

// "mc <id><code>": a key of the hand remote; `code` carries its own leading space (" 02").
QString remoteKey(const QString &tvId, const QString &code);
// "ma <id> 00 <hex> 00|10": tune a channel; `hex` has at least two digits.
QString tuneChannel(const QString &tvId, int channel, bool marker);
// "ka <id> 01" / "ka <id> 00": television power.
QString powerOn(const QString &tvId);
QString powerOff(const QString &tvId);
// The two frames sent when the window closes.
QString closeKm(const QString &tvId);
QString closeKl(const QString &tvId);

} // namespace Commands
