// The network port against listeners on 127.0.0.1: frame bytes, one kept connection, reconnection,
// a peer that stops reading, refused and unanswered connections, slow name lookups, bad addresses.
#include "tvlink/networkport.h"
#include "tvlink/serialport.h"

#include "loopback.h"
#include "testplatform.h"

#include <QTest>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using Loopback::Listener;
using Loopback::ownEndOf;
using Loopback::readBytes;
using Loopback::readNow;
using Loopback::unreadBytes;
using Loopback::unsentBytes;
using TestPlatform::threadCount;

namespace {

struct FrameResult
{
    int bytesTaken = 0;
    Clock::duration took {};
};

// Drives the port as the serial link does: purge, each byte with its 50 ms bound, the carriage
// return, then 50 ms of silence (not counted in `took`).
FrameResult sendFrame(SerialPort &port, const QByteArray &text)
{
    FrameResult result;
    const auto start = Clock::now();
    port.beginFrame(true);
    for (const char byte : text + '\r')
        result.bytesTaken += port.writeByte(byte, 50ms) ? 1 : 0;
    result.took = Clock::now() - start;
    std::this_thread::sleep_for(50ms);
    return result;
}

// A name lookup that answers only when the test says so, with 127.0.0.1 at the asked port or
// with nothing. Shared with the lookup threads, which may outlive the test's port.
struct SlowLookup
{
    std::mutex mutex;
    std::condition_variable released;
    bool open = false;
    int callsFindingNothing = 0;
    std::atomic<int> calls {0};

    void release()
    {
        std::lock_guard lock(mutex);
        open = true;
        released.notify_all();
    }

    static NetworkPort::Resolver resolverFor(const std::shared_ptr<SlowLookup> &lookup)
    {
        return [lookup](const QByteArray &, quint16 port) {
            const int call = ++lookup->calls;
            std::unique_lock lock(lookup->mutex);
            lookup->released.wait(lock, [&] { return lookup->open; });
            if (call <= lookup->callsFindingNothing)
                return std::vector<NetSocket::Endpoint> {};
            return NetSocket::resolveLiteral("127.0.0.1", port);
        };
    }
};

} // namespace

