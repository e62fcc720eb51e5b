#pragma once

#include "netsocket.h"
#include "networkaddress.h"
#include "serialport.h"
#include "wakeup.h"

#include <QDeadlineTimer>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

// A serial line reached across the network: the raw TCP port of a network serial server (ser2net in
// raw mode, socat, a small board beside the television) that passes every byte to the television's
// RS-232C port and back. Bytes go out exactly as written; nothing is added, framed or translated.
//
// open() only checks the address text: nothing is looked up and nothing connects, so a port that
// does not answer can never delay start-up. The first byte of a frame connects, and that one
// connection is kept for every later frame; a frame starts with beginFrame(). When connecting fails, the
// rest of that frame is dropped at once; when the connection fails or the peer closes it, the bytes
// of that moment are lost as on a dead serial line. Either way the next frame connects again.
// What the peer sends back (the television's answers) is read like a serial line's input.
// All calls but wake() and stop() must come from one thread: the one that writes, which is the one
// these waits hold.
class NetworkPort final : public SerialPort
{
public:
    // The longest a frame waits for its connection, name lookup included: long enough for a lost
    // connection request to be sent again once (after one second), short enough that a television
    // whose network board is off costs each frame no more than a moment of the writer's time.
    static constexpr std::chrono::milliseconds kConnectTimeout {1500};
    static constexpr std::chrono::milliseconds kReconnectPause {500};

    // Looks a host name up; runs on a thread of its own. Tests pass a slow or failing one.
    using Resolver = std::function<std::vector<NetSocket::Endpoint>(const QByteArray &host, quint16 port)>;

    // `resolver` defaults to the system's (NetSocket::resolve).
    explicit NetworkPort(Resolver resolver = {});
    ~NetworkPort() override;
    NetworkPort(const NetworkPort &) = delete;
    NetworkPort &operator=(const NetworkPort &) = delete;

    // Takes "tcp://host:port" or "socket://host:port"; false for any malformed text, after which
    // every call does nothing. A host that does not resolve is only found out by the first frame.
    bool open(const QString &name) override;
    bool isOpen() const override;
    QString errorText() const override;

    // Nothing waits to be sent on a network connection. A connection the peer has closed is let go
    // here, so the frame that follows goes out whole on a new one; what the peer sent before is
    // kept for read() (at most kMaxHeld bytes).
    void beginFrame(bool dropUnsent) override;

    // Connects first when no connection stands (once per frame). A byte that the connection does
    // not take within `timeout` (the peer stopped reading) is abandoned; the connection is kept.
    bool writeByte(char byte, std::chrono::milliseconds timeout) override;

    // Reads the connection, if one stands; never connects. A connection the peer closed is let go.
    QByteArray read(qsizetype maxSize) override;
    // The server closed the connection, or cannot be reached: until a connection stands again.
    bool isGone() const override;
    // Connects again, within the bound; a connect that failed less than kReconnectPause ago is not
    // tried again yet.
    bool reopen() override;
    void waitForInput(std::chrono::milliseconds timeout) override;
    void wake() override;
    // Ends a name lookup or a connect in progress, and every later one at once.
    void stop() override;

private:
    struct PendingLookup;

    NetSocket::Handle connectWithinBound();
    std::vector<NetSocket::Endpoint> lookUpUntil(const QDeadlineTimer &deadline);
    void dropConnection();

    Resolver m_resolver;
    std::optional<NetworkAddress> m_address;
    // Filled by open() when the host is an address literal: such a host is never looked up.
    std::vector<NetSocket::Endpoint> m_literalEndpoints;
    // A name lookup cannot be cancelled: it runs on a thread of its own and is waited for only up
    // to the bound. One that outlives its frame is kept and waited for by the next, so that a name
    // server that does not answer never has more than one lookup waiting on it.
    std::shared_ptr<PendingLookup> m_lookup;
    NetSocket::Handle m_socket = NetSocket::kNoSocket;
    bool m_frameGaveUp = false;
    static constexpr qsizetype kMaxHeld = 4096;
    QByteArray m_held;
    bool m_gone = false;
    std::optional<std::chrono::steady_clock::time_point> m_lastFailedConnect;
    std::atomic<bool> m_stop = false;
    Wakeup m_wakeup;
};

// A port that opens network addresses ("tcp://", "socket://") as a NetworkPort and every other
// text with `devicePort`.
std::unique_ptr<SerialPort> withNetworkAddresses(std::unique_ptr<SerialPort> devicePort);
