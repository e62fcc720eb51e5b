#include "tvlink/seriallink.h"

#include <algorithm>

SerialLink::SerialLink(std::unique_ptr<SerialPort> port, QObject *parent)
    : QObject(parent)
    , m_port(std::move(port))
{
}

SerialLink::~SerialLink()
{
    {
        std::lock_guard lock(m_mutex);
        m_stop = true;
        m_queue.clear();
    }
    m_wake.notify_all();
    if (m_writer.joinable())
        m_writer.join();
}

bool SerialLink::open(const QString &name)
{
    if (!m_openTried && !m_writer.joinable()) {
        m_openTried = true;
        m_openResult = m_port && m_port->open(name);
    }
    return m_openResult;
}

SerialLink::FrameId SerialLink::send(const QString &text, Origin origin)
{
    return send(text.toLocal8Bit(), origin);
}

SerialLink::FrameId SerialLink::send(const QByteArray &text, Origin origin)
{
    // A frame keeps its bytes and no more: a read buffer's spare room would otherwise wait in the
    // queue with it.
    QByteArray bytes = text;
    bytes.squeeze();
    const Frame frame{m_nextId++, bytes, origin};
    m_pending.push_back(frame);
    m_pendingBytes += bytes.size() + 1;
    m_pendingLineTime += lineTime(bytes.size());
    {
        std::lock_guard lock(m_mutex);
        m_queue.push_back(frame);
    }
    m_wake.notify_one();
    startWriter();
    return frame.id;
}

int SerialLink::dropPending(Origin origin)
{
    std::deque<Frame> dropped;
    {
        std::lock_guard lock(m_mutex);
        const auto keep = std::stable_partition(m_queue.begin(), m_queue.end(),
                                                [origin](const Frame &f) { return f.origin != origin; });
        dropped.assign(std::make_move_iterator(keep), std::make_move_iterator(m_queue.end()));
        m_queue.erase(keep, m_queue.end());
        if (m_writing == origin)
            m_endAtLoss = true;
    }
    // The writer has not seen these: they leave the user interface's view as well, now.
    for (const Frame &frame : dropped) {
        const auto it = std::find_if(m_pending.begin(), m_pending.end(), [&](const Frame &f) { return f.id == frame.id; });
        if (it != m_pending.end())
            forget(it);
    }
    if (!dropped.empty() && m_pending.empty())
        emit queueEmpty();
    return static_cast<int>(dropped.size());
}

bool SerialLink::isDone(FrameId id) const
{
    return std::none_of(m_pending.begin(), m_pending.end(), [id](const Frame &f) { return f.id == id; });
}

void SerialLink::forget(std::deque<Frame>::iterator pending)
{
    m_pendingBytes -= pending->text.size() + 1;
    m_pendingLineTime -= lineTime(pending->text.size());
    m_pending.erase(pending);
}

void SerialLink::startWriter()
{
    if (!m_writer.joinable())
        m_writer = std::thread([this] { writerLoop(); });
}

void SerialLink::writerLoop()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [this] { return m_stop || !m_queue.empty(); });
        if (m_stop)
            return;
        const Frame frame = std::move(m_queue.front());
        m_queue.pop_front();
        m_writing = frame.origin;
        m_endAtLoss = false;
        lock.unlock();

        writeFrame(frame);
        // The user interface learns of it in its own time. A stopped link posts nothing more, and
        // what was posted before goes with the link.
        if (!m_stop)
            QMetaObject::invokeMethod(this, [this, id = frame.id] { frameDone(id); }, Qt::QueuedConnection);

        lock.lock();
        m_writing.reset();
        // The television needs a quiet line between frames. Stopping cuts it short: nothing follows.
        m_wake.wait_for(lock, kFrameGap, [this] { return m_stop.load(); });
    }
}

void SerialLink::writeFrame(const Frame &frame)
{
    if (!m_port)
        return;
    // Whatever the television sent since the last frame is of no interest: the link never reads.
    m_port->purge();
    for (const char byte : frame.text) {
        if (m_stop)
            return;
        if (!m_port->writeByte(byte, kByteTimeout) && m_endAtLoss)
            return;
    }
    if (!m_stop)
        m_port->writeByte(kCarriageReturn, kByteTimeout);
}

void SerialLink::frameDone(FrameId id)
{
    const auto it = std::find_if(m_pending.begin(), m_pending.end(), [id](const Frame &f) { return f.id == id; });
    if (it == m_pending.end())
        return;
    const QByteArray text = it->text;
    forget(it);
    emit frameWritten(id, text);
    if (m_pending.empty())
        emit queueEmpty();
}
