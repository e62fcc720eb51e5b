#pragma once

#include <QByteArray>
#include <QString>

// Every command text the program sends to the television, for the window and the command line
// alike: two command letters, the Set ID as typed, then the data. The carriage return is the
// link's business, never part of the text.
//
// Texts are bytes, not strings: they go to the line unchanged, come back in a frame's outcome
// (FrameOutcome::text) to be compared with what was asked, and cross the hand-over as they are.
// The Set ID is the one piece typed by a person; it is put in with the local 8-bit encoding, once,
// here.
namespace Commands {

// "mc <id><code>": a key of the hand remote; `code` carries its own leading space (" 02").
QByteArray remoteKey(const QString &setId, const QByteArray &code);
// "ma <id> 00 <hex> 00|10": tune a channel; the channel in upper-case hexadecimal, at least two
// digits.
QByteArray tuneChannel(const QString &setId, int channel, bool marker);

// "ka <id> 01|00", "kf <id> NN" (0..100 as two upper-case hex digits), "ke <id> 00|01" (00 mutes:
// inverted on the wire), "xb <id> NN".
QByteArray power(const QString &setId, bool on);
QByteArray volume(const QString &setId, int level);
QByteArray mute(const QString &setId, bool muted);
QByteArray input(const QString &setId, int code);

// "ka <id> ff", "kf <id> ff", "ke <id> ff", "xb <id> ff": the set answers with the value asked for.
QByteArray powerQuestion(const QString &setId);
QByteArray volumeQuestion(const QString &setId);
QByteArray muteQuestion(const QString &setId);
// Newer sets name their inputs with "xb", older ones with "kb".
QByteArray inputQuestion(const QString &setId, bool older = false);

// The two frames sent when the window closes, in this order.
QByteArray closeKm(const QString &setId);
QByteArray closeKl(const QString &setId);

} // namespace Commands
