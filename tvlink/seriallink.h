#pragma once

#include "serialport.h"

#include <QByteArray>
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

// The only path to the television: one frame is a command text followed by a carriage return.
//
// Callers queue a frame and go on at once. A writer thread of the link's own owns the port and
// writes the frames in the order asked, each whole: both purges, the text byte by byte (at most
// kByteTimeout a byte; a byte that does not make it is lost and the next is tried), the carriage
// return, then kFrameGap of silence before the next frame. The thread starts with the first frame,
// so a program that never sends pays nothing for it.
//
// Everything public is for the thread that made the link (the user interface): what it reports
// (queued frames and bytes, written frames) is that thread's view, which changes only when that
// thread hands in a frame or takes a signal, so it never changes under a handler's feet.
class SerialLink : public QObject
{
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kByteTimeout{50};
    static constexpr std::chrono::milliseconds kFrameGap{50};
    static constexpr char kCarriageReturn = '\r';
    static constexpr int kBaud = 9600;

    // What a frame of `textSize` bytes and its carriage return cost on a 9600-baud line (ten bits a
    // byte: start, eight data, stop), with the silence after it.
    static constexpr std::chrono::microseconds lineTime(qint64 textSize)
    {
        return std::chrono::microseconds((textSize + 1) * 10 * 1'000'000 / kBaud) + kFrameGap;
    }

    // Who asked for a frame: frames from the network relay can be dropped as a group.
    enum class Origin { Local, Relay };
    using FrameId = quint64;

    explicit SerialLink(std::unique_ptr<SerialPort> port, QObject *parent = nullptr);
    // Frames not yet started are dropped; a frame on the line is abandoned after its current byte.
    ~SerialLink() override;

    // Opens the device, once, before the first frame; later calls change nothing and return the
    // first result.
    bool open(const QString &name);
    bool isOpen() const { return m_openResult; }

    // Queues `text` and a carriage return. Bytes go out exactly as given. Returns the frame's number,
    // which frameWritten() carries once the frame is on the line.
    FrameId send(const QByteArray &text, Origin origin = Origin::Local);
    // The text in the local 8-bit encoding (command texts are ASCII).
    FrameId send(const QString &text, Origin origin = Origin::Local);

    // Drops the frames of `origin` that have not started; returns how many. A frame of `origin` on
    // the line goes on while the line takes its bytes, but ends at the first byte it does not take:
    // on a stalled line the rest would be lost all the same, a time-out at a time.
    int dropPending(Origin origin);

    // Frames asked for and not yet completely written, the one on the line included, and their
    // bytes (carriage returns included).
    int queuedFrames() const { return static_cast<int>(m_pending.size()); }
    qint64 queuedBytes() const { return m_pendingBytes; }
    // What the frames not yet written cost on the line (lineTime() each).
    std::chrono::microseconds queuedLineTime() const { return m_pendingLineTime; }
    bool isIdle() const { return m_pending.empty(); }
    // The frame is on the line (or was dropped): it no longer waits.
    bool isDone(FrameId id) const;

signals:
    // A frame's carriage return is on the line (its silence follows).
    void frameWritten(quint64 id, const QByteArray &text);
    // Every frame asked for is on the line.
    void queueEmpty();

private:
    struct Frame
    {
        FrameId id;
        QByteArray text;
        Origin origin;
    };
    void startWriter();
    void writerLoop();
    void writeFrame(const Frame &frame);
    void forget(std::deque<Frame>::iterator pending);
    void frameDone(FrameId id);

    // Owned by the writer thread once it runs; before that, only open() touches it.
    std::unique_ptr<SerialPort> m_port;
    bool m_openTried = false;
    bool m_openResult = false;

    // The user-interface thread's view.
    std::deque<Frame> m_pending;
    qint64 m_pendingBytes = 0;
    std::chrono::microseconds m_pendingLineTime{0};
    FrameId m_nextId = 1;

    // Shared with the writer thread, under m_mutex.
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<Frame> m_queue;
    std::atomic<bool> m_stop = false;
    // The origin of the frame on the line, and whether it is to end at its first lost byte.
    std::optional<Origin> m_writing;
    std::atomic<bool> m_endAtLoss = false;
    std::thread m_writer;
};
