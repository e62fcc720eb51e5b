#pragma once

#include "serialport.h"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <chrono>
#include <deque>
#include <functional>
#include <memory>

// The only path to the television: one frame is a command text followed by a carriage return.
//
// Writing a frame runs the message pump after every byte, so handlers (ticks, clicks, socket reads,
// the close) can ask for frames while one is on the line. Such requests wait in a first-in-first-out
// queue and go out whole, in request order, after the current frame and its pause; the outermost
// SendCommand call keeps writing until the queue is empty, so nothing is left behind when the
// event loop ends.
class SerialLink : public QObject
{
    Q_OBJECT
public:
    using Pump = std::function<void()>;
    using Sleep = std::function<void(std::chrono::milliseconds)>;

    static constexpr std::chrono::milliseconds kByteTimeout{50};
    static constexpr std::chrono::milliseconds kFrameGap{50};
    static constexpr char kCarriageReturn = '\r';

    // `pump` runs after every byte (the program passes QCoreApplication::processEvents);
    // `sleep` blocks for the silence after a frame (default: std::this_thread::sleep_for).
    explicit SerialLink(std::unique_ptr<SerialPort> port, Pump pump = {}, Sleep sleep = {},
                        QObject *parent = nullptr);
    ~SerialLink() override;

    // Opens the device once; later calls change nothing and return the first result.
    bool open(const QString &name);
    bool isOpen() const;

    // Writes `text` and a carriage return, or queues them when a frame is already being written.
    // Bytes go out exactly as given.
    void SendCommand(const QByteArray &text);
    void SendCommand(const QString &text);

    // Runs `action` once every frame requested before it is on the line (at once when idle).
    void whenIdle(std::function<void()> action);

    bool isBusy() const { return m_busy; }
    int queuedFrames() const { return m_queuedFrames; }
    qint64 queuedBytes() const { return m_queuedBytes; }

signals:
    // A queued frame has left the queue (for readers that hold back while it is full).
    void queueShrunk();
    // A frame (and its pause) is completely on the line.
    void frameWritten(const QByteArray &text);

private:
    struct Item
    {
        QByteArray frame;
        std::function<void()> action;
    };
    void writeFrame(const QByteArray &text);
    void runQueue();

    std::unique_ptr<SerialPort> m_port;
    Pump m_pump;
    Sleep m_sleep;
    std::deque<Item> m_queue;
    int m_queuedFrames = 0;
    qint64 m_queuedBytes = 0;
    bool m_busy = false;
    bool m_openTried = false;
    bool m_openResult = false;
};
