// The relay server on real loopback sockets, writing to a real pseudo-terminal.
#include "relay/relayserver.h"

#include "loopback.h"
#include "testplatform.h"

#include <QtTest>
#include <QPointer>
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
    // A line that takes nothing until resumed: frames stay queued, as on a set that is slow.
    void pause() { m_paused = true; }
    void resume()
    {
        m_paused = false;
        m_writer.start();
    }

    QByteArray line;
    QList<QByteArray> frames;
    std::deque<QByteArray> queue;
    std::chrono::microseconds queuedLineTime{0};
    std::function<void()> onFrameWritten;

private:
    void writeOne()
    {
        if (m_paused) {
            m_writer.stop();
            return;
        }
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
    bool m_paused = false;
};

// The bounds of the program, but idle connections kept far longer than any test runs: tests of
// other rules must not see their quiet connections closed under them.
RelayServer::Limits noIdleClosing()
{
    RelayServer::Limits limits;
    limits.idleTime = std::chrono::minutes(10);
    return limits;
}

// A server as the window wires it: each read is handed to the line as one frame.
struct Rig
{
    explicit Rig(RelayServer::Limits limits = noIdleClosing(), RelayServer::Access access = {})
        : server(freePort(), [this] { return link.queuedLineTime; }, access)
        , link(server)
    {
        server.setLimits(limits);
        QObject::connect(
            &heldWatch, &QTimer::timeout, &server, [this] { maxHeld = std::max(maxHeld, server.connectionCount()); });
        heldWatch.start(1);
        QObject::connect(&server, &RelayServer::clientRead, &server, [this](QTcpSocket *connection) {
            maxHeld = std::max(maxHeld, server.connectionCount());
            maxWaiting = std::max(maxWaiting, connection->bytesAvailable());
            link.send(connection->read(RelayServer::kMaxFrame));
            maxQueued = std::max(maxQueued, link.queuedLineTime);
            heldBack = heldBack || server.isHoldingBack();
        });
        QObject::connect(&server, &RelayServer::clientError, &server, [this](const QString &text) { errors.append(text); });
        QObject::connect(&server, &RelayServer::notice, &server, [this](const QString &text) { notices.append(text); });
    }

    RelayServer server;
    FakeLine link;
    QByteArray &line = link.line;
    QList<QByteArray> &frames = link.frames;
    QStringList errors;
    QStringList notices;
    QTimer heldWatch;
    int maxHeld = 0;
    qint64 maxWaiting = 0;
    std::chrono::microseconds maxQueued{0};
    bool heldBack = false;
};

// A server whose frames are read as the window reads them, each with a reply due, and answered only
// when the test says so (answer()), with a line that names the frame's text.
struct ReplyRig
{
    explicit ReplyRig(RelayServer::Limits limits = noIdleClosing())
        : server(freePort(), [this] { return queued; })
    {
        server.setLimits(limits);
        QObject::connect(&server, &RelayServer::clientRead, &server, [this](QTcpSocket *connection) {
            const RelayServer::Frame frame = server.read(connection);
            frames.append(frame.text);
            numbers.append(frame.number);
            if (answerAtOnce)
                answer(frame.number, frame.text);
        });
        QObject::connect(&server, &RelayServer::clientError, &server, [this](const QString &text) { errors.append(text); });
    }
    void answer(quint64 number, const QByteArray &text) { server.reply(number, "LGR1 re " + text + "\r\n"); }

    // What the link's queue costs: past a second of line time the server reads nobody.
    std::chrono::microseconds queued{0};
    RelayServer server;
    QList<QByteArray> frames;
    QList<quint64> numbers;
    QStringList errors;
    bool answerAtOnce = false;
};

