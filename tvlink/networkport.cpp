#include "networkport.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>

namespace {
// How often a wait looks at a request to stop.
constexpr std::chrono::milliseconds kStopCheck{10};
} // namespace

struct NetworkPort::PendingLookup
{
    std::mutex mutex;
    std::condition_variable finished;
    bool done = false;
    std::vector<NetSocket::Endpoint> endpoints;
};

NetworkPort::NetworkPort(Resolver resolver)
    : m_resolver(resolver ? std::move(resolver) : Resolver(NetSocket::resolve))
{
}

NetworkPort::~NetworkPort()
{
    NetSocket::close(m_socket);
}

bool NetworkPort::open(const QString &name)
{
    if (m_address)
        return false;
    std::optional<NetworkAddress> address = parseNetworkAddress(name);
    if (!address)
        return false;
    m_literalEndpoints = NetSocket::resolveLiteral(address->host, address->port);
    if (address->bracketed && m_literalEndpoints.empty())
        return false;
    m_address = std::move(address);
    return true;
}

bool NetworkPort::isOpen() const
{
    return m_address.has_value();
}

QString NetworkPort::errorText() const
{
    return m_address ? QString() : QStringLiteral("not a network address (tcp://host:port)");
}

void NetworkPort::beginFrame(bool)
{
    m_frameGaveUp = false;
    // A connection the peer has closed is let go, so that the frame goes out whole on a new one;
    // what came before the close is kept for read().
    if (m_socket != NetSocket::kNoSocket && m_held.size() < kMaxHeld) {
        QByteArray bytes;
        const auto result = NetSocket::receive(m_socket, bytes, kMaxHeld - m_held.size());
        m_held += bytes;
        if (result == NetSocket::ReceiveResult::Closed)
            dropConnection();
    }
}

bool NetworkPort::writeByte(char byte, std::chrono::milliseconds timeout)
{
    if (!m_address)
        return false;
    if (m_socket == NetSocket::kNoSocket) {
        // One attempt per frame: a frame's bytes are not worth a bound's wait each.
        if (m_frameGaveUp)
            return false;
        m_socket = connectWithinBound();
        if (m_socket == NetSocket::kNoSocket) {
            m_frameGaveUp = true;
            m_gone = true;
            m_lastFailedConnect = std::chrono::steady_clock::now();
            return false;
        }
        m_gone = false;
    }
    switch (NetSocket::sendByte(m_socket, byte, timeout)) {
    case NetSocket::SendResult::Sent:
        return true;
    case NetSocket::SendResult::TimedOut:
        return false;
    case NetSocket::SendResult::Failed:
        break;
    }
    dropConnection();
    m_frameGaveUp = true;
    m_gone = true;
    return false;
}

QByteArray NetworkPort::read(qsizetype maxSize)
{
    if (!m_held.isEmpty()) {
        const QByteArray bytes = m_held.left(maxSize);
        m_held.remove(0, bytes.size());
        return bytes;
    }
    if (m_socket == NetSocket::kNoSocket)
        return {};
    QByteArray bytes;
    if (NetSocket::receive(m_socket, bytes, maxSize) == NetSocket::ReceiveResult::Closed) {
        dropConnection();
        m_gone = true;
    }
    return bytes;
}

bool NetworkPort::isGone() const
{
    return m_address && m_gone;
}

bool NetworkPort::reopen()
{
    if (!m_address)
        return false;
    dropConnection();
    // A connect that failed a moment ago is not tried again at once: the frame that found the
    // server away has waited its bound already.
    if (m_lastFailedConnect && std::chrono::steady_clock::now() - *m_lastFailedConnect < kReconnectPause)
        return false;
    m_socket = connectWithinBound();
    m_gone = m_socket == NetSocket::kNoSocket;
    if (m_gone)
        m_lastFailedConnect = std::chrono::steady_clock::now();
    return !m_gone;
}

void NetworkPort::waitForInput(std::chrono::milliseconds timeout)
{
    NetSocket::waitReadable(m_socket, m_wakeup, timeout);
}

void NetworkPort::wake()
{
    m_wakeup.raise();
}

void NetworkPort::stop()
{
    m_stop = true;
    m_wakeup.raise();
}

