#pragma once

// What the window sees of the network relay.
//
// The relay's sockets live in a module (lg-relay) that the program loads the first time the relay
// is used, so that a program that never relays neither links nor maps the network library. This
// header is all the two sides share: plain QtCore types, abstract classes and callbacks. Events
// cross the boundary as std::function calls, not as signals, because a signal would need the
// module's meta-objects linked into the program.

#include <QByteArray>
#include <QObject>
#include <QString>

#include <chrono>
#include <functional>

// One connection of the server, lent to its read handler for the duration of the call only.
class RelayConnection
{
public:
    // What arrived on the connection so far, up to RelayServerApi::kMaxFrame bytes: one frame,
    // whose reply is due from now on (RelayServerApi::reply()).
    virtual QByteArray read() = 0;
    // The frame that read() returned, as RelayServerApi::reply() names it. Still good once the
    // connection has gone.
    virtual quint64 frameNumber() const = 0;
    // Closes the connection once what was written has gone out.
    virtual void close() = 0;

protected:
    ~RelayConnection() = default;
};

// The relay's listening side: whatever a connection delivers in one read becomes one frame on the
// serial link (the window writes it), and what became of the frame goes back on that connection as
// one line (RelayReply), in the order the frames were read. Peers outside the allowed addresses are
// closed unread, and idle connections are closed (RelayServer).
class RelayServerApi : public QObject
{
public:
    // Who may connect, and where the server listens: the settings' RelayAllow and RelayBind, as
    // the user wrote them. Empty: the defaults (PeerAllowList's; every local interface).
    struct Access
    {
        QString allow;
        QString bind;
    };

    // Pending connections the system keeps for us. A burst of clients (every screen of an office
    // switched at once) connects far faster than the line takes their commands: past the held
    // connections they wait here, whole, until one goes; beyond it the system drops their requests,
    // and their systems retry only after 1, 3, 7 s, too late for a client's connect time-out.
    // kMaxConnections + kBacklog = 320 cover a burst of 300. It is also the longest queue a flood
    // leaves behind: (64 + 256) short frames of about 58 ms are under 19 s of line time, so a new
    // client's command is on the line within about 20 s of a flood's end, the link's queue included.
    static constexpr int kBacklog = 256;
    // Connections served at once. Past this a newcomer is taken only in place of a connection that
    // makes way for it (RelayServer: the one held longest, unless its command still waits); the
    // others wait in the kernel's backlog, and past that TCP makes their senders wait, so that a
    // flood of connections costs neither memory nor descriptors here. Far more than the few PCs
    // that share one television need at once.
    static constexpr int kMaxConnections = 64;
    // Qt's read buffer per connection; a full buffer makes TCP hold the sender back.
    static constexpr qint64 kReadBufferSize = 64 * 1024;
    // One read, one frame, at most this long: about a second on a 9600-baud line, so that the
    // frame on the line when the window closes, or when another client's command arrives, is done
    // within that. A longer burst becomes several frames, in order.
    static constexpr qint64 kMaxFrame = 1024;
    // Connections are read only while the link's queue costs at most this much line time: each
    // frame its bytes at 9600 baud and the silence after it, so that one-byte frames count for
    // what they cost.
    static constexpr std::chrono::milliseconds kLineTimeBound{1000};

    struct Events
    {
        // Bytes are waiting on the connection and the link has room for them: read them now, as
        // one frame. Called from a posted call, never inside a socket's own notification; ready
        // connections are called in turn, one read each, so that a busy sender cannot keep the
        // others waiting for more than one frame of its own.
        std::function<void(RelayConnection &connection)> clientRead;
        // A failure on a connection or on the listening socket, worded for the user. Called from
        // the event loop, so the receiver may open a modal box.
        std::function<void(const QString &text)> clientError;
        // News for the user that asks nothing of them (a peer refused, a setting ignored), worded
        // for them; each said once, never once per connection. Not for a box.
        std::function<void(const QString &text)> notice;
    };

    using QObject::QObject;

