// The relay server on real loopback sockets, writing to a real pseudo-terminal.
#include "relay/relayserver.h"

#include "loopback.h"
#include "testplatform.h"

#include <QtTest>
#include <QTcpServer>
#include <QTcpSocket>

#include <atomic>
#include <deque>
#include <functional>
#include <thread>

namespace {

// Runs the event loop until `done` holds. Unlike QTRY_*, which sleeps between its looks, the loop
// answers every socket at once, as the program's own loop does: a server that accepts late makes
// the kernel drop connection requests beyond the backlog and the clients retry only after a second.
bool waitFor(const std::function<bool()> &done, int timeoutMs)
{
    QEventLoop loop;
    QTimer look;
    QObject::connect(&look, &QTimer::timeout, &loop, [&] {
        if (done())
            loop.quit();
    });
    look.start(5);
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    if (!done())
        loop.exec();
    return done();
}

// A serial link as the server sees it: a queue of frames whose line time it reads, and a line that
// takes one frame a millisecond and then tells the server that the queue shrank. The bytes are
// compared exactly here, so the real line (a pseudo-terminal in the window's tests) is left out.
class FakeLine : public QObject
{
public:
    explicit FakeLine(RelayServer &server)
        : m_server(server)
    {
        m_writer.setInterval(1);
        QObject::connect(&m_writer, &QTimer::timeout, this, [this] { writeOne(); });
    }

    // What a frame costs on a 9600-baud line, ten bits a byte, with the 50 ms after it.
    static std::chrono::microseconds lineTime(qint64 size)
    {
        return std::chrono::microseconds((size + 1) * 10 * 1'000'000 / 9600 + 50'000);
    }

    void send(const QByteArray &text)
    {
        queue.push_back(text);
        queuedLineTime += lineTime(text.size());
        m_writer.start();
    }
    bool isIdle() const { return queue.empty(); }

    QByteArray line;
    QList<QByteArray> frames;
    std::deque<QByteArray> queue;
    std::chrono::microseconds queuedLineTime{0};
    std::function<void()> onFrameWritten;

private:
    void writeOne()
    {
        if (queue.empty()) {
            m_writer.stop();
            return;
        }
        const QByteArray frame = queue.front();
        queue.pop_front();
        queuedLineTime -= lineTime(frame.size());
        line += frame + '\r';
        frames.append(frame);
        if (onFrameWritten)
            onFrameWritten();
        m_server.linkQueueShrunk();
    }

    RelayServer &m_server;
    QTimer m_writer;
};

// A server as the window wires it: each read is handed to the line as one frame.
struct Rig
{
    Rig()
        : server(freePort(), [this] { return link.queuedLineTime; })
        , link(server)
    {
        QObject::connect(&server, &RelayServer::clientRead, &server, [this](QTcpSocket *connection) {
            maxWaiting = std::max(maxWaiting, connection->bytesAvailable());
            link.send(connection->read(RelayServer::kMaxFrame));
            maxQueued = std::max(maxQueued, link.queuedLineTime);
            heldBack = heldBack || server.isHoldingBack();
        });
        QObject::connect(&server, &RelayServer::clientError, &server, [this](const QString &text) { errors.append(text); });
    }

    RelayServer server;
    FakeLine link;
    QByteArray &line = link.line;
    QList<QByteArray> &frames = link.frames;
    QStringList errors;
    qint64 maxWaiting = 0;
    std::chrono::microseconds maxQueued{0};
    bool heldBack = false;
};

} // namespace

class TestRelayServer : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void readBecomesOneFrame_data();
    void readBecomesOneFrame();
    void eachReadOfEachConnectionIsItsOwnFrame();
    void resetIsReportedAndOrderlyCloseIsNot();
    void halfClosedAndSilentConnectionsDoNotHoldUpOthers();
    void floodIsHeldBackAndLosesNothing();
    void thousandConnectionsAtOnce();
    void busySendersTakeTurnsWithANewClient();
    void manySmallReadsAreHeldBackByTheirLineTime();
    void closeEndsEveryConnection();
    void closeWhileAFrameIsOnTheLine();
    void openTwiceKeepsConnections();
    void portTakenGivesBindError();
};

void TestRelayServer::initTestCase()
{
    // Many connections at once.
    TestPlatform::raiseDescriptorLimit();
}

void TestRelayServer::readBecomesOneFrame_data()
{
    QTest::addColumn<QByteArray>("sent");
    QTest::newRow("command") << QByteArray("mc 1 02");
    QTest::newRow("two commands back to back") << QByteArray("mc 1 02mc 1 03");
    QTest::newRow("NUL, CR, LF and 8-bit bytes") << QByteArray("a\0b\rc\nd\x80\xff", 10);
    QTest::newRow("ends in a carriage return") << QByteArray("mc 1 02\r");
    QTest::newRow("ends in a line feed") << QByteArray("mc 1 02\n");
}

