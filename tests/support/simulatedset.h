#pragma once

#include "ptypair.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QTimer>

#include <chrono>
#include <optional>

// A television on the far end of a PtyPair, answering as the sets' manuals say: a frame
// "[c1][c2] [id] [data]" and CR is answered "[c2] [id] OK[data]x" ("ff" asks: the answer carries
// the value), or "NG..x" when refused. It reads the line from the test's event loop, so tests wait
// for it with QTRY_* as for anything else; it keeps every byte that reached it.
class SimulatedSet : public QObject
{
    Q_OBJECT
public:
    enum class Mode {
        Answers, // every frame, after answerDelay
        Standby, // only "ka", as many sets do while off
        Silent, // nothing
        Refuses, // NG 01 (illegal code) to every frame
        EchoCrLf, // echoes the frame, then the answer between CR LFs
        Late, // answers, but only after lateDelay
        Babbling, // answers, amid a steady stream of noise and half answers
        OtherSetId, // answers as a set with another Set ID
        OlderInputs, // answers, but names its inputs with "kb" and refuses "xb" (NG 01), as older sets do
    };

    explicit SimulatedSet(PtyPair &pty, Mode mode = Mode::Answers);
    // A set of a SimulatedLine, which reads the line for every set on it: it answers frames to
    // `ownId` alone (and to ID 0 when `answersEveryone`), with its own ID.
    SimulatedSet(Mode mode, int ownId);

    Mode mode;
    // The set's own Set ID on a shared line; none: it answers any ID with the frame's.
    std::optional<int> ownId;
    // With an own ID: a frame to ID 0 is answered too, as some models do.
    bool answersEveryone = false;
    std::chrono::milliseconds answerDelay{100};
    std::chrono::milliseconds lateDelay{1500};
    // What the set holds; questions are answered with it and commands change it.
    bool powerOn = true;
    int volume = 10;
    bool muted = false;
    int input = 0x90;

    // Every byte that reached the set, and the frames among them (without their CR).
    const QByteArray &received() const { return m_received; }
    QList<QByteArray> frames() const;
    int answersSent() const { return m_answersSent; }

    // The answer to one frame in the given mode and state: what the set would send, or nothing.
    QByteArray answerTo(const QByteArray &frame);
    // Bytes that reached a set of a shared line.
    void heard(const QByteArray &bytes) { m_received += bytes; }
    void countAnswer() { ++m_answersSent; }

private:
    QByteArray respond(const QByteArray &frame);
    void poll();
    void babble();

    PtyPair *m_pty = nullptr;
    QTimer m_poll;
    QTimer m_babble;
    QByteArray m_received;
    QByteArray m_partial;
    int m_answersSent = 0;
};