NetSocket::Handle NetworkPort::connectWithinBound()
{
    if (m_stop)
        return NetSocket::kNoSocket;
    const QDeadlineTimer deadline(kConnectTimeout);
    const std::vector<NetSocket::Endpoint> endpoints
        = m_literalEndpoints.empty() ? lookUpUntil(deadline) : m_literalEndpoints;
    for (size_t i = 0; i < endpoints.size() && !m_stop; ++i) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline.remainingTimeAsDuration());
        if (left.count() <= 0)
            break;
        // A name may stand for several addresses (IPv6 and IPv4): one that swallows connection
        // requests must leave time for the others.
        const auto share = std::max(
            left / static_cast<std::chrono::milliseconds::rep>(endpoints.size() - i), std::chrono::milliseconds(1));
        const NetSocket::Handle socket = NetSocket::connectWithin(endpoints[i], share, &m_stop);
        if (socket != NetSocket::kNoSocket)
            return socket;
    }
    return NetSocket::kNoSocket;
}

std::vector<NetSocket::Endpoint> NetworkPort::lookUpUntil(const QDeadlineTimer &deadline)
{
    if (m_lookup) {
        // A lookup that finished after its frame gave up is used when it found something; one that
        // found nothing is not the answer for this frame, which asks again.
        bool foundNothing = false;
        {
            std::lock_guard lock(m_lookup->mutex);
            foundNothing = m_lookup->done && m_lookup->endpoints.empty();
        }
        if (foundNothing)
            m_lookup.reset();
    }
    if (!m_lookup) {
        auto lookup = std::make_shared<PendingLookup>();
        try {
            std::thread([lookup, resolve = m_resolver, host = m_address->host, port = m_address->port] {
                std::vector<NetSocket::Endpoint> found = resolve(host, port);
                std::lock_guard lock(lookup->mutex);
                lookup->endpoints = std::move(found);
                lookup->done = true;
                lookup->finished.notify_all();
            }).detach();
        } catch (const std::system_error &) {
            return {};
        }
        m_lookup = std::move(lookup);
    }
    // In short steps: a program that is ending must not wait for a name server.
    std::unique_lock lock(m_lookup->mutex);
    while (!m_lookup->done) {
        if (m_stop || deadline.hasExpired())
            return {};
        m_lookup->finished.wait_for(lock, std::min(deadline.remainingTimeAsDuration(), std::chrono::nanoseconds(kStopCheck)));
    }
    std::vector<NetSocket::Endpoint> endpoints = std::move(m_lookup->endpoints);
    lock.unlock();
    m_lookup.reset();
    return endpoints;
}

void NetworkPort::dropConnection()
{
    NetSocket::close(m_socket);
    m_socket = NetSocket::kNoSocket;
}

namespace {

// Picks the kind of port from the text it is opened with, which the factory does not know yet.
class PortChosenByName final : public SerialPort
{
public:
    explicit PortChosenByName(std::unique_ptr<SerialPort> devicePort)
        : m_device(std::move(devicePort))
    {
    }

    bool open(const QString &name) override
    {
        if (m_chosen && m_chosen->isOpen())
            return false;
        if (isNetworkPortName(name)) {
            if (!m_network)
                m_network = std::make_unique<NetworkPort>();
            m_chosen = m_network.get();
        } else {
            m_chosen = m_device.get();
        }
        return m_chosen && m_chosen->open(name);
    }
    bool isOpen() const override { return m_chosen && m_chosen->isOpen(); }
    bool isGone() const override { return m_chosen && m_chosen->isGone(); }
    bool reopen() override { return m_chosen && m_chosen->reopen(); }
    QString errorText() const override { return m_chosen ? m_chosen->errorText() : QString(); }
    bool wasBusy() const override { return m_chosen && m_chosen->wasBusy(); }
    void beginFrame(bool dropUnsent) override
    {
        if (m_chosen)
            m_chosen->beginFrame(dropUnsent);
    }
    bool writeByte(char byte, std::chrono::milliseconds timeout) override
    {
        return m_chosen && m_chosen->writeByte(byte, timeout);
    }
    QByteArray read(qsizetype maxSize) override { return m_chosen ? m_chosen->read(maxSize) : QByteArray(); }
    // The device port waits while nothing was chosen: it has a wake-up call of its own and no
    // device, so it waits for the time or the call alone.
    void waitForInput(std::chrono::milliseconds timeout) override { waiter()->waitForInput(timeout); }
    void wake() override { waiter()->wake(); }
    void stop() override
    {
        m_device->stop();
        if (m_network)
            m_network->stop();
    }

private:
    SerialPort *waiter() const { return m_chosen ? m_chosen : m_device.get(); }

    std::unique_ptr<SerialPort> m_device;
    std::unique_ptr<SerialPort> m_network;
    // Set by open(), before the link's thread starts; read-only from then on.
    SerialPort *m_chosen = nullptr;
};

} // namespace

std::unique_ptr<SerialPort> withNetworkAddresses(std::unique_ptr<SerialPort> devicePort)
{
    return std::make_unique<PortChosenByName>(std::move(devicePort));
}
