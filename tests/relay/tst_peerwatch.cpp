// Telling a client's reset from its orderly close, on real loopback connections, after Qt has
// reported both as "remote host closed" and let go of its socket.
#include "relay/peerwatch.h"

#include "loopback.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>

class TestPeerWatch : public QObject
{
    Q_OBJECT

private slots:
    void endOfConnection_data()
    {
        QTest::addColumn<QByteArray>("sent");
        QTest::addColumn<bool>("reset");
        QTest::newRow("orderly close") << QByteArray() << false;
        QTest::newRow("orderly close after a command") << QByteArray("mc 1 02") << false;
        QTest::newRow("reset") << QByteArray() << true;
        QTest::newRow("reset after a command") << QByteArray("mc 1 02") << true;
    }
    void endOfConnection()
    {
        QFETCH(QByteArray, sent);
        QFETCH(bool, reset);

        QTcpServer server;
        QVERIFY(server.listen(QHostAddress::LocalHost, 0));
        const int client = connectTo(server.serverPort());
        QVERIFY(client != -1);
        QTRY_VERIFY(server.hasPendingConnections());
        QTcpSocket *socket = server.nextPendingConnection();
        PeerWatch watch(socket->socketDescriptor());

        bool remoteClosed = false;
        bool resetSeen = false;
        // Asked at the moment the relay server asks: inside Qt's error report.
        connect(socket, &QTcpSocket::errorOccurred, this, [&](QAbstractSocket::SocketError error) {
            if (error != QAbstractSocket::RemoteHostClosedError)
                return;
            remoteClosed = true;
            resetSeen = watch.wasReset();
        });
        if (!sent.isEmpty())
            QVERIFY(sendAll(client, sent));
        QTRY_COMPARE(socket->bytesAvailable(), qint64(sent.size()));
        QCOMPARE(socket->readAll(), sent);
        if (reset)
            resetClose(client);
        else
            orderlyClose(client);
        QTRY_VERIFY(remoteClosed);
        QCOMPARE(resetSeen, reset);
        // Still known once Qt has closed its socket.
        QTRY_COMPARE(socket->state(), QAbstractSocket::UnconnectedState);
        QCOMPARE(watch.wasReset(), reset);
        delete socket;
    }

    void releasedWatchKnowsNothing()
    {
        PeerWatch none;
        QVERIFY(!none.wasReset());
        PeerWatch invalid(-1);
        QVERIFY(!invalid.wasReset());
    }
};

QTEST_MAIN(TestPeerWatch)
#include "tst_peerwatch.moc"
