// The relay client on real loopback sockets: one connection per command, the server's reply line
// read within its bound, and its failures.
#include "relay/relayclient.h"
#include "relay/relayreply.h"

#include "loopback.h"
#include "testplatform.h"

#include <QtTest>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

namespace {

// A server that keeps what each connection carried, once the client has closed it.
class CaptureServer : public QObject
{
public:
    explicit CaptureServer(quint16 port, const QHostAddress &address = QHostAddress::LocalHost)
    {
        // The result of listen() isn't returned from here; a test asks isListening() before it
        // relies on the server.
        m_server.listen(address, port);
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            // One newConnection signal can stand for several waiting connections, so the loop
            // takes sockets until nextPendingConnection() gives null.
            while (QTcpSocket *socket = m_server.nextPendingConnection()) {
                // Both handlers below share this buffer, one for each connection, so bytes of
                // connections that overlap never mix. It lives as long as the handlers that hold
                // it.
                auto bytes = std::make_shared<QByteArray>();
                connect(socket, &QTcpSocket::readyRead, socket, [socket, bytes] { bytes->append(socket->readAll()); });
                connect(socket, &QTcpSocket::disconnected, this, [this, socket, bytes] {
                    // Takes what no readyRead has delivered yet, so the entry is complete before
                    // it is appended. A connection that carried nothing still adds an entry, an
                    // empty one.
                    bytes->append(socket->readAll());
                    closed.append(*bytes);
                    // Deleted later, not at once, because this runs inside a signal of that same
                    // socket.
                    socket->deleteLater();
                });
            }
        });
    }
    bool isListening() const { return m_server.isListening(); }
    // Entries stand in the order the connections closed, which need not be the order in which they
    // were opened.
    QList<QByteArray> closed; // one entry per connection that the client closed

private:
    QTcpServer m_server;
};

// A server that answers each frame with `reply` once the frame is whole (`frame` bytes), in the
// pieces given, then closes its end when `closeAfter` says so; it keeps what each connection
// carried and whether the client closed it.
class ReplyingServer : public QObject
{
public:
    ReplyingServer(quint16 port, QByteArray frame, QList<QByteArray> reply, bool closeAfter)
    {
        m_server.listen(QHostAddress::LocalHost, port);
        connect(&m_server, &QTcpServer::newConnection, this, [this, frame, reply, closeAfter] {
            while (QTcpSocket *socket = m_server.nextPendingConnection()) {
                auto bytes = std::make_shared<QByteArray>();
                connect(socket, &QTcpSocket::readyRead, socket, [=] {
                    bytes->append(socket->readAll());
                    if (*bytes != frame)
                        return;
                    int delay = 0;
                    for (const QByteArray &piece : reply) {
                        QTimer::singleShot(delay, socket, [socket, piece] { socket->write(piece); });
                        delay += 50;
                    }
                    if (closeAfter)
                        QTimer::singleShot(delay, socket, [socket] { socket->disconnectFromHost(); });
                });
                connect(socket, &QTcpSocket::disconnected, this, [this, socket, bytes] {
                    bytes->append(socket->readAll());
                    carried.append(*bytes);
                    socket->deleteLater();
                });
            }
        });
    }
    QList<QByteArray> carried; // one entry per connection, once it closed

private:
    QTcpServer m_server;
};

// A client as the window uses it, keeping what came of each attempt. The set's answer time-out is
// none at all, so a server that says nothing costs only the margin.
struct Rig
{
    explicit Rig(quint16 port)
        : client(port)
    {
        client.setAnswerTimeout(std::chrono::milliseconds(0));
    }
    void open(const QByteArray &text)
    {
        client.open(text, [this](const RelayClientApi::Result &result) {
            results.append(result);
            if (result.kind == RelayClientApi::Result::Kind::Failed)
                errors.append(result.error);
        });
    }
    RelayClient client;
    QList<RelayClientApi::Result> results;
    QStringList errors;
};

} // namespace

class TestRelayClient : public QObject
{
    Q_OBJECT
private slots:
    void eachAttemptCarriesItsOwnText();
    void emptyTextOpensAnEmptyConnection();
    void replyIsReadThenTheClientCloses_data();
    void replyIsReadThenTheClientCloses();
    void silentServerLeavesItUnconfirmed();
    void hostText_data();
    void hostText();
    void hostChangeOfCaseOnly_data();
    void hostChangeOfCaseOnly();
    void refusedConnection();
    void hostThatCannotBeResolved();
    void connectionThatTimesOut();
};