void TestRelayServer::readBecomesOneFrame()
{
    QFETCH(QByteArray, sent);
    Rig rig;
    QVERIFY(rig.server.open());
    const int fd = connectTo(rig.server.port());
    QVERIFY(fd >= 0);
    QVERIFY(sendAll(fd, sent));
    orderlyClose(fd);
    QTRY_COMPARE(rig.line, sent + '\r');
    QTRY_COMPARE(rig.server.connectionCount(), 0);
    QVERIFY(rig.errors.isEmpty());
}

void TestRelayServer::eachReadOfEachConnectionIsItsOwnFrame()
{
    Rig rig;
    QVERIFY(rig.server.open());
    const int a = connectTo(rig.server.port());
    const int b = connectTo(rig.server.port());
    QTRY_COMPARE(rig.server.connectionCount(), 2);
    QVERIFY(sendAll(a, "mc 1 02"));
    QTRY_COMPARE(rig.line, QByteArray("mc 1 02\r"));
    QVERIFY(sendAll(b, "mc 2 03"));
    QTRY_COMPARE(rig.line, QByteArray("mc 1 02\rmc 2 03\r"));
    QVERIFY(sendAll(a, "mc 1 41"));
    QTRY_COMPARE(rig.line, QByteArray("mc 1 02\rmc 2 03\rmc 1 41\r"));
    orderlyClose(a);
    orderlyClose(b);
    QTRY_COMPARE(rig.server.connectionCount(), 0);
}

void TestRelayServer::resetIsReportedAndOrderlyCloseIsNot()
{
    Rig rig;
    QVERIFY(rig.server.open());
    const int orderly = connectTo(rig.server.port());
    const int reset = connectTo(rig.server.port());
    QTRY_COMPARE(rig.server.connectionCount(), 2);
    QVERIFY(sendAll(orderly, "AAA"));
    orderlyClose(orderly);
    QTRY_COMPARE(rig.server.connectionCount(), 1);
    QVERIFY(sendAll(reset, "BBB"));
    QTRY_COMPARE(rig.line, QByteArray("AAA\rBBB\r"));
    resetClose(reset);
    QTRY_COMPARE(rig.server.connectionCount(), 0);
    QTRY_COMPARE(rig.errors, QStringList{QStringLiteral("Asynchronous socket error 10054")});
}

void TestRelayServer::halfClosedAndSilentConnectionsDoNotHoldUpOthers()
{
    Rig rig;
    QVERIFY(rig.server.open());
    QList<int> silent;
    for (int i = 0; i < 20; ++i)
        silent.append(connectTo(rig.server.port()));
    const int halfClosed = connectTo(rig.server.port());
    QVERIFY(sendAll(halfClosed, "half"));
    Loopback::shutdownSending(halfClosed);
    QTRY_COMPARE(rig.line, QByteArray("half\r"));

    const int other = connectTo(rig.server.port());
    QVERIFY(sendAll(other, "mc 1 02"));
    orderlyClose(other);
    QTRY_COMPARE(rig.line, QByteArray("half\rmc 1 02\r"));
    QTRY_COMPARE(rig.server.connectionCount(), 20);
    // The server closed the half-closed connection after its last byte; the silent ones stay open.
    QTRY_VERIFY(closedByServer(halfClosed));
    for (int fd : silent) {
        QVERIFY(!closedByServer(fd));
        orderlyClose(fd);
    }
    orderlyClose(halfClosed);
    QTRY_COMPARE(rig.server.connectionCount(), 0);
    QVERIFY(rig.errors.isEmpty());
}

