#pragma once

#include "frameoutcome.h"
#include "lineworker.h"
#include "serialport.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>

class TrafficLog;

// The only path to the television: one frame is a command text followed by a carriage return.
//
// This is the link's face on the user interface's thread; the line itself (the thread, the port,
// the reading and the queues) is LineWorker's. Callers queue a frame and go on at once: frames go
// out in the order asked, never mixed, each followed by 50 ms of silence, and every frame gets one
// outcome (answered, refused, no answer, not sent). Whoever sends a frame can have its outcome
// alone, handed to a function of theirs; the outcome() signal is for those who watch every frame
// (the state the set last told).
//
// Everything here is for the thread that made the link, and what it reports (queued frames and
// bytes) is that thread's view, which changes only when that thread hands in a frame or takes a
// report, so it never changes under a handler's feet.
class SerialLink : public QObject
{
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kByteTimeout = LineWorker::kByteTimeout;
    static constexpr std::chrono::milliseconds kFrameGap = LineWorker::kFrameGap;
    static constexpr char kCarriageReturn = LineWorker::kCarriageReturn;
    static constexpr std::chrono::milliseconds kStopGrace = LineWorker::kStopGrace;
    static constexpr int kBaud = 9600;

    // What a frame of `textSize` bytes and its carriage return cost on a 9600-baud line (ten bits a
    // byte: start, eight data, stop), with the silence after it.
    static constexpr std::chrono::microseconds lineTime(qint64 textSize)
    {
        return std::chrono::microseconds((textSize + 1) * 10 * 1'000'000 / kBaud) + kFrameGap;
    }

    using Origin = FrameOutcome::Origin;
    using Outcome = FrameOutcome;
    using FrameId = quint64;
    using OutcomeHandler = std::function<void(const FrameOutcome &)>;

    // What came of opening the port, and the words for the user when it did not fully work.
    struct OpenResult
    {
        enum class Kind {
            NotTried,
            Opened,
            SettingsRefused, // open and taking frames, but a line setting did not take
            Busy, // another program holds the device: worth trying again once it lets go
            Failed,
        };
        Kind kind = Kind::NotTried;
        QString words;
    };

    explicit SerialLink(std::unique_ptr<SerialPort> port, QObject *parent = nullptr);
    // Frames not yet started are dropped. A frame on the line goes on for at most kStopGrace and
    // ends with its carriage return; a name lookup or connect in progress is abandoned. Bounded by
    // about twice the byte time-out.
    ~SerialLink() override;

    // Opens the device, once, before the first frame; later calls change nothing and return the
    // first result. True only when every step of the opening worked. The link starts reading the
    // port here.
    bool open(const QString &name);
    const OpenResult &openResult() const { return m_openResult; }
    // The device is open and takes frames, whether or not every line setting took.
    bool isOpen() const
    {
        return m_openResult.kind == OpenResult::Kind::Opened || m_openResult.kind == OpenResult::Kind::SettingsRefused;
    }
    // The device is opened again by its name when it has gone (unplugged, its far end or server
    // closed), or when it was not there at the start: frames asked for meanwhile are reported not
    // sent at once and never reach the set later. Set before open(); the window wants it, a command
    // line does not.
    void setRecovery(bool on);
    // The name the port was opened with.
    QString portName() const { return m_portName; }

    // How long a frame waits for its answer (AnswerMatcher::kDefaultAnswerTimeout unless set).
    // Set before open() or the first frame.
    void setAnswerTimeout(std::chrono::milliseconds timeout);
    std::chrono::milliseconds answerTimeout() const { return m_answerTimeout; }
    // Every frame sent and every byte received goes to `log` (owned by the caller, alive for the
    // link's life), from the link's thread. Set before open() or the first frame.
    void setTrafficLog(TrafficLog *log);