void TestRelayClient::eachAttemptCarriesItsOwnText()
{
    const quint16 port = freePort();
    CaptureServer server(port);
    QVERIFY(server.isListening());
    Rig rig(port);
    rig.client.setHost(QStringLiteral("127.0.0.1"));
    // Three clicks before the first connection stands: none is lost, repeated or replaced.
    rig.open("mc 1 02");
    rig.open("mc 1 03");
    rig.open("mc 1 02");
    QCOMPARE(rig.client.attempts(), 3);
    // Each closed once its wait for a reply is over: this server says nothing.
    QTRY_COMPARE_WITH_TIMEOUT(server.closed.size(), 3, 10000);
    QList<QByteArray> received = server.closed;
    std::sort(received.begin(), received.end());
    QCOMPARE(received, (QList<QByteArray>{"mc 1 02", "mc 1 02", "mc 1 03"}));
    QTRY_COMPARE(rig.client.attempts(), 0);
    QVERIFY(rig.errors.isEmpty());
}

void TestRelayClient::emptyTextOpensAnEmptyConnection()
{
    const quint16 port = freePort();
    CaptureServer server(port);
    Rig rig(port);
    rig.open(QByteArray());
    QTRY_COMPARE_WITH_TIMEOUT(server.closed, QList<QByteArray>{QByteArray()}, 10000);
    QTRY_COMPARE(rig.client.attempts(), 0);
    QVERIFY(rig.errors.isEmpty());
}

Q_DECLARE_METATYPE(RelayClientApi::Result::Kind)

void TestRelayClient::replyIsReadThenTheClientCloses_data()
{
    using Kind = RelayClientApi::Result::Kind;
    QTest::addColumn<QList<QByteArray>>("reply"); // the server's pieces, 50 ms apart
    QTest::addColumn<bool>("serverCloses");
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<QByteArray>("line");
    const QByteArray answered("LGR1 answered c 01 OK02x");
    QTest::newRow("a line") << QList<QByteArray>{answered + "\r\n"} << false << Kind::Replied << answered;
    QTest::newRow("a line, then the server closes") << QList<QByteArray>{answered + "\r\n"} << true << Kind::Replied << answered;
    QTest::newRow("a line in pieces, its end split")
        << QList<QByteArray>{"LGR1 no-", "answer\r", "\n"} << false << Kind::Replied << QByteArray("LGR1 no-answer");
    QTest::newRow("only the first line is read")
        << QList<QByteArray>{"LGR1 not-sent\r\nLGR1 no-answer\r\n"} << false << Kind::Replied << QByteArray("LGR1 not-sent");
    QTest::newRow("a line of another version is handed on as it is")
        << QList<QByteArray>{"LGR7 whatever\r\n"} << false << Kind::Replied << QByteArray("LGR7 whatever");
    // An endless line is read only up to its bound, and cut just past it, so that it reads as too long.
    QTest::newRow("an endless line is cut past its bound")
        << QList<QByteArray>{QByteArray(64 * 1024, 'L')} << false << Kind::Replied
        << QByteArray(RelayReply::kMaxLineBytes + 1, 'L');
    QTest::newRow("the server closes without a word") << QList<QByteArray>{} << true << Kind::Silent << QByteArray();
    QTest::newRow("the server closes within a line")
        << QList<QByteArray>{"LGR1 no-ans"} << true << Kind::Silent << QByteArray();
}

void TestRelayClient::replyIsReadThenTheClientCloses()
{
    QFETCH(QList<QByteArray>, reply);
    QFETCH(bool, serverCloses);
    QFETCH(RelayClientApi::Result::Kind, kind);
    QFETCH(QByteArray, line);
    const quint16 port = freePort();
    ReplyingServer server(port, "mc 1 02", reply, serverCloses);
    Rig rig(port);
    // The set has all the time it wants: only the reply, or the server's close, ends the attempt.
    rig.client.setAnswerTimeout(std::chrono::minutes(5));
    rig.open("mc 1 02");
    QTRY_COMPARE_WITH_TIMEOUT(rig.results.size(), 1, 10000);
    QCOMPARE(rig.results[0].kind, kind);
    QCOMPARE(rig.results[0].line, line);
    QVERIFY(rig.errors.isEmpty());
    // The client sent its text and nothing else, and closed (or followed the server's close).
    QTRY_COMPARE(server.carried, QList<QByteArray>{"mc 1 02"});
    QTRY_COMPARE(rig.client.attempts(), 0);
    QTest::qWait(50);
    QCOMPARE(rig.results.size(), 1);
}

