#pragma once

#include "serialport.h"

#include <QByteArray>
#include <QMetaType>
#include <QObject>
#include <QString>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

class TrafficLog;

// The only path to the television: one frame is a command text followed by a carriage return.
//
// Callers queue a frame and go on at once. A thread of the link's own owns the port: it writes the
// frames in the order asked, each whole (both purges, the text byte by byte, at most kByteTimeout a
// byte, the carriage return, then kFrameGap of silence before the next frame), and it reads what
// the television sends back, between and after the frames, never while a frame's bytes go out.
// Answers are matched to the frames they belong to (AnswerMatcher) and every frame gets one
// outcome: answered, refused, no answer, or not sent.
//
// The receive purge before each frame stays, but the thread reads everything the port holds just
// before it, so an answer to an earlier frame is taken, not thrown away; the purge only drops what
// arrives in the moment between the two.
//
// Everything public is for the thread that made the link (the user interface): what it reports
// (queued frames and bytes) is that thread's view, which changes only when that thread hands in a
// frame or takes a signal, so it never changes under a handler's feet.
class SerialLink : public QObject
{
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kByteTimeout{50};
    static constexpr std::chrono::milliseconds kFrameGap{50};
    static constexpr char kCarriageReturn = '\r';
    static constexpr int kBaud = 9600;
    // A frame on the line when the link is destroyed goes on for at most this long, then ends with
    // its carriage return: a short frame on a working line is finished, and a long or stalled one
    // is ended cleanly (the set discards the broken line) instead of having the next program's
    // first frame joined to it.
    static constexpr std::chrono::milliseconds kStopGrace{40};

    // What a frame of `textSize` bytes and its carriage return cost on a 9600-baud line (ten bits a
    // byte: start, eight data, stop), with the silence after it.
    static constexpr std::chrono::microseconds lineTime(qint64 textSize)
    {
        return std::chrono::microseconds((textSize + 1) * 10 * 1'000'000 / kBaud) + kFrameGap;
    }

    // Who asked for a frame. Frames from the network relay can be dropped as a group. Questions
    // (the state the window shows) wait behind every other frame: one goes out only when nothing
    // else waits and no frame with its answer letter waits for an answer, so that a click is held
    // up by one question at most and an answer is never taken for the wrong frame.
    enum class Origin { Local, Relay, Question };
    using FrameId = quint64;

    struct Outcome
    {
        enum class Kind {
            Answered, // OK, with `data`
            Refused, // NG, `data` is the set's code
            NoAnswer, // nothing that fits came within the answer time-out
            NotSent, // no port, dropped before it started, or bytes of it lost
        };
        FrameId id = 0;
        QByteArray text;
        Origin origin = Origin::Local;
        Kind kind = Kind::NotSent;
        QByteArray data; // the answer's hexadecimal digits, as sent
        QByteArray answer; // the answer as received ("a 01 OK01x")
    };

    explicit SerialLink(std::unique_ptr<SerialPort> port, QObject *parent = nullptr);
    // Frames not yet started are dropped. A frame on the line goes on for at most kStopGrace and
    // ends with its carriage return; a name lookup or connect in progress is abandoned. Bounded by
    // about twice the byte time-out.
    ~SerialLink() override;

    // Opens the device, once, before the first frame; later calls change nothing and return the
    // first result. The link starts reading the port here.
    bool open(const QString &name);
    // True only when every step of the opening worked.
    bool openSucceeded() const { return m_openResult; }
    // The device is open and takes frames, whether or not every line setting took.
    bool isOpen() const { return m_portOpen; }
    // Why the opening did not work, in words for the user.
    QString openError() const { return m_openError; }
    // It did not work because another program holds the device.
    bool openFoundBusy() const { return m_openBusy; }
    // The name the port was opened with.
    QString portName() const { return m_portName; }

    // How long a frame waits for its answer (AnswerMatcher::kDefaultAnswerTimeout unless set).
    // Set before open() or the first frame.
    void setAnswerTimeout(std::chrono::milliseconds timeout);
    std::chrono::milliseconds answerTimeout() const { return m_answerTimeout; }
    // Every frame sent and every byte received goes to `log` (owned by the caller, alive for the
    // link's life), from the link's thread. Set before open() or the first frame.
    void setTrafficLog(TrafficLog *log) { m_log = log; }

