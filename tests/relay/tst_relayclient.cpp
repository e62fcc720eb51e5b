// The relay client on real loopback sockets: one connection per command, and its failures.
#include "relay/relayclient.h"

#include "loopback.h"
#include "testplatform.h"

#include <QtTest>
#include <QTcpServer>
#include <QTcpSocket>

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

// A client as the window wires it: on connection, send the text and close.
struct Rig
{
    explicit Rig(quint16 port)
        : client(port)
    {
        // The text comes with the signal and is not kept in the rig, so connections that stand at
        // the same time can't take each other's command. The handlers capture this, so a rig has
        // to stay where it was built.
        QObject::connect(&client, &RelayClient::connected, &client, [this](QTcpSocket *connection, const QByteArray &text) {
            client.send(connection, text);
            client.close(connection);
        });
        QObject::connect(&client, &RelayClient::failed, &client, [this](const QString &text) { errors.append(text); });
    }
    RelayClient client;
    QStringList errors;
};

} // namespace

class TestRelayClient : public QObject
{
    Q_OBJECT
private slots:
    void eachAttemptCarriesItsOwnText();
    void emptyTextOpensAnEmptyConnection();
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
    rig.client.open("mc 1 02");
    rig.client.open("mc 1 03");
    rig.client.open("mc 1 02");
    // The event loop has not run since the first open(), so no attempt can have ended yet and all
    // three are still counted.
    QCOMPARE(rig.client.attempts(), 3);
    QTRY_COMPARE(server.closed.size(), 3);
    QList<QByteArray> received = server.closed;
    // The three connections may close in any order. Sorting removes that order but keeps
    // duplicates, so a lost or repeated "mc 1 02" still fails the comparison.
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
    rig.client.open(QByteArray());
    // A list with one empty entry, not an empty list: the connection was made and closed without a
    // byte.
    QTRY_COMPARE(server.closed, QList<QByteArray>{QByteArray()});
    QTRY_COMPARE(rig.client.attempts(), 0);
    QVERIFY(rig.errors.isEmpty());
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
    // An empty host reads back as empty; the fallback address is not written into the setting.
    QCOMPARE(rig.client.host(), host);
    rig.client.open("mc 1 02");
    QTRY_COMPARE(server.closed, QList<QByteArray>{"mc 1 02"});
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
    rig.client.open("mc 1 02");
    QTRY_COMPARE(rig.errors.size(), 1);
    QTRY_COMPARE(rig.client.attempts(), 0);
    // Skipping comes after the two checks above, so every system proves that a refusal gives one
    // error and ends the attempt; only the wording depends on the system.
    if (!TestPlatform::refusalIsReportedAfterConnect())
        QSKIP("this system refuses a loopback connection inside the connect call, so the text names that call");
    QCOMPARE(rig.errors, QStringList{QStringLiteral("Asynchronous socket error 10061")});
}

void TestRelayClient::hostThatCannotBeResolved()
{
    // Not a valid host name at all, so it fails without asking any name server.
    Rig rig(freePort());
    rig.client.setHost(QStringLiteral("no such host"));
    rig.client.open("mc 1 02");
    // The words for 11001 come from the platform helper, while the frame around them, with number
    // and call name, is fixed.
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
    // NoWait, because a filler that finds the queue full would otherwise hold up the test itself.
    for (int i = 0; i < 4; ++i)
        fillers.append(connectTo(listener.port(), Connect::NoWait));
    // Gives the fillers time to take the queue before the client under test asks for a connection.
    QTest::qWait(200);

    Rig rig(listener.port());
    rig.client.setConnectTimeout(std::chrono::milliseconds(500));
    rig.client.open("mc 1 02");
    // The client gives up after 500 ms; the ten seconds only bound how long the test waits for the
    // report on a slow machine.
    QTRY_COMPARE_WITH_TIMEOUT(rig.errors, QStringList{QStringLiteral("Asynchronous socket error 10060")}, 10000);
    QTRY_COMPARE(rig.client.attempts(), 0);
    for (int fd : fillers)
        orderlyClose(fd);
}

QTEST_GUILESS_MAIN(TestRelayClient)
#include "tst_relayclient.moc"
