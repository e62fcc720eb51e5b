#pragma once

#include <QByteArray>
#include <QMetaType>
#include <QtGlobal>

// What became of one frame: the set answered it, refused it, said nothing that fits, or it never
// went out whole. Every receiver of a frame's end (the light, the state, the hand-over, the command
// line, the relay) gets one of these and nothing else.
struct FrameOutcome
{
    enum class Kind {
        Answered, // OK, with `data`
        Refused, // NG, `data` is the set's code
        NoAnswer, // nothing that fits came within the answer time-out
        NotSent, // no port, the device gone, dropped before it started, or bytes of it lost
    };
    // Who asked for a frame. Frames from the network relay can be dropped as a group. Questions (the
    // state the window shows) wait behind every other frame.
    enum class Origin { Local, Relay, Question };

    quint64 id = 0;
    QByteArray text; // the frame's text, without its carriage return
    Origin origin = Origin::Local;
    Kind kind = Kind::NotSent;
    QByteArray data; // the answer's hexadecimal digits, as sent
    QByteArray answer; // the answer as received ("a 01 OK01x")
    // Bytes that can only be a broken answer came while it waited, or beside its answer: sets that
    // answered at once, their answers mixed on the line (two sets that share a Set ID, say).
    bool garbled = false;

    // The one way a frame that never went out whole is reported.
    static FrameOutcome notSent(quint64 id, const QByteArray &text, Origin origin)
    {
        return FrameOutcome{id, text, origin, Kind::NotSent, {}, {}};
    }
};

Q_DECLARE_METATYPE(FrameOutcome)