void TestRelayServer::floodIsHeldBackAndLosesNothing()
{
    Rig rig;
    QVERIFY(rig.server.open());
    // Two megabytes of every byte value but the carriage return, so that frames can be told apart.
    QByteArray payload(2 * 1024 * 1024, Qt::Uninitialized);
    for (qsizetype i = 0; i < payload.size(); ++i) {
        const char c = static_cast<char>((i * 7 + i / 251) & 0xff);
        payload[i] = c == '\r' ? 'x' : c;
    }
    std::atomic<bool> sent{false};
    std::atomic<bool> finished{false};
    std::thread sender([&] {
        const int fd = connectTo(rig.server.port(), Connect::Blocking);
        sent = sendAll(fd, payload);
        orderlyClose(fd);
        finished = true;
    });
    // A second client is served while the flood is on.
    const int other = connectTo(rig.server.port());
    QVERIFY(sendAll(other, "mc 1 02"));
    orderlyClose(other);

    QVERIFY(waitFor([&] {
        return finished && rig.line.size() >= payload.size() + 8 && rig.server.connectionCount() == 0 && rig.link.isIdle();
    }, 240000));
    sender.join();
    QVERIFY(sent);

    QByteArray flood;
    int others = 0;
    for (const QByteArray &frame : rig.frames) {
        if (frame == "mc 1 02")
            ++others;
        else
            flood += frame;
    }
    QCOMPARE(others, 1);
    QCOMPARE(flood.size(), payload.size());
    QVERIFY(flood == payload);
    QCOMPARE(rig.line.size(), payload.size() + 7 + rig.frames.size());
    // What the program held at any time stayed bounded: one read buffer per connection, frames of
    // at most kMaxFrame, and the link's queue no further than one frame past its bound.
    QVERIFY(rig.heldBack);
    QVERIFY2(rig.maxWaiting <= RelayServer::kReadBufferSize, QByteArray::number(rig.maxWaiting));
    for (const QByteArray &frame : rig.frames)
        QVERIFY(frame.size() <= RelayServer::kMaxFrame);
    QVERIFY2(rig.maxQueued <= RelayServer::kLineTimeBound + FakeLine::lineTime(RelayServer::kMaxFrame),
             QByteArray::number(qint64(rig.maxQueued.count())));
    QVERIFY(rig.errors.isEmpty());
}

void TestRelayServer::thousandConnectionsAtOnce()
{
    Rig rig;
    QVERIFY(rig.server.open());
    constexpr int kClients = 1000;
    // All connections are open together, then all send at once and close.
    std::atomic<int> opened{0};
    std::atomic<bool> go{false};
    std::atomic<int> delivered{0};
    // Several openers side by side: a connection request that the kernel drops waits a second for
    // its retry, and the others go on meanwhile.
    constexpr int kOpeners = 10;
    std::vector<std::thread> openers;
    for (int t = 0; t < kOpeners; ++t) {
        openers.emplace_back([&, t] {
            QList<int> fds;
            for (int i = t; i < kClients; i += kOpeners) {
                fds.append(connectTo(rig.server.port(), Connect::Blocking));
                ++opened;
            }
            while (!go)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            int n = 0;
            for (int i = t; i < kClients; i += kOpeners, ++n) {
                const QByteArray text = QByteArray("c") + QByteArray::number(i).rightJustified(4, '0');
                if (fds[n] >= 0 && sendAll(fds[n], text))
                    ++delivered;
            }
            for (int fd : fds)
                orderlyClose(fd);
        });
    }
    QVERIFY(waitFor([&] { return opened == kClients && rig.server.connectionCount() == kClients; }, 120000));
    go = true;
    QVERIFY(waitFor([&] { return rig.frames.size() >= kClients && rig.server.connectionCount() == 0; }, 120000));
    for (std::thread &t : openers)
        t.join();
    QCOMPARE(delivered.load(), kClients);

    QList<QByteArray> frames = rig.frames;
    QCOMPARE(frames.size(), kClients);
    std::sort(frames.begin(), frames.end());
    for (int i = 0; i < kClients; ++i)
        QCOMPARE(frames[i], QByteArray("c") + QByteArray::number(i).rightJustified(4, '0'));
    QVERIFY(rig.errors.isEmpty());
}

// However much the others send, a new client's command waits for at most one frame of each of
// them, and the link's queue, which is bounded in line time.
void TestRelayServer::busySendersTakeTurnsWithANewClient()
{
    Rig rig;
    QVERIFY(rig.server.open());
    constexpr int kSenders = 5;
    std::atomic<bool> stop{false};
    std::vector<std::thread> senders;
    for (int i = 0; i < kSenders; ++i) {
        senders.emplace_back([&, i] {
            const int fd = connectTo(rig.server.port(), Connect::Blocking);
            const QByteArray chunk(4096, static_cast<char>('a' + i));
            while (!stop && sendAll(fd, chunk)) {
            }
            orderlyClose(fd);
        });
    }
    // The senders are far ahead of the line.
    QVERIFY(waitFor([&] { return rig.frames.size() >= 20 && rig.heldBack; }, 20000));
    const int fd = connectTo(rig.server.port());
    QVERIFY(sendAll(fd, "mc 1 02"));
    const qsizetype before = rig.frames.size();
    QVERIFY(waitFor([&] { return rig.frames.contains("mc 1 02"); }, 20000));
    const qsizetype waited = rig.frames.indexOf("mc 1 02") - before;
    stop = true;
    orderlyClose(fd);
    // Closing the server ends the senders' connections, and so their blocked writes.
    rig.server.close();
    for (std::thread &t : senders)
        t.join();
    // One frame of each sender, and what the queue held: at most two frames of kMaxFrame.
    QVERIFY2(waited <= kSenders + 2, QByteArray::number(waited));
}

