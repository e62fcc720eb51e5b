#include "seriallink.h"

#include <thread>

SerialLink::SerialLink(std::unique_ptr<SerialPort> port, Pump pump, Sleep sleep, QObject *parent)
    : QObject(parent)
    , m_port(std::move(port))
    , m_pump(std::move(pump))
    , m_sleep(std::move(sleep))
{
    if (!m_pump)
        m_pump = [] {};
    if (!m_sleep)
        m_sleep = [](std::chrono::milliseconds ms) { std::this_thread::sleep_for(ms); };
}

SerialLink::~SerialLink() = default;

bool SerialLink::open(const QString &name)
{
    if (!m_openTried) {
        m_openTried = true;
        m_openResult = m_port && m_port->open(name);
    }
    return m_openResult;
}

bool SerialLink::isOpen() const
{
    return m_port && m_port->isOpen();
}

void SerialLink::SendCommand(const QString &text)
{
    SendCommand(text.toLocal8Bit());
}

void SerialLink::SendCommand(const QByteArray &text)
{
    m_queue.push_back(Item{text, {}});
    ++m_queuedFrames;
    m_queuedBytes += text.size() + 1;
    runQueue();
}

void SerialLink::whenIdle(std::function<void()> action)
{
    m_queue.push_back(Item{{}, std::move(action)});
    runQueue();
}

void SerialLink::runQueue()
{
    // A call made from inside the pump finds the link busy: its item is already queued and the
    // outermost call will write it after the frame in progress.
    if (m_busy)
        return;
    m_busy = true;
    struct Reset
    {
        bool &flag;
        ~Reset() { flag = false; }
    } reset{m_busy};

    while (!m_queue.empty()) {
        Item item = std::move(m_queue.front());
        m_queue.pop_front();
        if (item.action) {
            item.action();
            continue;
        }
        --m_queuedFrames;
        m_queuedBytes -= item.frame.size() + 1;
        emit queueShrunk();
        writeFrame(item.frame);
        emit frameWritten(item.frame);
    }
}

void SerialLink::writeFrame(const QByteArray &text)
{
    // Whatever the television sent since the last frame is of no interest: the link never reads.
    if (m_port)
        m_port->purge();
    for (const char byte : text) {
        if (m_port)
            m_port->writeByte(byte, kByteTimeout);
        m_pump();
    }
    if (m_port)
        m_port->writeByte(kCarriageReturn, kByteTimeout);
    m_pump();
    // The television needs a quiet line between frames; nothing is dispatched meanwhile.
    m_sleep(kFrameGap);
}
