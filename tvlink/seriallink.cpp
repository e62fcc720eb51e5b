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
    const Frame frame{m_nextId++, text, origin};
    m_pending.push_back(frame);
    m_pendingBytes += text.size() + 1;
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
    }
    // The writer has not seen these: they leave the user interface's view as well, now.
    for (const Frame &frame : dropped) {
        const auto it = std::find_if(m_pending.begin(), m_pending.end(), [&](const Frame &f) { return f.id == frame.id; });
        if (it != m_pending.end()) {
            m_pendingBytes -= it->text.size() + 1;
            m_pending.erase(it);
        }
    }
    if (!dropped.empty() && m_pending.empty())
        emit queueEmpty();
    return static_cast<int>(dropped.size());
}

bool SerialLink::isDone(FrameId id) const
{
    return std::none_of(m_pending.begin(), m_pending.end(), [id](const Frame &f) { return f.id == id; });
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
        lock.unlock();

        writeFrame(frame.text);
        // The user interface learns of it in its own time; the link may be gone by then only if
        // this thread was stopped, and a stopped thread posts nothing more.
        if (!m_stop)
            QMetaObject::invokeMethod(this, [this, id = frame.id] { frameDone(id); }, Qt::QueuedConnection);

        lock.lock();
        // The television needs a quiet line between frames. Stopping cuts it short: nothing follows.
        m_wake.wait_for(lock, kFrameGap, [this] { return m_stop.load(); });
    }
}

void SerialLink::writeFrame(const QByteArray &text)
{
    if (!m_port)
        return;
    // Whatever the television sent since the last frame is of no interest: the link never reads.
    m_port->purge();
    for (const char byte : text) {
        if (m_stop)
            return;
        m_port->writeByte(byte, kByteTimeout);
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
    m_pendingBytes -= text.size() + 1;
    m_pending.erase(it);
    emit frameWritten(id, text);
    if (m_pending.empty())
        emit queueEmpty();
}
