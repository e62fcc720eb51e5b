#pragma once

#include "answermatcher.h"
#include "answerparser.h"
#include "frameoutcome.h"
#include "serialport.h"

#include <QByteArray>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

class TrafficLog;

// The line's side of the link: one thread that owns the port, writes the frames and reads what the
// television sends back. The user interface never waits for it; it hands frames in and is told what
// became of them.
//
// The thread writes the frames in the order handed in, each whole (the text byte by byte with at
// most kByteTimeout a byte, the carriage return; what is left unsent of a frame that lost a byte is
// dropped before the next), then keeps kFrameGap of silence on
// the write side before the next. It reads the port whenever bytes arrive, during that silence and
// while idle alike, and matches answers to frames as they come. Questions wait behind every other
// frame, and one goes out only when no frame with its answer letter, and no frame to every set (Set
// ID 0), still waits for an answer, so that a click is held up by one question at most and an
// answer is never taken for the wrong frame. A question among the other frames (the command line's,
// a relay client's) waits, with the frames behind it, while a frame with its letter and Set ID or a
// frame to every set waits for an answer.
//
// Threads: the constructor, open() and start() run on the caller's thread before the worker's
// thread exists; afterwards only queue(), drop(), waitUntilIdle() and the destructor are called
// from outside, and they meet the thread only in m_inbox (under its mutex) and two flags. Everything
// else belongs to the worker's thread.
class LineWorker
{
public:
    using Clock = std::chrono::steady_clock;
    using Origin = FrameOutcome::Origin;
    static constexpr std::chrono::milliseconds kByteTimeout{50};
    static constexpr std::chrono::milliseconds kFrameGap{50};
    static constexpr char kCarriageReturn = '\r';
    // A frame on the line when the worker is stopped goes on for at most this long, then ends with
    // its carriage return: a short frame on a working line is finished, and a long or stalled one
    // is ended cleanly (the set discards the broken line) instead of having the next program's
    // first frame joined to it.
    static constexpr std::chrono::milliseconds kStopGrace{40};

    struct Frame
    {
        quint64 id = 0;
        QByteArray text;
        Origin origin = Origin::Local;
        std::optional<std::chrono::milliseconds> answerTimeout;
    };

    // What the worker tells, each from the worker's thread, in the order it happened.
    struct Reports
    {
        // The frame left the queue: its carriage return is on the line after every byte before it,
        // or it was not written whole (no port, dropped, a byte lost); its outcome follows.
        std::function<void(quint64 id, bool written)> frameLeft;
        std::function<void(const FrameOutcome &outcome)> outcome;
        // An answer that fits no frame waiting for one (too late, another Set ID, unasked).
        std::function<void(const QByteArray &answer)> unexpectedAnswer;
        // With recovery on: the device has gone (`up` false, with the port's words), or it is open
        // again (`up` true; the words say why a line setting did not take, if one did not).
        std::function<void(bool up, const QString &words)> lineChanged;
    };

    LineWorker(std::unique_ptr<SerialPort> port, Reports reports);
    // Frames not yet started are dropped unreported; the one on the line ends as kStopGrace says.
    ~LineWorker();
    LineWorker(const LineWorker &) = delete;
    LineWorker &operator=(const LineWorker &) = delete;

    // Before start() only.
    SerialPort &port() { return *m_port; }
    void setAnswerTimeout(std::chrono::milliseconds timeout) { m_matcher = AnswerMatcher(timeout); }
    void setTrafficLog(TrafficLog *log) { m_log = log; }
    // The device is opened again by its name when it has gone, or when it was not there at the
    // start: frames asked for meanwhile are not sent (never later), and the thread tries again
    // every kReopenInterval. Without it a device that has gone stays so, as the command line wants.
    void setRecovery(bool on) { m_recover = on; }
    static constexpr std::chrono::milliseconds kReopenInterval{500};
    // Starts the thread; later calls do nothing.
    void start();
    bool isStarted() const { return m_thread.joinable(); }

    // From any thread.
    void queue(Frame frame);
    // The frames of `origin` that have not started are reported not sent. A frame of `origin` on
    // the line goes on while the line takes its bytes, but ends (with its carriage return) at the
    // first byte it does not take: on a stalled line the rest would be lost all the same, a time-out
    // at a time.
    void drop(Origin origin);
    // Blocks until every frame handed in has left the queue, or `timeout` has passed; true when they
    // have. For the end of a session only, when the program must finish before it returns to its
    // event loop.
    bool waitUntilIdle(std::chrono::milliseconds timeout);

private:
    struct Request
    {
        std::optional<Frame> frame; // a frame to queue
        std::optional<Origin> drop; // or the frames of an origin to drop
    };

    void run();
    // Moves what other threads handed in into the thread's own queues.
    void takeRequests();
    std::optional<Frame> nextFrame();
    bool writeFrame(const Frame &frame);
    void keepQuiet(std::chrono::milliseconds gap);
    void left(const Frame &frame, bool written);
    // Everything the port holds now, up to a bound, matched as it comes.
    void readAvailable();
    void expire();
    void report(const std::vector<AnswerMatcher::Result> &results);
    std::chrono::milliseconds untilNextDeadline() const;
    // With recovery on and the device gone or absent: true while it stays so (the loop goes on).
    bool recovering();
    void failQueued();

    Reports m_reports;

    // Shared with other threads: requests under m_inboxMutex, and the two flags.
    std::mutex m_inboxMutex;
    std::condition_variable m_idle;
    std::deque<Request> m_inbox;
    int m_unfinished = 0; // frames handed in and not yet left the queue
    std::atomic<bool> m_stop = false;
    // Set by drop(): the frame on the line, if of that origin, ends at its first lost byte.
    std::atomic<int> m_abandonOrigins = 0;

    // The worker thread's own (before start(), the caller's).
    std::unique_ptr<SerialPort> m_port;
    TrafficLog *m_log = nullptr;
    std::deque<Frame> m_frames;
    std::deque<Frame> m_questions;
    AnswerParser m_parser;
    AnswerMatcher m_matcher;
    Clock::time_point m_stopDeadline;
    bool m_recover = false;
    // The last frame gave a byte up to its time-out: the next one drops what of it is left unsent.
    bool m_lostByte = false;
    bool m_down = false; // reported gone, and not back yet
    Clock::time_point m_nextAttempt;
    std::thread m_thread;
};