// Everything a plain client socket has received so far, read while the event loop runs.
struct Received
{
    explicit Received(int fd)
        : fd(fd)
    {
    }
    QByteArray operator()()
    {
        bytes += Loopback::readNow(fd);
        return bytes;
    }
    int fd;
    QByteArray bytes;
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
    void connectionsPastTheBoundWaitUntilOneGoes();
    void thousandConnectionsInABurst();
    void acceptFailureIsReportedOnceAndTriedAgainLater();
    void busySendersTakeTurnsWithANewClient();
    void manySmallReadsAreHeldBackByTheirLineTime();
    void closeEndsEveryConnection();
    void closeWhileAFrameIsOnTheLine();
    void readMayEndTheServer_data();
    void readMayEndTheServer();
    void openTwiceKeepsConnections();
    void portTakenGivesBindError();
    void idleConnectionsAreClosed();
    void newClientIsServedPastHundredIdleConnections();
    void keepAliveIsSetOnAcceptedConnections();
    void refusedPeerIsClosedUnreadAndToldOnce();
    void unusableSettingsAreToldAndServeThisComputerAlone_data();
    void unusableSettingsAreToldAndServeThisComputerAlone();
    void bindAddressThatIsNotLocalGivesBindError();
    void floodWithSmallBoundsStaysBoundedAndServesTheNext();
    void repliesGoBackInTheOrderFramesWereRead();
    void peerThatClosedBeforeItsReplyIsNoError_data();
    void peerThatClosedBeforeItsReplyIsNoError();
    void frameWaitingForItsReplyKeepsItsConnection();
    void replyHeldBehindUnreadBytesDoesNotKeepItsConnection();
    void replyThatComesTooLateIsDropped();
    void repliesAPeerDoesNotReadAreBounded();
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

namespace {

QByteArray clientText(int i)
{
    return QByteArray("c") + QByteArray::number(i).rightJustified(4, '0');
}

// Each client's text exactly once, whatever the order.
bool eachTextOnce(QList<QByteArray> frames, int clients)
{
    if (frames.size() != clients)
        return false;
    std::sort(frames.begin(), frames.end());
    for (int i = 0; i < clients; ++i) {
        if (frames[i] != clientText(i))
            return false;
    }
    return true;
}

} // namespace

// Past its bound the server takes a newcomer only in place of a connection that can make way, and
// a connection whose command still waits for its turn never can: the others wait, connected, in the
// kernel's backlog, their bytes unread, until a held connection goes.
void TestRelayServer::connectionsPastTheBoundWaitUntilOneGoes()
{
    Rig rig;
    QVERIFY(rig.server.open());
    constexpr int kHeld = RelayServer::kMaxConnections;
    constexpr int kClients = kHeld + RelayServer::kBacklog / 2;
    // The line takes nothing yet and its queue is past the bound: no connection gets its turn.
    rig.link.pause();
    const QByteArray filler(RelayServer::kMaxFrame, 'q');
    rig.link.send(filler);
    QList<int> fds;
    for (int i = 0; i < kClients; ++i)
        fds.append(connectTo(rig.server.port(), Connect::NoWait));
    for (int fd : fds)
        QVERIFY(Loopback::waitConnected(fd, std::chrono::seconds(5)));
    for (int i = 0; i < kClients; ++i)
        QVERIFY(sendAll(fds[i], clientText(i)));
    QVERIFY(waitFor([&] { return rig.server.connectionCount() >= kHeld; }, 20000));
    // A moment for a server that takes more than it should, or pushes a waiting command out, to
    // show it.
    QTest::qWait(200);
    QCOMPARE(rig.server.connectionCount(), kHeld);
    QVERIFY(rig.frames.isEmpty());

    rig.link.resume();
    for (int fd : fds)
        orderlyClose(fd);
    QVERIFY(waitFor([&] { return rig.frames.size() >= kClients + 1 && rig.server.connectionCount() == 0; }, 20000));
    QCOMPARE(rig.frames.takeFirst(), filler);
    QVERIFY(eachTextOnce(rig.frames, kClients));
    QCOMPARE(rig.maxHeld, kHeld);
    QVERIFY(rig.errors.isEmpty());
}

// A thousand clients, as many at a time as the server and the kernel's backlog hold together: more
// than the server holds, so that some wait in the backlog for their turn. (Far past the backlog,
// Linux answers with SYN cookies, and a connection that its client believes standing can be lost
// when the backlog is still full: no server can help that.)
void TestRelayServer::thousandConnectionsInABurst()
{
    Rig rig;
    QVERIFY(rig.server.open());
    constexpr int kClients = 1000;
    constexpr int kAtOnce = RelayServer::kMaxConnections + RelayServer::kBacklog;
    std::atomic<int> delivered{0};
    // A client's part ends when the server has written its frame: until then its connection may
    // still wait in the backlog, whatever the client did with it.
    std::atomic<int> written{0};
    rig.link.onFrameWritten = [&] { ++written; };
    std::thread clients([&] {
        std::vector<int> fds(kClients, -1);
        int begun = 0, done = 0;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(100);
        while (done < kClients && std::chrono::steady_clock::now() < deadline) {
            for (; begun < kClients && begun - written < kAtOnce; ++begun)
                fds[begun] = connectTo(rig.server.port(), Connect::NoWait);
            for (int i = 0; i < begun; ++i) {
                if (fds[i] < 0 || !Loopback::waitConnected(fds[i], std::chrono::milliseconds(0)))
                    continue;
                if (sendAll(fds[i], clientText(i)))
                    ++delivered;
                orderlyClose(fds[i]);
                fds[i] = -1;
                ++done;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        for (int fd : fds) {
            if (fd >= 0)
                orderlyClose(fd);
        }
    });
    const bool served
        = waitFor([&] { return rig.frames.size() >= kClients && rig.server.connectionCount() == 0; }, 120000);
    clients.join();
    QVERIFY2(
        served, qPrintable(QStringLiteral("frames %1, delivered %2").arg(rig.frames.size()).arg(delivered.load())));
    QCOMPARE(delivered.load(), kClients);
    QVERIFY(eachTextOnce(rig.frames, kClients));
    QVERIFY2(rig.maxHeld <= RelayServer::kMaxConnections, QByteArray::number(rig.maxHeld));
    QVERIFY(rig.errors.isEmpty());
}

// A failing accept is said once, and tried again after a pause: never at once and over again while
// the connection waits. The clients that waited are served once the shortage is over.
void TestRelayServer::acceptFailureIsReportedOnceAndTriedAgainLater()
{
    Rig rig;
    QVERIFY(rig.server.open());
    constexpr int kHeld = 10;
    constexpr int kWaiting = 40;
    QList<int> held;
    for (int i = 0; i < kHeld; ++i)
        held.append(connectTo(rig.server.port()));
    QTRY_COMPARE(rig.server.connectionCount(), kHeld);
    // The waiting clients stand in the backlog before the process runs out: the server has not been
    // back to its event loop since.
    QList<int> waiting;
    for (int i = 0; i < kWaiting; ++i)
        waiting.append(connectTo(rig.server.port(), Connect::NoWait));
    {
        TestPlatform::DescriptorShortage shortage;
        if (!shortage.isValid())
            QSKIP("this system has no descriptor limit to run out of");
        for (int i = 0; i < kWaiting; ++i) {
            QVERIFY(Loopback::waitConnected(waiting[i], std::chrono::seconds(5)));
            QVERIFY(sendAll(waiting[i], clientText(kHeld + i)));
        }
        QTRY_COMPARE(rig.errors.size(), 1);
        QCOMPARE(rig.errors.first(), QStringLiteral("Asynchronous socket error 10024"));
        // While the shortage lasts the thread is idle between its tries: a server that tried again
        // at once would keep it busy all the time.
        const auto cpuBefore = TestPlatform::processCpuTime();
        QTest::qWait(500);
        const auto busy = TestPlatform::processCpuTime() - cpuBefore;
        QVERIFY2(busy < std::chrono::milliseconds(250), QByteArray::number(qint64(busy.count())));
        // Held connections go one after another while the shortage lasts; each gives back a
        // descriptor or two, which the next accepts use up again.
        for (int i = 0; i < kHeld; ++i) {
            QVERIFY(sendAll(held[i], clientText(i)));
            orderlyClose(held[i]);
            QVERIFY(waitFor([&] { return rig.frames.size() > i; }, 5000));
        }
        QCOMPARE(rig.errors.size(), 1);
    }
    for (int fd : waiting)
        orderlyClose(fd);
    QVERIFY(waitFor([&] { return rig.frames.size() >= kHeld + kWaiting && rig.server.connectionCount() == 0; },
        10000 + int(RelayServer::kAcceptRetryLongest.count())));
    QVERIFY(eachTextOnce(rig.frames, kHeld + kWaiting));
    QCOMPARE(rig.errors.size(), 1);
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
    // As many as the server holds: past that, the others would wait for one of these to go.
    constexpr int kSenders = RelayServer::kMaxConnections;
    QList<int> fds;
    for (int i = 0; i < kSenders; ++i)
        fds.append(connectTo(rig.server.port()));
    QVERIFY(waitFor([&] { return rig.server.connectionCount() == kSenders; }, 20000));
    for (int round = 0; round < 3; ++round) {
        for (int fd : fds)
            QVERIFY(sendAll(fd, "x"));
        QTest::qWait(5);
    }
    for (int fd : fds)
        orderlyClose(fd);
    QVERIFY(waitFor([&] { return rig.server.connectionCount() == 0 && rig.link.isIdle(); }, 30000));
    QCOMPARE(rig.line.count('x'), 3 * kSenders);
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

void TestRelayServer::readMayEndTheServer_data()
{
    QTest::addColumn<bool>("deletes");
    QTest::newRow("closes it") << false;
    QTest::newRow("deletes it") << true;
}

// The receiver of a read is outside code: it may close the server, or delete it, before it returns,
// while other connections wait for their turn in the same round.
void TestRelayServer::readMayEndTheServer()
{
    QFETCH(bool, deletes);
    auto *server = new RelayServer(freePort(), [] { return std::chrono::microseconds(0); });
    const QPointer<RelayServer> alive(server);
    QList<QByteArray> reads;
    QObject::connect(server, &RelayServer::clientRead, server, [&](QTcpSocket *connection) {
        reads.append(connection->read(RelayServer::kMaxFrame));
        if (deletes)
            delete server;
        else
            server->close();
    });
    QVERIFY(server->open());
    QList<int> fds;
    for (int i = 0; i < 3; ++i)
        fds.append(connectTo(server->port()));
    QTRY_COMPARE(server->connectionCount(), 3);
    // Bytes and the end on every connection, so that all three are ready in one round.
    for (int i = 0; i < 3; ++i) {
        QVERIFY(sendAll(fds[i], clientText(i)));
        orderlyClose(fds[i]);
    }
    QTRY_COMPARE(reads.size(), 1);
    QTest::qWait(50);
    QCOMPARE(reads.size(), 1);
    if (deletes) {
        QVERIFY(!alive);
        return;
    }
    QVERIFY(!server->isListening());
    QCOMPARE(server->connectionCount(), 0);
    // And it serves again.
    QObject::disconnect(server, &RelayServer::clientRead, server, nullptr);
    QVERIFY(server->open());
    QTRY_VERIFY(server->isListening());
    delete server;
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

// A connection that sends nothing after being taken, or nothing after its last frame, is closed; one
// that keeps sending is not.
void TestRelayServer::idleConnectionsAreClosed()
{
    RelayServer::Limits limits;
    limits.idleTime = std::chrono::milliseconds(1000);
    Rig rig(limits);
    QVERIFY(rig.server.open());
    const int silent = connectTo(rig.server.port());
    const int once = connectTo(rig.server.port());
    const int busy = connectTo(rig.server.port());
    QTRY_COMPARE(rig.server.connectionCount(), 3);
    QVERIFY(sendAll(once, "mc 1 02"));
    QTRY_VERIFY(rig.frames.contains("mc 1 02"));
    // A byte every tenth of the idle time keeps a connection.
    for (int i = 0; i < 20; ++i) {
        QVERIFY(sendAll(busy, "b"));
        QTest::qWait(100);
        if (closedByServer(silent) && closedByServer(once))
            break;
    }
    QTRY_VERIFY_WITH_TIMEOUT(closedByServer(silent), 10000);
    QTRY_VERIFY_WITH_TIMEOUT(closedByServer(once), 10000);
    QVERIFY(!closedByServer(busy));
    QCOMPARE(rig.server.connectionCount(), 1);
    // Once it stops, it goes too.
    QTRY_VERIFY_WITH_TIMEOUT(closedByServer(busy), 10000);
    QTRY_COMPARE(rig.server.connectionCount(), 0);
    for (int fd : {silent, once, busy})
        orderlyClose(fd);
    QCOMPARE(rig.frames.count("mc 1 02"), 1);
    QVERIFY(rig.errors.isEmpty());
}

// A hundred idle connections from one host: the server holds its bound of them, and a new client is
// taken in place of the one held longest, so its command goes out. Idle closing is off here: only
// making way lets the newcomer in.
void TestRelayServer::newClientIsServedPastHundredIdleConnections()
{
    Rig rig;
    QVERIFY(rig.server.open());
    constexpr int kIdle = 100;
    QList<int> idle;
    for (int i = 0; i < kIdle; ++i)
        idle.append(connectTo(rig.server.port(), Connect::NoWait));
    for (int fd : idle)
        QVERIFY(Loopback::waitConnected(fd, std::chrono::seconds(10)));
    QVERIFY(waitFor([&] { return rig.server.connectionCount() == RelayServer::kMaxConnections; }, 20000));

    const int client = connectTo(rig.server.port(), Connect::NoWait);
    QVERIFY(Loopback::waitConnected(client, std::chrono::seconds(10)));
    QVERIFY(sendAll(client, "mc 1 41"));
    orderlyClose(client);
    QVERIFY(waitFor([&] { return rig.frames.contains("mc 1 41"); }, 30000));
    QCOMPARE(rig.frames, QList<QByteArray>{"mc 1 41"});
    QVERIFY2(rig.maxHeld <= RelayServer::kMaxConnections, QByteArray::number(rig.maxHeld));
    // Those that made way were the ones held longest: the first taken.
    QTRY_VERIFY(closedByServer(idle.first()));
    for (int fd : idle)
        orderlyClose(fd);
    QTRY_COMPARE(rig.server.connectionCount(), 0);
    QVERIFY(rig.errors.isEmpty());
}

void TestRelayServer::keepAliveIsSetOnAcceptedConnections()
{
    Rig rig;
    QList<std::optional<AcceptedSocket::KeepAlive>> seen;
    QList<bool> on;
    QObject::connect(&rig.server, &RelayServer::clientRead, &rig.server, [&](QTcpSocket *connection) {
        on.append(AcceptedSocket::keepAliveIsOn(connection->socketDescriptor()));
        seen.append(AcceptedSocket::keepAliveOf(connection->socketDescriptor()));
    });
    QVERIFY(rig.server.open());
    // Kept open while the server looks: a connection its peer has closed may have no options left
    // to read on some systems.
    std::vector<int> clients;
    for (int i = 0; i < 2; ++i) {
        const int fd = connectTo(rig.server.port());
        QVERIFY(sendAll(fd, clientText(i)));
        clients.push_back(fd);
    }
    QTRY_COMPARE(seen.size(), 2);
    for (const int fd : clients)
        orderlyClose(fd);
    QCOMPARE(on, QList<bool>({true, true}));
    for (const std::optional<AcceptedSocket::KeepAlive> &keepAlive : std::as_const(seen)) {
        if (!keepAlive) {
            // A system without the options to read them: only that keep-alive is on can be seen.
            qInfo("this system does not tell a connection's keep-alive times");
            continue;
        }
        QCOMPARE(keepAlive->idle, std::chrono::seconds(60));
        QCOMPARE(keepAlive->interval, std::chrono::seconds(10));
        QCOMPARE(keepAlive->probes, 3);
    }
}

// A list that leaves loopback out: the loopback peer is closed before anything it sent is read,
// and the refusal is told once, however often the peer comes back.
void TestRelayServer::refusedPeerIsClosedUnreadAndToldOnce()
{
    RelayServer::Access access;
    access.allow = QStringLiteral("192.0.2.0/24, 2001:db8::/32");
    Rig rig(noIdleClosing(), access);
    QVERIFY(rig.server.open());
    QList<int> fds;
    for (int i = 0; i < 3; ++i) {
        const int fd = connectTo(rig.server.port());
        QVERIFY(fd >= 0);
        sendAll(fd, "mc 1 02"); // may fail once the server has closed
        fds.append(fd);
    }
    for (int fd : fds)
        QTRY_VERIFY(closedByServer(fd));
    QTest::qWait(100);
    QCOMPARE(rig.server.connectionCount(), 0);
    QVERIFY(rig.frames.isEmpty());
    QCOMPARE(rig.notices,
        QStringList{
            QStringLiteral("The relay refused a connection from 127.0.0.1: the address is not allowed (RelayAllow).")});
    QVERIFY(rig.errors.isEmpty());
    for (int fd : fds)
        orderlyClose(fd);

    // Stopped and started again, the server tells it again.
    rig.server.close();
    QVERIFY(rig.server.open());
    const int again = connectTo(rig.server.port());
    QTRY_VERIFY(closedByServer(again));
    orderlyClose(again);
    QTRY_COMPARE(rig.notices.size(), 2);
}

void TestRelayServer::unusableSettingsAreToldAndServeThisComputerAlone_data()
{
    QTest::addColumn<QString>("allow");
    QTest::addColumn<QString>("bind");
    QTest::addColumn<QStringList>("notices");
    QTest::newRow("every allowed entry bad")
        << "tv-pc, 10.0.0.300" << QString()
        << QStringList{QStringLiteral("RelayAllow: \"tv-pc\" is neither an address nor a range; it is ignored."),
               QStringLiteral("RelayAllow: \"10.0.0.300\" is neither an address nor a range; it is ignored."),
               QStringLiteral("RelayAllow: no entry can be used; only this computer may use the relay.")};
    QTest::newRow("one bad entry beside loopback")
        << "10.0.0.0/33, 127.0.0.1" << QString()
        << QStringList{QStringLiteral("RelayAllow: \"10.0.0.0/33\" is neither an address nor a range; it is ignored.")};
    QTest::newRow("bind address unreadable")
        << QString() << "localhost"
        << QStringList{QStringLiteral("RelayBind: \"localhost\" is not an address; the relay listens on this computer only.")};
    QTest::newRow("bind to loopback") << QString() << "127.0.0.1" << QStringList();
}

void TestRelayServer::unusableSettingsAreToldAndServeThisComputerAlone()
{
    QFETCH(QString, allow);
    QFETCH(QString, bind);
    QFETCH(QStringList, notices);
    Rig rig(noIdleClosing(), {allow, bind});
    QVERIFY(rig.server.open());
    QTRY_COMPARE(rig.notices, notices);
    const int fd = connectTo(rig.server.port());
    QVERIFY(sendAll(fd, "mc 1 02"));
    orderlyClose(fd);
    QTRY_COMPARE(rig.frames, QList<QByteArray>{"mc 1 02"});
    // Said once for the server, not at every start.
    rig.server.close();
    QVERIFY(rig.server.open());
    QTest::qWait(50);
    QCOMPARE(rig.notices, notices);
}

void TestRelayServer::bindAddressThatIsNotLocalGivesBindError()
{
    // An address from the documentation range, which no interface of a test machine has.
    Rig rig(noIdleClosing(), {QString(), QStringLiteral("192.0.2.1")});
    QVERIFY(!rig.server.open());
    QVERIFY(!rig.server.isListening());
    QCOMPARE(rig.server.errorText(), QStringLiteral("Windows socket error: %1 (10049), on API 'bind'")
                                         .arg(TestPlatform::socketErrorWords(10049)));
}

// Seconds of connections as fast as they come, of every kind (silent, sending and closing, sending a
// byte and staying, resetting), against a server whose bounds are made small: it holds no more than
// its bound, closes what it should, and the next client after the flood is served.
void TestRelayServer::floodWithSmallBoundsStaysBoundedAndServesTheNext()
{
    RelayServer::Limits limits;
    limits.maxConnections = 4;
    limits.idleTime = std::chrono::milliseconds(200);
    Rig rig(limits);
    QVERIFY(rig.server.open());
    std::atomic<int> attempts{0};
    std::atomic<bool> flooding{true};
    std::thread flood([&] {
        std::deque<int> open;
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(3);
        for (int i = 0; std::chrono::steady_clock::now() < end; ++i) {
            const int fd = connectTo(rig.server.port(), Connect::NoWait);
            ++attempts;
            if (fd < 0)
                continue;
            if (!Loopback::waitConnected(fd, std::chrono::milliseconds(50))) {
                orderlyClose(fd);
                continue;
            }
            switch (i % 4) {
            case 0: // silent, kept
                open.push_back(fd);
                break;
            case 1: // a command, closed
                sendAll(fd, "f" + QByteArray::number(i));
                orderlyClose(fd);
                break;
            case 2: // a byte, kept
                sendAll(fd, "s");
                open.push_back(fd);
                break;
            default: // reset at once
                resetClose(fd);
                break;
            }
            // The flooder's own descriptors stay few: its oldest kept connections go.
            while (open.size() > 200) {
                orderlyClose(open.front());
                open.pop_front();
            }
        }
        for (int fd : open)
            orderlyClose(fd);
        flooding = false;
    });
    QVERIFY(waitFor([&] { return !flooding; }, 60000));
    flood.join();
    QVERIFY(attempts > 100);

    const int client = connectTo(rig.server.port(), Connect::NoWait);
    QVERIFY(Loopback::waitConnected(client, std::chrono::seconds(30)));
    QVERIFY(sendAll(client, "mc 1 41"));
    orderlyClose(client);
    QVERIFY(waitFor([&] { return rig.frames.contains("mc 1 41"); }, 30000));
    QVERIFY(waitFor([&] { return rig.server.connectionCount() == 0 && rig.link.isIdle(); }, 30000));
    QVERIFY2(rig.maxHeld <= limits.maxConnections, QByteArray::number(rig.maxHeld));
    // Every frame is one read of one connection: the flood's commands whole, or its lone bytes.
    for (const QByteArray &frame : std::as_const(rig.frames))
        QVERIFY2(frame == "mc 1 41" || frame == "s" || (frame.startsWith('f') && frame.size() > 1), frame.constData());
}

// Several frames on one connection: one line each, in the order the frames were read, whatever
// order their outcomes come in; nothing for frames read without a reply due.
void TestRelayServer::repliesGoBackInTheOrderFramesWereRead()
{
    ReplyRig rig;
    QVERIFY(rig.server.open());
    const int fd = connectTo(rig.server.port());
    Received received(fd);
    for (const QByteArray text : {"mc 1 02", "mc 1 03", "ka 1 ff"}) {
        const qsizetype before = rig.frames.size();
        QVERIFY(sendAll(fd, text));
        QTRY_COMPARE(rig.frames.size(), before + 1);
    }
    QCOMPARE(rig.frames, (QList<QByteArray>{"mc 1 02", "mc 1 03", "ka 1 ff"}));
    QCOMPARE(rig.server.repliesDue(), 3);
    // The last frame's outcome first: it waits for those before it.
    rig.answer(rig.numbers[2], rig.frames[2]);
    QTest::qWait(100);
    QCOMPARE(received(), QByteArray());
    rig.answer(rig.numbers[0], rig.frames[0]);
    QTRY_COMPARE(received(), QByteArray("LGR1 re mc 1 02\r\n"));
    // A second reply to the same frame takes nothing.
    rig.answer(rig.numbers[0], "again");
    rig.answer(rig.numbers[1], rig.frames[1]);
    QTRY_COMPARE(received(), QByteArray("LGR1 re mc 1 02\r\nLGR1 re mc 1 03\r\nLGR1 re ka 1 ff\r\n"));
    QCOMPARE(rig.server.repliesDue(), 0);
    QTest::qWait(100);
    QCOMPARE(received().count('\n'), 3);
    orderlyClose(fd);
    QTRY_COMPARE(rig.server.connectionCount(), 0);
    QVERIFY(rig.errors.isEmpty());
}

void TestRelayServer::peerThatClosedBeforeItsReplyIsNoError_data()
{
    QTest::addColumn<bool>("answerAtOnce");
    QTest::addColumn<bool>("waitForReply");
    // A client of the plain protocol: it sends and closes at once.
    QTest::newRow("closed, then the reply") << false << false;
    QTest::newRow("closed while the reply is on its way") << true << false;
    // The reply has come and is left unread: the peer's system closes with a reset.
    QTest::newRow("closed with the reply unread") << true << true;
}

// A peer that goes before its reply, or without reading it: the reply goes nowhere, and nothing is
// shown, kept or grows.
void TestRelayServer::peerThatClosedBeforeItsReplyIsNoError()
{
    QFETCH(bool, answerAtOnce);
    QFETCH(bool, waitForReply);
    ReplyRig rig;
    rig.answerAtOnce = answerAtOnce;
    QVERIFY(rig.server.open());
    constexpr int kClients = 20;
    for (int i = 0; i < kClients; ++i) {
        const int fd = connectTo(rig.server.port());
        QVERIFY(sendAll(fd, "mc 1 " + QByteArray::number(10 + i)));
        if (waitForReply)
            QTRY_VERIFY(Loopback::isReadable(fd));
        orderlyClose(fd);
    }
    QTRY_COMPARE(rig.frames.size(), kClients);
    QTRY_COMPARE(rig.server.connectionCount(), 0);
    for (int i = 0; i < rig.numbers.size(); ++i)
        rig.answer(rig.numbers[i], rig.frames[i]);
    QCOMPARE(rig.server.repliesDue(), 0);
    QTest::qWait(200);
    QVERIFY2(rig.errors.isEmpty(), qPrintable(rig.errors.join(u'\n')));
    QCOMPARE(rig.server.connectionCount(), 0);
}

// While its frame waits for its reply a connection is neither closed as idle nor made to give way
// to a newcomer; once the reply is out, its idle time counts from there.
void TestRelayServer::frameWaitingForItsReplyKeepsItsConnection()
{
    RelayServer::Limits limits;
    limits.maxConnections = 1;
    limits.idleTime = std::chrono::milliseconds(300);
    limits.answerTimeout = std::chrono::minutes(5);
    ReplyRig rig(limits);
    QVERIFY(rig.server.open());
    const int waiting = connectTo(rig.server.port());
    Received received(waiting);
    QVERIFY(sendAll(waiting, "mc 1 02"));
    QTRY_COMPARE(rig.frames.size(), 1);
    // A newcomer stays in the backlog: the one connection held waits for its reply.
    const int newcomer = connectTo(rig.server.port(), Connect::NoWait);
    QVERIFY(sendAll(newcomer, "mc 1 03") || true);
    QTest::qWait(1000);
    QVERIFY(!closedByServer(waiting));
    QCOMPARE(rig.frames, QList<QByteArray>{"mc 1 02"});
    rig.answer(rig.numbers[0], rig.frames[0]);
    QTRY_COMPARE(received(), QByteArray("LGR1 re mc 1 02\r\n"));
    // Then it is idle: it goes, and the newcomer is served.
    QTRY_VERIFY_WITH_TIMEOUT(closedByServer(waiting), 10000);
    QTRY_COMPARE_WITH_TIMEOUT(rig.frames, (QList<QByteArray>{"mc 1 02", "mc 1 03"}), 10000);
    orderlyClose(waiting);
    orderlyClose(newcomer);
    QVERIFY(rig.errors.isEmpty());
}

// A reply that is given but waits behind bytes the peer sent since (it goes out once they are read)
// keeps no place: a peer that never stops sending would otherwise never make way, and with the
// bound reached newcomers would wait for ever.
void TestRelayServer::replyHeldBehindUnreadBytesDoesNotKeepItsConnection()
{
    RelayServer::Limits limits = noIdleClosing();
    limits.maxConnections = 1;
    ReplyRig rig(limits);
    QVERIFY(rig.server.open());
    const int sender = connectTo(rig.server.port());
    QVERIFY(sendAll(sender, "mc 1 02"));
    QTRY_COMPARE(rig.frames.size(), 1);
    // The line is full: what the peer sends next stays unread, and its reply waits behind it.
    rig.queued = std::chrono::seconds(2);
    QVERIFY(sendAll(sender, "mc 1 03"));
    QTest::qWait(200);
    rig.answer(rig.numbers[0], rig.frames[0]);
    QCOMPARE(rig.server.repliesDue(), 1);
    const int newcomer = connectTo(rig.server.port(), Connect::NoWait);
    QTRY_VERIFY_WITH_TIMEOUT(closedByServer(sender), 5000);
    QVERIFY(sendAll(newcomer, "mc 1 04"));
    rig.queued = std::chrono::microseconds(0);
    rig.server.linkQueueShrunk();
    // The peer that made way lost its unread bytes, as one that makes way does.
    QTRY_COMPARE_WITH_TIMEOUT(rig.frames, (QList<QByteArray>{"mc 1 02", "mc 1 04"}), 5000);
    orderlyClose(sender);
    orderlyClose(newcomer);
    QVERIFY(rig.errors.isEmpty());
}

// A frame waits for its reply no longer than its answer time-out after the line; a reply after that
// goes nowhere, and the connection is idle from then.
void TestRelayServer::replyThatComesTooLateIsDropped()
{
    RelayServer::Limits limits = noIdleClosing();
    ReplyRig rig(limits);
    rig.server.setAnswerTimeout(std::chrono::milliseconds(100));
    QVERIFY(rig.server.open());
    const int fd = connectTo(rig.server.port());
    Received received(fd);
    QVERIFY(sendAll(fd, "mc 1 02"));
    QTRY_COMPARE(rig.frames.size(), 1);
    QVERIFY(sendAll(fd, "mc 1 03"));
    QTRY_COMPARE(rig.frames.size(), 2);
    QTRY_COMPARE_WITH_TIMEOUT(rig.server.repliesDue(), 0, 10000);
    rig.answer(rig.numbers[0], rig.frames[0]);
    rig.answer(rig.numbers[1], rig.frames[1]);
    QTest::qWait(100);
    QCOMPARE(received(), QByteArray());
    // The next frame is answered as usual.
    QVERIFY(sendAll(fd, "mc 1 04"));
    QTRY_COMPARE(rig.frames.size(), 3);
    rig.answer(rig.numbers[2], rig.frames[2]);
    QTRY_COMPARE(received(), QByteArray("LGR1 re mc 1 04\r\n"));
    orderlyClose(fd);
    QVERIFY(rig.errors.isEmpty());
}

// A peer that sends and never reads: what waits for it stays within the bound, its frames go on.
void TestRelayServer::repliesAPeerDoesNotReadAreBounded()
{
    ReplyRig rig;
    rig.answerAtOnce = true;
    QVERIFY(rig.server.open());
    const int fd = connectTo(rig.server.port());
    Loopback::limitSendBuffer(fd, 4096);
    QTcpSocket *accepted = nullptr;
    QTRY_COMPARE(rig.server.connectionCount(), 1);
    accepted = rig.server.findChild<QTcpSocket *>();
    QVERIFY(accepted);
    accepted->setSocketOption(QAbstractSocket::SendBufferSizeSocketOption, 4096);
    // Long lines, so that the system's buffers fill soon and what is left waits in the server.
    const QByteArray text(RelayServer::kMaxFrame, 'r');
    qint64 mostWaiting = 0;
    for (int i = 0; i < 400; ++i) {
        const qsizetype before = rig.frames.size();
        QVERIFY(sendAll(fd, text));
        QVERIFY(waitFor([&] { return rig.frames.size() > before; }, 5000));
        mostWaiting = std::max(mostWaiting, accepted->bytesToWrite());
    }
    QCOMPARE(rig.frames.size(), 400);
    QVERIFY2(mostWaiting <= RelayServer::kMaxUnsentReplyBytes, QByteArray::number(mostWaiting));
    QCOMPARE(rig.server.repliesDue(), 0);
    resetClose(fd);
    QTRY_COMPARE(rig.server.connectionCount(), 0);
}

QTEST_GUILESS_MAIN(TestRelayServer)
#include "tst_relayserver.moc"