    // Queues `text` and a carriage return. Bytes go out exactly as given. Returns the frame's number,
    // which the signals carry. After closeQueue() nothing is queued: the frame's outcome is "not
    // sent", posted.
    FrameId send(const QByteArray &text, Origin origin = Origin::Local);
    // The same, waiting `answerTimeout` for its answer instead of the link's time-out.
    FrameId send(const QByteArray &text, Origin origin, std::chrono::milliseconds answerTimeout);
    // The text in the local 8-bit encoding (command texts are ASCII).
    FrameId send(const QString &text, Origin origin = Origin::Local);

    // No frame is taken from now on: the frames already queued are the last on the line. For the
    // window's close, whose closing frames must be the last.
    void closeQueue();
    bool isQueueClosed() const { return m_queueClosed; }

    // Drops the frames of `origin` that have not started; returns how many. A frame of `origin` on
    // the line goes on while the line takes its bytes, but ends (with its carriage return) at the
    // first byte it does not take: on a stalled line the rest would be lost all the same, a
    // time-out at a time.
    int dropPending(Origin origin);

    // Frames asked for and not yet completely written, the one on the line included, and their
    // bytes (carriage returns included).
    int queuedFrames() const { return static_cast<int>(m_pending.size()); }
    qint64 queuedBytes() const { return m_pendingBytes; }
    // What the frames not yet written cost on the line (lineTime() each).
    std::chrono::microseconds queuedLineTime() const { return m_pendingLineTime; }
    bool isIdle() const { return m_pending.empty(); }
    // The frame is no longer queued: it is on the line, or it was not sent.
    bool isDone(FrameId id) const;
    // Blocks the calling thread until the link's thread is done with the frame, or `timeout` has
    // passed; true when it is done. For the end of a session only, when the program must finish
    // before it returns to its event loop: everything else waits for the signals.
    bool waitUntilDone(FrameId id, std::chrono::milliseconds timeout);

signals:
    // The frame's carriage return is on the line, and every byte before it (its silence follows).
    void frameWritten(quint64 id, const QByteArray &text);
    // The frame left the queue without being written whole: no port, dropped, or bytes lost.
    void frameNotSent(quint64 id, const QByteArray &text);
    // The frame's outcome, once it is known: at most the answer time-out after frameWritten, at
    // once after frameNotSent.
    void outcome(const SerialLink::Outcome &outcome);
    // An answer came that fits no frame waiting for one (too late, another Set ID, unasked).
    void unexpectedAnswer(const QByteArray &answer);
    // Every frame asked for has left the queue.
    void queueEmpty();

private:
    struct Frame
    {
        FrameId id;
        QByteArray text;
        Origin origin;
        std::optional<std::chrono::milliseconds> answerTimeout;
    };
    FrameId queue(Frame frame);
    class Reader;

    void startThread();
    void run();
    bool writeFrame(const Frame &frame);
    void keepQuiet(std::chrono::milliseconds gap);
    void forget(std::deque<Frame>::iterator pending);
    // On the user interface's thread: the thread is done with a frame.
    void frameDone(FrameId id, bool written);
    void report(const Outcome &outcome);
    void postNotSent(const Frame &frame);

    // Owned by the link's thread once it runs; before that, only open() touches it.
    std::unique_ptr<SerialPort> m_port;
    bool m_openTried = false;
    bool m_openResult = false;
    bool m_portOpen = false;
    QString m_openError;
    bool m_openBusy = false;
    QString m_portName;
    std::chrono::milliseconds m_answerTimeout;
    TrafficLog *m_log = nullptr;

    // The user-interface thread's view.
    std::deque<Frame> m_pending;
    qint64 m_pendingBytes = 0;
    std::chrono::microseconds m_pendingLineTime{0};
    FrameId m_nextId = 1;
    bool m_queueClosed = false;

    // Shared with the link's thread, under m_mutex.
    std::mutex m_mutex;
    std::deque<Frame> m_queue;
    std::deque<Frame> m_questions;
    // The origin of the frame on the line, and whether it is to end at its first lost byte.
    std::optional<Origin> m_writing;
    std::atomic<bool> m_endAtLoss = false;
    std::atomic<bool> m_stop = false;
    std::chrono::steady_clock::time_point m_stopDeadline;
    // The last frames the thread was done with, for waitUntilDone().
    std::deque<FrameId> m_finished;
    std::condition_variable m_frameFinished;
    std::thread m_thread;
    std::unique_ptr<Reader> m_reader; // the link's thread's own
};

Q_DECLARE_METATYPE(SerialLink::Outcome)