    // Binds every local interface (or the one address of Access::bind) and listens; no effect while already listening. On failure the
    // server stays stopped and errorText() holds what the user is told.
    virtual bool open() = 0;
    // Closes every connection and then the listening socket.
    virtual void close() = 0;
    virtual bool isListening() const = 0;
    virtual QString errorText() const = 0;
    virtual int connectionCount() const = 0;
    // True while the link's queue costs too much line time to take more from connections.
    virtual bool isHoldingBack() const = 0;
    // The link's queue has shrunk: connections that were held back can be read again.
    virtual void linkQueueShrunk() = 0;
    // How long the link waits for the set's answer to a frame: a frame's reply is waited for that
    // long after the frames queued before it (the link's own unless told).
    virtual void setAnswerTimeout(std::chrono::milliseconds timeout) = 0;
    // The reply to the frame `frame` (RelayConnection::frameNumber()): `line` goes out on its
    // connection once the replies to the frames read before it there have. A frame whose reply came
    // too late, or whose connection has gone, takes nothing; so does a second reply.
    virtual void reply(quint64 frame, const QByteArray &line) = 0;
};

// The relay's sending side: one connection per command. The client sends its text and nothing
// else, then waits for the server's reply line (RelayReply) and closes: a server that says nothing
// (an older one) is waited for until the answer time-out and kReplyMargin have passed.
class RelayClientApi : public QObject
{
public:
    // Used when the host text is empty.
    static constexpr const char *kFallbackAddress = "127.0.0.1";
    // How long a connection may take before it counts as timed out (the Windows default).
    static constexpr std::chrono::milliseconds kConnectTimeout{21000};
    // How long past the answer time-out a client waits for its reply: the server's queue (about a
    // second of line time) and the network's round trip, with room to spare.
    static constexpr std::chrono::milliseconds kReplyMargin{2000};
    // The set's own answer time-out, unless told another (setAnswerTimeout()).
    static constexpr std::chrono::milliseconds kAnswerTimeout{1000};

    // What came of one attempt.
    struct Result
    {
        enum class Kind {
            Replied, // the text went out and a line came back: `line`, without its CR LF
            Silent, // the text went out, and no line came back within the wait (or the server closed)
            Failed, // no connection, or the text could not be written: `error` words it for the user
        };
        Kind kind = Kind::Failed;
        // At most RelayReply::kMaxLineBytes and one more byte: a longer line is cut there.
        QByteArray line;
        QString error;
    };
    // Called once per attempt, from the event loop (never from inside open() or a socket call, so
    // the receiver may open a modal box); never once the client is deleted.
    using Finished = std::function<void(const Result &result)>;

    // A host name that differs from the current one only in letter case is the same host: the
    // client keeps the spelling it has.
    static bool sameHost(const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

    using QObject::QObject;

    virtual QString host() const = 0;
    // A host that differs from the current one only in letter case leaves it as it is.
    virtual void setHost(const QString &host) = 0;
    // How long the set has to answer on the server's line; the reply is waited for that long and
    // kReplyMargin more.
    virtual void setAnswerTimeout(std::chrono::milliseconds timeout) = 0;
    // Starts an attempt: look the host up, connect, send `text`, wait for the reply, close, and
    // tell `finished`. Each attempt is its own: a second one while an earlier one is under way
    // neither cancels nor replaces it.
    virtual void open(const QByteArray &text, Finished finished) = 0;
    // Attempts and connections not yet finished.
    virtual int attempts() const = 0;
};

// Makes the relay's objects. Each is owned by `parent`, as any QObject child.
class RelayFactory
{
public:
    // `queuedLineTime` tells the server what the serial link's queue costs on the line.
    virtual RelayServerApi *createServer(quint16 port, std::function<std::chrono::microseconds()> queuedLineTime,
                                         RelayServerApi::Access access, RelayServerApi::Events events,
                                         QObject *parent) = 0;
    virtual RelayClientApi *createClient(quint16 port, QObject *parent) = 0;

protected:
    ~RelayFactory() = default;
};

// The version of this header, which the program and the module must share: a module built from
// another one lays out its classes and callbacks another way. Raise it with every change here that
// the two sides depend on (a class's members or virtual functions, a callback's arguments).
inline constexpr int kRelayApiVersion = 3;

// The module's two exported functions: extern "C" int lgRelayApiVersion(), which returns the
// kRelayApiVersion it was built with, and extern "C" RelayFactory *lgRelayFactory(). The loader
// calls the factory only when the versions match.
inline constexpr char kRelayVersionSymbol[] = "lgRelayApiVersion";
using RelayVersionFunction = int (*)();
inline constexpr char kRelayFactorySymbol[] = "lgRelayFactory";
using RelayFactoryFunction = RelayFactory *(*)();