class TestNetworkPort : public QObject
{
    Q_OBJECT

private slots:
    void wellFormedAddresses_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("host");
        QTest::addColumn<int>("port");
        QTest::addColumn<bool>("bracketed");
        QTest::newRow("IPv4") << "tcp://192.168.1.20:4001" << QByteArray("192.168.1.20") << 4001 << false;
        QTest::newRow("socket scheme") << "socket://tv.lan:23" << QByteArray("tv.lan") << 23 << false;
        QTest::newRow("scheme in capitals, name lowered")
            << "TCP://Living-Room.Local:1" << QByteArray("living-room.local") << 1 << false;
        QTest::newRow("highest port") << "tcp://host:65535" << QByteArray("host") << 65535 << false;
        QTest::newRow("IPv6 in brackets") << "tcp://[::1]:4001" << QByteArray("::1") << 4001 << true;
        QTest::newRow("IPv6 with zone") << "tcp://[fe80::1%eth0]:4001" << QByteArray("fe80::1%eth0") << 4001 << true;
        QTest::newRow("international name")
            << "tcp://bücher.example:80" << QByteArray("xn--bcher-kva.example") << 80 << false;
        QTest::newRow("underscore in name") << "tcp://ser_2net:3333" << QByteArray("ser_2net") << 3333 << false;
    }
    void wellFormedAddresses()
    {
        QFETCH(QString, text);
        QFETCH(QByteArray, host);
        QFETCH(int, port);
        QFETCH(bool, bracketed);
        QVERIFY(isNetworkPortName(text));
        const std::optional<NetworkAddress> address = parseNetworkAddress(text);
        QVERIFY(address);
        QCOMPARE(address->host, host);
        QCOMPARE(int(address->port), port);
        QCOMPARE(address->bracketed, bracketed);
    }

    void malformedAddressesOpenNothing_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("scheme alone") << "tcp://";
        QTest::newRow("socket scheme alone") << "socket://";
        QTest::newRow("no port") << "tcp://host";
        QTest::newRow("colon without port") << "tcp://host:";
        QTest::newRow("port zero") << "tcp://host:0";
        QTest::newRow("port too large") << "tcp://host:99999";
        QTest::newRow("port just too large") << "tcp://host:65536";
        QTest::newRow("port with sign") << "tcp://host:+80";
        QTest::newRow("port in letters") << "tcp://host:telnet";
        QTest::newRow("empty host") << "tcp://:4001";
        QTest::newRow("blank in host") << "tcp://tv lan:4001";
        QTest::newRow("blank before port") << "tcp://host: 4001";
        QTest::newRow("blank at end") << "tcp://host:4001 ";
        QTest::newRow("blank at start") << " tcp://host:4001";
        QTest::newRow("path after port") << "tcp://host:4001/";
        QTest::newRow("user in address") << "tcp://user@host:4001";
        QTest::newRow("IPv6 without brackets") << "tcp://::1:4001";
        QTest::newRow("bracket not closed") << "tcp://[::1:4001";
        QTest::newRow("brackets without port") << "tcp://[::1]";
        QTest::newRow("IPv4 in brackets") << "tcp://[127.0.0.1]:4001";
        QTest::newRow("not an IPv6 literal") << "tcp://[fe80::zz]:4001";
        QTest::newRow("too few IPv6 groups") << "tcp://[1:2:3]:4001";
        QTest::newRow("empty label") << "tcp://tv..lan:4001";
    }
    void malformedAddressesOpenNothing()
    {
        QFETCH(QString, text);
        NetworkPort port;
        QVERIFY(!port.open(text));
        QVERIFY(!port.isOpen());
        port.beginFrame(true);
        const FrameResult frame = sendFrame(port, "mc 1 02");
        QCOMPARE(frame.bytesTaken, 0);
        QVERIFY(frame.took < 1s);
    }

    void portFieldTextPicksTheKindOfPort_data()
    {
        QTest::addColumn<QString>("form");
        QTest::addColumn<bool>("opens");
        QTest::newRow("tcp address") << "tcp://127.0.0.1:%1" << true;
        QTest::newRow("socket address") << "socket://127.0.0.1:%1" << true;
        QTest::newRow("capital scheme") << "TCP://127.0.0.1:%1" << true;
        QTest::newRow("malformed address") << "tcp://127.0.0.1:%1:" << false;
    }
    void portFieldTextPicksTheKindOfPort()
    {
        QFETCH(QString, form);
        QFETCH(bool, opens);
        Listener listener;

        QVERIFY(listener.isValid());
        QStringList mapped;
        auto port = createSerialPort([&](const QString &name) {
            mapped.append(name);
            return QString();
        });
        QCOMPARE(port->open(form.arg(listener.port())), opens);
        QCOMPARE(port->isOpen(), opens);
        sendFrame(*port, "mc 1 02");
        // A network text never becomes a device path, well-formed or not.
        QVERIFY(mapped.isEmpty());
        if (opens) {
            const int peer = listener.accept();
            QCOMPARE(readBytes(peer, 8), QByteArray("mc 1 02\r"));
        }
        QVERIFY(!listener.hasPending());

        // Any other text is still a device, named through the mapper.
        auto device = createSerialPort([&](const QString &name) {
            mapped.append(name);
            return QString();
        });
        QVERIFY(!device->open(QStringLiteral("Com1")));
        QCOMPARE(mapped, QStringList {QStringLiteral("Com1")});
    }

    void framesArriveInOrderOnOneConnection_data()
    {
        QTest::addColumn<QString>("form");
        QTest::addColumn<QList<QByteArray>>("frames");
        const QList<QByteArray> several {"ka 1 01", "mc 1 02", "mc 1 03", "kl 1 FF"};
        QTest::newRow("one frame") << "tcp://127.0.0.1:%1" << QList<QByteArray> {"mc 1 02"};
        QTest::newRow("several frames") << "tcp://127.0.0.1:%1" << several;
        QTest::newRow("several frames, socket scheme") << "socket://127.0.0.1:%1" << several;
        QTest::newRow("several frames, host name looked up") << "tcp://localhost:%1" << several;
        QTest::newRow("bytes untranslated")
            << "tcp://127.0.0.1:%1" << QList<QByteArray> {QByteArray("a\nb\r\0\xff\x80", 7), "x"};
        QTest::newRow("empty text is a carriage return")
            << "tcp://127.0.0.1:%1" << QList<QByteArray> {"", "", "mc 1 02"};
    }
    void framesArriveInOrderOnOneConnection()
    {
        QFETCH(QString, form);
        QFETCH(QList<QByteArray>, frames);
        Listener listener;

        QVERIFY(listener.isValid());
        NetworkPort port;
        QVERIFY(port.open(form.arg(listener.port())));
        QVERIFY(!listener.hasPending()); // open() connects nowhere

        QByteArray expected;
        int peer = -1;
        for (const QByteArray &frame : frames) {
            const FrameResult result = sendFrame(port, frame);
            QCOMPARE(result.bytesTaken, frame.size() + 1);
            if (peer < 0)
                peer = listener.accept();
            QVERIFY(peer >= 0);
            // Each frame is at the peer before the next begins: nothing is held back to be
            // sent with later bytes.
            QCOMPARE(readBytes(peer, frame.size() + 1), frame + '\r');
            expected += frame + '\r';
        }
        QVERIFY(!listener.hasPending());
        const int ours = ownEndOf(peer);
        QVERIFY(ours >= 0);
        QCOMPARE(readNow(peer), QByteArray());
        const std::optional<int> unsent = unsentBytes(ours);
        if (!unsent)
            QSKIP("this system does not tell what waits in a socket's send queue");
        QCOMPARE(*unsent, 0);
    }

    void socketIsSetUpForSmallFrames()
    {
        Listener listener;

        NetworkPort port;
        QVERIFY(port.open(listener.address()));
        sendFrame(port, "mc 1 02");
        const int ours = ownEndOf(listener.accept());
        QVERIFY(ours >= 0);
        QVERIFY(Loopback::hasNoDelay(ours));
        QVERIFY(Loopback::hasKeepAlive(ours));
        QVERIFY(!Loopback::isInherited(ours));
    }

    // What the set sends is never thrown away when a frame begins: the reader gets every byte, in
    // order, however much came, and the frame still goes out on the same connection.
    void peerAnswersAreKeptForTheReader()
    {
        Listener listener;

        NetworkPort port;
        QVERIFY(port.open(listener.address()));
        sendFrame(port, "mc 1 02");
        const int peer = listener.accept();
        QCOMPARE(readBytes(peer, 8), QByteArray("mc 1 02\r"));
        const int ours = ownEndOf(peer);
        QVERIFY(ours >= 0);

        // The television's answers, many times over, as a network serial server forwards them.
        QByteArray answers;
        for (int i = 0; i < 4000; ++i)
            answers += "c 01 OK02x";
        QVERIFY(sendAll(peer, answers));
        QTRY_COMPARE(unreadBytes(ours), int(answers.size()));

        QCOMPARE(sendFrame(port, "mc 1 03").bytesTaken, 8);
        QCOMPARE(readBytes(peer, 8), QByteArray("mc 1 03\r"));
        QVERIFY(!listener.hasPending()); // still the same connection
        QByteArray read;
        for (int round = 0; round < 1000 && read.size() < answers.size(); ++round)
            read += port.read(4096);
        QCOMPARE(read, answers);
    }

    void peerClosesBetweenFrames_data()
    {
        QTest::addColumn<bool>("reset");
        QTest::newRow("orderly close") << false;
        QTest::newRow("reset") << true;
    }
    void peerClosesBetweenFrames()
    {
        QFETCH(bool, reset);
        Listener listener;

        NetworkPort port;
        QVERIFY(port.open(listener.address()));
        sendFrame(port, "mc 1 02");
        const int first = listener.accept();
        QCOMPARE(readBytes(first, 8), QByteArray("mc 1 02\r"));
        const int ours = ownEndOf(first);
        QVERIFY(ours >= 0);
        listener.closeAccepted(first, reset);
        // Wait until the close has reached the port's side, as it would long before the next click.
        const auto closeSeen = [&] { return Loopback::isReadable(ours); };
        QTRY_VERIFY(closeSeen());

        QCOMPARE(sendFrame(port, "mc 1 03").bytesTaken, 8);
        const int second = listener.accept();
        QVERIFY(second >= 0);
        QCOMPARE(readBytes(second, 8), QByteArray("mc 1 03\r"));
        sendFrame(port, "mc 1 04");
        QCOMPARE(readBytes(second, 8), QByteArray("mc 1 04\r"));
        QVERIFY(!listener.hasPending());
    }

    void peerClosesInTheMiddleOfAFrame_data()
    {
        QTest::addColumn<bool>("reset");
        // After an orderly close the next byte still leaves and is answered with a reset; the one
        // after it is where a program that lets the system raise SIGPIPE would die.
        QTest::newRow("orderly close") << false;
        QTest::newRow("reset") << true;
    }
    void peerClosesInTheMiddleOfAFrame()
    {
        QFETCH(bool, reset);
        Listener listener;
        NetworkPort port;
        QVERIFY(port.open(listener.address()));
        port.beginFrame(true);
        QVERIFY(port.writeByte('m', 50ms));
        QVERIFY(port.writeByte('c', 50ms));
        const int first = listener.accept();
        QCOMPARE(readBytes(first, 2), QByteArray("mc"));
        const int ours = ownEndOf(first);
        QVERIFY(ours >= 0);
        listener.closeAccepted(first, reset);
        const auto closeSeen = [&] { return Loopback::isReadable(ours); };
        QTRY_VERIFY(closeSeen());

        // The rest of the frame is lost, as on a dead line: no signal, no hang, no new connection.
        const auto start = Clock::now();
        for (const char byte : QByteArray(" 1 02\r")) {
            port.writeByte(byte, 50ms);
            // Let the peer's reset come back before the next byte.
            std::this_thread::sleep_for(5ms);
        }
        QVERIFY(Clock::now() - start < 3s);
        QVERIFY(!listener.hasPending());
        std::this_thread::sleep_for(50ms);

        QCOMPARE(sendFrame(port, "ka 1 00").bytesTaken, 8);
        const int second = listener.accept();
        QVERIFY(second >= 0);
        // Nothing of the broken frame is carried over to the new connection.
        QCOMPARE(readBytes(second, 8), QByteArray("ka 1 00\r"));
        QCOMPARE(readBytes(second, 1, 100ms), QByteArray());
    }

    void peerThatNeverReadsCostsEachByteItsBound()
    {
        Listener listener(16, 8192);
        QVERIFY(listener.isValid());
        NetworkPort port;
        QVERIFY(port.open(listener.address()));
        port.beginFrame(true);
        QVERIFY(port.writeByte('x', 50ms));
        const int peer = listener.accept();
        QVERIFY(peer >= 0);
        // The system sizes the port's send buffer as it likes, and Wine's grows to megabytes, which
        // take minutes to fill a byte at a time. A small one fills at once and the bounds are the same.
        const int ours = ownEndOf(peer);
        QVERIFY(ours >= 0);
        Loopback::limitSendBuffer(ours, 16384);

        // Write until the buffers on both sides are full and bytes are given up one after the other.
        // No byte, taken or not, may wait much longer than its bound.
        qint64 taken = 1;
        int givenUpInARow = 0;
        Clock::duration longest {};
        for (qint64 tries = 0; givenUpInARow < 10 && tries < 20'000'000; ++tries) {
            const auto start = Clock::now();
            const bool ok = port.writeByte('x', 50ms);
            longest = std::max(longest, Clock::now() - start);
            taken += ok ? 1 : 0;
            givenUpInARow = ok ? 0 : givenUpInARow + 1;
        }
        QCOMPARE(givenUpInARow, 10);
        QVERIFY(longest < 1s);

        const FrameResult stalled = sendFrame(port, "mc 1 02");
        taken += stalled.bytesTaken;
        QVERIFY(stalled.took < 3s);
        QVERIFY(!listener.hasPending()); // the connection is kept, not replaced

        // Once the peer reads again, the same connection carries the next frame whole, and exactly
        // the bytes reported as taken went out.
        QByteArray drained;
        const auto drainedAll = [&] {
            drained += readNow(peer);
            // An answer carries the peer's open window at once; without one the port's side only
            // finds out by probing, ever more slowly.
            sendAll(peer, "a");
            // Where the system does not tell what waits in the port's send queue, every byte said
            // to be taken has to arrive instead.
            const std::optional<int> unsent = unsentBytes(ours);
            return unsent ? *unsent == 0 : drained.size() >= taken;
        };
        QTRY_VERIFY_WITH_TIMEOUT(drainedAll(), 30000);
        drained += readNow(peer);
        QCOMPARE(drained.size(), taken);
        QCOMPARE(sendFrame(port, "mc 1 03").bytesTaken, 8);
        QCOMPARE(readBytes(peer, 8), QByteArray("mc 1 03\r"));
        QVERIFY(!listener.hasPending());
    }

    void refusedConnectionFailsFastAndIsTriedAgain()
    {
        quint16 number = 0;
        {
            Listener probe;
            number = probe.port();
        }
        NetworkPort port;
        QVERIFY(port.open(QStringLiteral("tcp://127.0.0.1:%1").arg(number)));
        for (int i = 0; i < 3; ++i) {
            const FrameResult refused = sendFrame(port, "mc 1 02");
            QCOMPARE(refused.bytesTaken, 0);
            QVERIFY(refused.took < NetworkPort::kConnectTimeout);
        }
        // The television's server comes up: the next frame connects.
        Listener listener(16, 0, number);
        if (!listener.isValid())
            QSKIP("the port was taken by another program meanwhile");
        QCOMPARE(sendFrame(port, "mc 1 03").bytesTaken, 8);
        QCOMPARE(readBytes(listener.accept(), 8), QByteArray("mc 1 03\r"));
    }

    void unansweredConnectionGivesUpWithinItsBound()
    {
        // A full backlog: the kernel drops further connection requests, as a host that is off does.
        Listener listener(0);
        QVERIFY(listener.isValid());
        std::vector<int> fillers;
        for (int i = 0; i < 2; ++i)
            fillers.push_back(connectTo(listener.port(), Connect::NoWait));
        // The first one stands (it fills the queue); the second is left waiting.
        QVERIFY(Loopback::waitConnected(fillers.front(), 5000ms));
        NetworkPort port;
        QVERIFY(port.open(listener.address()));
        for (int i = 0; i < 2; ++i) {
            const FrameResult frame = sendFrame(port, "mc 1 02");
            QCOMPARE(frame.bytesTaken, 0);
            // One wait for the connection, not one per byte (that would be nine times as long).
            QVERIFY(frame.took < 2 * NetworkPort::kConnectTimeout + 1s);
        }
        for (const int fd : fillers)
            orderlyClose(fd);
    }

    void unresolvableHostIsBounded()
    {
        NetworkPort port;
        QVERIFY(port.open(QStringLiteral("tcp://x.invalid:4001")));
        const int threadsBefore = threadCount();
        for (int i = 0; i < 3; ++i) {
            const FrameResult frame = sendFrame(port, "mc 1 02");
            QCOMPARE(frame.bytesTaken, 0);
            QVERIFY(frame.took < 2 * NetworkPort::kConnectTimeout + 1s);
        }
        QVERIFY(threadCount() <= threadsBefore + 1);
    }

    void slowLookupIsWaitedForOnceAndUsedWhenItAnswers()
    {
        Listener listener;

        auto lookup = std::make_shared<SlowLookup>();
        NetworkPort port(SlowLookup::resolverFor(lookup));
        QVERIFY(port.open(QStringLiteral("tcp://tv.example:%1").arg(listener.port())));
        const int threadsBefore = threadCount();
        for (int i = 0; i < 3; ++i) {
            const FrameResult frame = sendFrame(port, "mc 1 02");
            QCOMPARE(frame.bytesTaken, 0);
            QVERIFY(frame.took < 2 * NetworkPort::kConnectTimeout + 1s);
        }
        // The frames waited for the same lookup; none started another.
        QCOMPARE(lookup->calls.load(), 1);
        QVERIFY(threadCount() <= threadsBefore + 1);
        QVERIFY(!listener.hasPending());

        lookup->release();
        QCOMPARE(sendFrame(port, "mc 1 03").bytesTaken, 8);
        const int peer = listener.accept();
        QCOMPARE(readBytes(peer, 8), QByteArray("mc 1 03\r"));
        QCOMPARE(sendFrame(port, "mc 1 04").bytesTaken, 8);
        QCOMPARE(readBytes(peer, 8), QByteArray("mc 1 04\r"));
        QCOMPARE(lookup->calls.load(), 1);
    }

    void lookupThatFoundNothingLateIsAskedAgain()
    {
        Listener listener;
        auto lookup = std::make_shared<SlowLookup>();
        lookup->callsFindingNothing = 1;
        NetworkPort port(SlowLookup::resolverFor(lookup));
        QVERIFY(port.open(QStringLiteral("tcp://tv.example:%1").arg(listener.port())));
        const int threadsBefore = threadCount();
        QCOMPARE(sendFrame(port, "mc 1 02").bytesTaken, 0);
        // The lookup answers "no such host" after its frame gave up on it.
        lookup->release();
        QTRY_COMPARE(threadCount(), threadsBefore);
        QCOMPARE(lookup->calls.load(), 1);

        // That answer is old news for the next frame, which asks again (and is answered this time).
        QCOMPARE(sendFrame(port, "mc 1 03").bytesTaken, 8);
        QCOMPARE(lookup->calls.load(), 2);
        QCOMPARE(readBytes(listener.accept(), 8), QByteArray("mc 1 03\r"));
    }

    void lookupMayOutliveItsPort()
    {
        auto lookup = std::make_shared<SlowLookup>();
        {
            NetworkPort port(SlowLookup::resolverFor(lookup));
            QVERIFY(port.open(QStringLiteral("tcp://tv.example:4001")));
            QCOMPARE(sendFrame(port, "x").bytesTaken, 0);
        }
        const int threads = threadCount();
        lookup->release();
        // The lookup's thread finishes on its own once the port is gone.
        QTRY_VERIFY(threadCount() < threads);
        QCOMPARE(lookup->calls.load(), 1);
    }

    void openedOnce()
    {
        Listener first;
        Listener second;
        NetworkPort port;
        QVERIFY(port.open(first.address()));
        QVERIFY(!port.open(second.address()));
        QVERIFY(port.isOpen());
        sendFrame(port, "x");
        QCOMPARE(readBytes(first.accept(), 2), QByteArray("x\r"));
        QVERIFY(!second.hasPending());
    }
};

QTEST_GUILESS_MAIN(TestNetworkPort)
#include "tst_networkport.moc"