// Many connections sending a byte at a time make many one-byte frames; each costs its silence on
// the line, and the queue is bounded by that, not by its few bytes.
void TestRelayServer::manySmallReadsAreHeldBackByTheirLineTime()
{
    Rig rig;
    QVERIFY(rig.server.open());
    QList<int> fds;
    for (int i = 0; i < 200; ++i)
        fds.append(connectTo(rig.server.port()));
    QVERIFY(waitFor([&] { return rig.server.connectionCount() == 200; }, 20000));
    for (int round = 0; round < 3; ++round) {
        for (int fd : fds)
            QVERIFY(sendAll(fd, "x"));
        QTest::qWait(5);
    }
    for (int fd : fds)
        orderlyClose(fd);
    QVERIFY(waitFor([&] { return rig.server.connectionCount() == 0 && rig.link.isIdle(); }, 30000));
    QCOMPARE(rig.line.count('x'), 600);
    QVERIFY(rig.heldBack);
    // About twenty one-byte frames fill a second of line time; the queue never held more.
    QVERIFY2(rig.maxQueued <= RelayServer::kLineTimeBound + FakeLine::lineTime(RelayServer::kMaxFrame),
             QByteArray::number(qint64(rig.maxQueued.count())));
}

void TestRelayServer::closeEndsEveryConnection()
{
    Rig rig;
    QVERIFY(rig.server.open());
    const int a = connectTo(rig.server.port());
    const int b = connectTo(rig.server.port());
    QTRY_COMPARE(rig.server.connectionCount(), 2);
    rig.server.close();
    QVERIFY(!rig.server.isListening());
    QCOMPARE(rig.server.connectionCount(), 0);
    QTRY_VERIFY(closedByServer(a));
    QTRY_VERIFY(closedByServer(b));
    QCOMPARE(connectTo(rig.server.port()), -1);
    orderlyClose(a);
    orderlyClose(b);
}

void TestRelayServer::closeWhileAFrameIsOnTheLine()
{
    Rig rig;
    QVERIFY(rig.server.open());
    // The server stops right after its first frame was handed over; that frame still goes out
    // whole, and the server serves again once reopened.
    bool closedMidFrame = false;
    rig.link.onFrameWritten = [&] {
        if (!closedMidFrame) {
            closedMidFrame = true;
            rig.server.close();
        }
    };
    const QByteArray big(20000, 'b');
    const int a = connectTo(rig.server.port());
    QVERIFY(sendAll(a, big));
    QTRY_VERIFY(closedMidFrame);
    QVERIFY(!rig.server.isListening());
    QTRY_VERIFY(rig.link.isIdle());
    orderlyClose(a);
    const QByteArray line = rig.line;
    QVERIFY(line.endsWith('\r'));
    QVERIFY(big.startsWith(QByteArray(line).chopped(1).replace('\r', "")));
    rig.link.onFrameWritten = nullptr;

    QVERIFY(rig.server.open());
    const int b = connectTo(rig.server.port());
    QVERIFY(sendAll(b, "again"));
    orderlyClose(b);
    QTRY_VERIFY(rig.line.endsWith("\ragain\r"));
}

void TestRelayServer::openTwiceKeepsConnections()
{
    Rig rig;
    QVERIFY(rig.server.open());
    const int a = connectTo(rig.server.port());
    QTRY_COMPARE(rig.server.connectionCount(), 1);
    QVERIFY(rig.server.open());
    QVERIFY(rig.server.isListening());
    QCOMPARE(rig.server.connectionCount(), 1);
    QVERIFY(sendAll(a, "still here"));
    orderlyClose(a);
    QTRY_COMPARE(rig.line, QByteArray("still here\r"));
}

void TestRelayServer::portTakenGivesBindError()
{
    Rig rig;
    QTcpServer holder;
    QVERIFY(holder.listen(QHostAddress::LocalHost, rig.server.port()));
    QVERIFY(!rig.server.open());
    QVERIFY(!rig.server.isListening());
    QCOMPARE(rig.server.errorText(), QStringLiteral("Windows socket error: %1 (10048), on API 'bind'")
                                         .arg(TestPlatform::socketErrorWords(10048)));
    holder.close();
    QVERIFY(rig.server.open());
    QVERIFY(rig.server.errorText().isEmpty());
}

QTEST_GUILESS_MAIN(TestRelayServer)
#include "tst_relayserver.moc"