    // Queues `text` and a carriage return. Bytes go out exactly as given. After closeQueue() nothing
    // is queued: the frame's outcome is "not sent", posted.
    FrameId send(const QByteArray &text, Origin origin = Origin::Local);
    // The text in the local 8-bit encoding (command texts are ASCII).
    FrameId send(const QString &text, Origin origin = Origin::Local);
    // The same, and `handler` gets this frame's outcome alone, once, on this thread; it is dropped
    // unheard when `context` goes first. `answerTimeout` replaces the link's for this frame. A
    // caller never finds its handler run inside send().
    FrameId send(const QByteArray &text, const QObject *context, OutcomeHandler handler, Origin origin = Origin::Local,
                 std::optional<std::chrono::milliseconds> answerTimeout = std::nullopt);
    // `handler` is called once the frame has left the queue (written whole or not), before its
    // outcome; at once (posted) when it already has. Dropped unheard when `context` goes first.
    void whenLeft(FrameId id, const QObject *context, std::function<void(bool written)> handler);

    // No frame is taken from now on: the frames already queued are the last on the line. For the
    // window's close, whose closing frames must be the last.
    void closeQueue();
    bool isQueueClosed() const { return m_queueClosed; }

    // Drops the frames of `origin` that have not started; each is reported not sent. A frame of
    // `origin` on the line goes on while the line takes its bytes, but ends (with its carriage
    // return) at the first byte it does not take.
    void dropPending(Origin origin);

    // Frames asked for and not yet completely written, the one on the line included, and their
    // bytes (carriage returns included).
    int queuedFrames() const { return m_queuedFrames; }
    qint64 queuedBytes() const { return m_queuedBytes; }
    // What the frames not yet written cost on the line (lineTime() each).
    std::chrono::microseconds queuedLineTime() const { return m_queuedLineTime; }
    bool isIdle() const { return m_queuedFrames == 0; }
    // The frame is no longer queued: it is on the line, or it was not sent.
    bool isDone(FrameId id) const;
    // Blocks the calling thread until every frame asked for has left the queue, or `timeout` has
    // passed; true when they have. For the end of a session only, when the program must finish
    // before it returns to its event loop: everything else is told.
    bool waitUntilIdle(std::chrono::milliseconds timeout);

signals:
    // The frame's carriage return is on the line, and every byte before it (its silence follows).
    void frameWritten(quint64 id, const QByteArray &text);
    // The frame's outcome, once it is known: at most the answer time-out after it was written, at
    // once when it was not sent. Every frame's, for those who watch the line as a whole.
    void outcome(const FrameOutcome &outcome);
    // An answer came that fits no frame waiting for one (too late, another Set ID, unasked).
    void unexpectedAnswer(const QByteArray &answer);
    // With recovery on: the device has gone (`words` say how), and it is back. openResult() and
    // isOpen() follow.
    void lineLost(const QString &words);
    void lineBack();
    // A frame left the queue (queuedFrames() went down).
    void queueShrunk();
    // Every frame asked for has left the queue.
    void queueEmpty();

private:
    // A frame this side still knows: queued, or waited for by a handler.
    struct Tracked
    {
        QByteArray text;
        Origin origin = Origin::Local;
        bool queued = true;
        QPointer<const QObject> outcomeContext;
        OutcomeHandler onOutcome;
        QPointer<const QObject> leftContext;
        std::function<void(bool)> onLeft;
    };

    FrameId queue(const QByteArray &text, Origin origin, std::optional<std::chrono::milliseconds> answerTimeout,
                  const QObject *context, OutcomeHandler handler);
    void ensureStarted();
    // Reports of the worker, on this thread.
    void onFrameLeft(FrameId id, bool written);
    void onOutcome(const FrameOutcome &outcome);
    void onLineChanged(bool up, const QString &words);

    std::unique_ptr<LineWorker> m_worker;
    OpenResult m_openResult;
    TrafficLog *m_log = nullptr;
    bool m_recover = false;
    QString m_portName;
    std::chrono::milliseconds m_answerTimeout;
    FrameId m_nextId = 1;
    bool m_queueClosed = false;
    // This thread's own: the frames it knows, and the view of the queue they make.
    std::unordered_map<FrameId, Tracked> m_frames;
    int m_queuedFrames = 0;
    qint64 m_queuedBytes = 0;
    std::chrono::microseconds m_queuedLineTime{0};
};