void TestRelayClient::silentServerLeavesItUnconfirmed()
{
    const quint16 port = freePort();
    CaptureServer server(port);
    Rig rig(port);
    rig.open("mc 1 02");
    // The wait's end closes the connection: the server sees exactly the text, and nothing is an error.
    QTRY_COMPARE_WITH_TIMEOUT(server.closed, QList<QByteArray>{"mc 1 02"}, 10000);
    QTRY_COMPARE(rig.results.size(), 1);
    QCOMPARE(rig.results[0].kind, RelayClientApi::Result::Kind::Silent);
    QVERIFY(rig.results[0].line.isEmpty());
    QVERIFY(rig.errors.isEmpty());
    QTRY_COMPARE(rig.client.attempts(), 0);
}

void TestRelayClient::hostText_data()
{
    QTest::addColumn<QString>("host");
    QTest::newRow("empty: the fallback address") << QString();
    QTest::newRow("dotted address") << QStringLiteral("127.0.0.1");
    QTest::newRow("name from the hosts file") << QStringLiteral("localhost");
}

void TestRelayClient::hostText()
{
    QFETCH(QString, host);
    const quint16 port = freePort();
    // Listening on 127.0.0.1 only: a connection that arrives went there.
    CaptureServer server(port, QHostAddress(QStringLiteral("127.0.0.1")));
    Rig rig(port);
    rig.client.setHost(host);
    QCOMPARE(rig.client.host(), host);
    rig.open("mc 1 02");
    QTRY_COMPARE_WITH_TIMEOUT(server.closed, QList<QByteArray>{"mc 1 02"}, 10000);
    QVERIFY(rig.errors.isEmpty());
}

void TestRelayClient::hostChangeOfCaseOnly_data()
{
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    QTest::addColumn<QString>("host");
    // The second text differs from the first only in case, so the first spelling stays. In the
    // next row one added character is enough for the new text to replace it.
    QTest::newRow("case only: kept") << QStringLiteral("tv-server") << QStringLiteral("TV-Server") << QStringLiteral("tv-server");
    QTest::newRow("other text: taken") << QStringLiteral("tv-server") << QStringLiteral("tv-server2") << QStringLiteral("tv-server2");
    QTest::newRow("emptied: taken") << QStringLiteral("tv-server") << QString() << QString();
}

void TestRelayClient::hostChangeOfCaseOnly()
{
    QFETCH(QString, first);
    QFETCH(QString, second);
    QFETCH(QString, host);
    // Nothing is opened in this test, so port 1 is never contacted.
    RelayClient client(1);
    client.setHost(first);
    client.setHost(second);
    QCOMPARE(client.host(), host);
}

void TestRelayClient::refusedConnection()
{
    Rig rig(freePort()); // nobody listens there
    rig.open("mc 1 02");
    QTRY_COMPARE(rig.errors.size(), 1);
    QTRY_COMPARE(rig.client.attempts(), 0);
    if (!TestPlatform::refusalIsReportedAfterConnect())
        QSKIP("this system refuses a loopback connection inside the connect call, so the text names that call");
    QCOMPARE(rig.errors, QStringList{QStringLiteral("Asynchronous socket error 10061")});
}

void TestRelayClient::hostThatCannotBeResolved()
{
    // Not a valid host name at all, so it fails without asking any name server.
    Rig rig(freePort());
    rig.client.setHost(QStringLiteral("no such host"));
    rig.open("mc 1 02");
    QTRY_COMPARE(rig.errors, QStringList{QStringLiteral("Windows socket error: %1 (11001), on API 'ASync Lookup'")
                                             .arg(TestPlatform::socketErrorWords(11001))});
    QTRY_COMPARE(rig.client.attempts(), 0);
}

void TestRelayClient::connectionThatTimesOut()
{
    // A listener that never accepts and whose queue is full: further connection requests go
    // unanswered, as with a server that has gone from the network.
    Loopback::Listener listener(0);
    QVERIFY(listener.isValid());
    QList<int> fillers;
    for (int i = 0; i < 4; ++i)
        fillers.append(connectTo(listener.port(), Connect::NoWait));
    QTest::qWait(200);

    Rig rig(listener.port());
    rig.client.setConnectTimeout(std::chrono::milliseconds(500));
    rig.open("mc 1 02");
    QTRY_COMPARE_WITH_TIMEOUT(rig.errors, QStringList{QStringLiteral("Asynchronous socket error 10060")}, 10000);
    QTRY_COMPARE(rig.client.attempts(), 0);
    for (int fd : fillers)
        orderlyClose(fd);
}

QTEST_GUILESS_MAIN(TestRelayClient)
#include "tst_relayclient.moc"
