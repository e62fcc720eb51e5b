// The network relay through the window: the Network, Server and Client controls, key clicks in
// Client mode, and the frames that a Server writes to its own line (a real pseudo-terminal), all
// over real loopback sockets.
#include "loopback.h"
#include "simulatedline.h"
#include "simulatedset.h"
#include "testplatform.h"
#include "windowfixture.h"

#include "app/setswindow.h"
#include "app/tvstatepanel.h"
#include "widgets/noticearea.h"
#include "widgets/gradientbutton.h"
#include "widgets/signallight.h"

#include "widgets/errorbox.h"
#include "widgets/picturecontrol.h"
#include "widgets/gradientcheckbox.h"
#include "widgets/roundedpanel.h"
#include "widgets/gradientradiobutton.h"
#include "relay/relayapi.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTcpServer>
#include <QTableWidget>
#include <QTcpSocket>
#include <QLabel>
#include <QMessageBox>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <thread>

namespace {

const QPoint kVolumeUp(28, 317);
const QPoint kNoKey(48, 413); // between digits 1 and 2

// A hover to the point, then a left click there, as a user does it.
void click(QWidget *w, QPoint pos)
{
    auto send = [w, pos](QEvent::Type type, Qt::MouseButton button, Qt::MouseButtons held) {
        QMouseEvent e(type, QPointF(pos), w->mapToGlobal(QPointF(pos)), button, held, Qt::NoModifier);
        QApplication::sendEvent(w, &e);
    };
    send(QEvent::MouseMove, Qt::NoButton, Qt::NoButton);
    send(QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton);
}

// Everything that reached the television of `f` so far (read while the event loop runs).
class Line
{
public:
    explicit Line(WindowFixture &f)
        : m_f(f)
    {
    }
    QByteArray operator()()
    {
        m_bytes += m_f.pty.readAvailable();
        return m_bytes;
    }

private:
    WindowFixture &m_f;
    QByteArray m_bytes;
};

bool listening(quint16 port)
{
    QTcpSocket probe;
    probe.connectToHost(QHostAddress::LocalHost, port);
    return probe.waitForConnected(2000);
}

// Keeps what each connection carried, once its client closed it.
class CaptureServer : public QObject
{
public:
    explicit CaptureServer(quint16 port)
    {
        m_server.listen(QHostAddress(QStringLiteral("127.0.0.1")), port);
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = m_server.nextPendingConnection()) {
                auto bytes = std::make_shared<QByteArray>();
                connect(socket, &QTcpSocket::readyRead, socket, [socket, bytes] { bytes->append(socket->readAll()); });
                connect(socket, &QTcpSocket::disconnected, this, [this, socket, bytes] {
                    closed.append(*bytes + socket->readAll());
                    socket->deleteLater();
                });
            }
        });
    }
    QList<QByteArray> closed;

private:
    QTcpServer m_server;
};

void tickNetwork(MainWindow &w)
{
    if (!networkCheck(w)->isChecked())
        networkCheck(w)->click();
}

SignalLight *light(MainWindow &w)
{
    return w.findChild<SignalLight *>(QStringLiteral("m_outcomeLight"));
}

TvStatePanel *statePanel(MainWindow &w)
{
    return w.findChild<TvStatePanel *>(QStringLiteral("m_tvStatePanel"));
}

QString labelText(MainWindow &w, const char *name)
{
    auto *label = w.findChild<QLabel *>(QLatin1String(name));
    return label ? label->text() : QStringLiteral("(no %1)").arg(QLatin1String(name));
}

// What Check said, in the notice area beside it.
QString checkText(MainWindow &w)
{
    auto *notices = w.findChild<NoticeArea *>();
    return notices ? notices->text(QStringLiteral("check")) : QStringLiteral("(no notice area)");
}

// A server window with a television behind it, and a client window that uses it.
struct ServerAndClient
{
    explicit ServerAndClient(SimulatedSet::Mode mode = SimulatedSet::Mode::Answers)
        : port(freePort())
        , serverSide({}, port)
        , set(serverSide.pty, mode)
        , clientSide({}, port)
        , server(serverSide.create())
        , client(clientSide.create())
    {
        tickNetwork(server);
        serverRadio(server)->click();
        tickNetwork(client);
        clientRadio(client)->click();
    }
    quint16 port;
    WindowFixture serverSide;
    SimulatedSet set;
    WindowFixture clientSide;
    MainWindow &server;
    MainWindow &client;
};

} // namespace

Q_DECLARE_METATYPE(SimulatedSet::Mode)
Q_DECLARE_METATYPE(SignalLight::State)

class TestRelay : public QObject
{
    Q_OBJECT
private slots:
    // Controls.
    void networkTickShowsPanelOnly();
    void restartWithNetworkTickedIsNotListening();
    void serverListensAndHidesAddress();
    void serverTwiceChangesNothing();
    void clientStopsServerAndClosesConnections();
    void untickingInClientModeGoesBackToLocal();
    void untickingInServerModeKeepsServerMarked();
    void addressFieldSetsHost_data();
    void addressFieldSetsHost();
    // The relay module.
    void socketsAreMadeOnFirstUse();
    void moduleBesideTheProgramIsFound();
    void unavailableModule_data();
    void unavailableModule();
    // Client mode.
    void volumeUpCarriesSevenBytes();
    void clickBesideKeysResendsPreviousCommand();
    void emptyAddressConnectsToLoopback();
    void clientToServerEndToEnd();
    void clientsLightShowsWhatTheServersSetSaid_data();
    void clientsLightShowsWhatTheServersSetSaid();
    void checkAndStateOnAClientGoThroughTheServer();
    void checkThroughAServerThatSaysNothing();
    void checkAllOnAClientGoesThroughTheServer();
    // Server mode.
    void twoCommandsInOneReadAreOneLine();
    void twoClientsEachGiveTheirOwnFrames();
    void bytesPassUnchanged();
    void floodIsHeldBackAndArrivesWhole();
    void clientsThatSendAndCloseAtOnceCostNothing();
    // Failures.
    void portTakenGivesBindError();
    void peerOutsideTheSettingsListIsRefusedWithoutABox();
    void refusedConnectionGivesAsynchronousError();
    void resetBurstShowsOneBoxAtATime();
    void framesGoOnWhileAnErrorBoxIsOpen();
    void closeUnderAFloodStopsTheRelayFirst();
    void closeOnAStalledLineWithARelayFrameIsBounded();
};

void TestRelay::networkTickShowsPanelOnly()
{
    WindowFixture f({}, freePort());
    MainWindow &w = f.create();
    QVERIFY(networkPanel(w)->isHidden());
    networkCheck(w)->click();
    QVERIFY(networkCheck(w)->isChecked());
    QVERIFY(!networkPanel(w)->isHidden());
    // With "Network" unticked at start-up the address field was made visible inside the hidden panel.
    QVERIFY(!hostEdit(w)->isHidden());
    QVERIFY(!serverRadio(w)->isChecked());
    QVERIFY(!clientRadio(w)->isChecked());
    QVERIFY(!listening(f.relayPort));
}

void TestRelay::restartWithNetworkTickedIsNotListening()
{
    const quint16 port = freePort();
    WindowFixture f("[RC]\r\nRbCB=1\r\n", port);
    MainWindow &w = f.create();
    QVERIFY(!networkPanel(w)->isHidden());
    QVERIFY(!serverRadio(w)->isChecked());
    QVERIFY(!clientRadio(w)->isChecked());
    QVERIFY(hostEdit(w)->isHidden());
    QVERIFY(!listening(port));
    // Key clicks still go to the local port.
    Line line(f);
    click(remotePicture(w), kVolumeUp);
    QTRY_COMPARE(line(), QByteArray("mc 1 02\r"));
}

void TestRelay::serverListensAndHidesAddress()
{
    const quint16 port = freePort();
    WindowFixture f({}, port);
    MainWindow &w = f.create();
    tickNetwork(w);
    serverRadio(w)->click();
    QVERIFY(serverRadio(w)->isChecked());
    QVERIFY(!clientRadio(w)->isChecked());
    QVERIFY(hostEdit(w)->isHidden());
    QVERIFY(!portCombo(w)->isHidden());
    QVERIFY(listening(port));
    QVERIFY(f.errors.isEmpty());
}

void TestRelay::serverTwiceChangesNothing()
{
    const quint16 port = freePort();
    WindowFixture f({}, port);
    MainWindow &w = f.create();
    tickNetwork(w);
    serverRadio(w)->click();
    const int fd = connectTo(port);
    QTRY_COMPARE(relayServer(w)->connectionCount(), 1);
    serverRadio(w)->click();
    QVERIFY(serverRadio(w)->isChecked());
    QCOMPARE(relayServer(w)->connectionCount(), 1);
    QVERIFY(f.errors.isEmpty());
    Line line(f);
    QVERIFY(sendAll(fd, "mc 1 02"));
    QTRY_COMPARE(line(), QByteArray("mc 1 02\r"));
    orderlyClose(fd);
}

void TestRelay::clientStopsServerAndClosesConnections()
{
    const quint16 port = freePort();
    WindowFixture f({}, port);
    MainWindow &w = f.create();
    tickNetwork(w);
    serverRadio(w)->click();
    const int a = connectTo(port);
    const int b = connectTo(port);
    QTRY_COMPARE(relayServer(w)->connectionCount(), 2);
    clientRadio(w)->click();
    QVERIFY(clientRadio(w)->isChecked());
    QVERIFY(!serverRadio(w)->isChecked());
    QVERIFY(!hostEdit(w)->isHidden());
    QVERIFY(portCombo(w)->isHidden());
    QTRY_VERIFY(closedByServer(a));
    QTRY_VERIFY(closedByServer(b));
    QVERIFY(!listening(port));
    orderlyClose(a);
    orderlyClose(b);
}

void TestRelay::untickingInClientModeGoesBackToLocal()
{
    const quint16 port = freePort();
    CaptureServer capture(port);
    WindowFixture f({}, port);
    MainWindow &w = f.create();
    tickNetwork(w);
    clientRadio(w)->click();
    networkCheck(w)->click(); // untick
    QVERIFY(!networkCheck(w)->isChecked());
    QVERIFY(networkPanel(w)->isHidden());
    QVERIFY(!clientRadio(w)->isChecked());
    QVERIFY(!portCombo(w)->isHidden());
    QVERIFY(!hostEdit(w)->isHidden());
    Line line(f);
    click(remotePicture(w), kVolumeUp);
    QTRY_COMPARE(line(), QByteArray("mc 1 02\r"));
    QTest::qWait(100);
    QVERIFY(capture.closed.isEmpty());
}

void TestRelay::untickingInServerModeKeepsServerMarked()
{
    const quint16 port = freePort();
    WindowFixture f({}, port);
    MainWindow &w = f.create();
    tickNetwork(w);
    serverRadio(w)->click();
    const int fd = connectTo(port);
    QTRY_COMPARE(relayServer(w)->connectionCount(), 1);
    networkCheck(w)->click(); // untick
    QVERIFY(serverRadio(w)->isChecked());
    QVERIFY(!relayServer(w)->isListening());
    QTRY_VERIFY(closedByServer(fd));
    QVERIFY(!hostEdit(w)->isHidden());
    // Ticking again shows "Server" marked while nothing listens, until it is clicked again.
    networkCheck(w)->click();
    QVERIFY(serverRadio(w)->isChecked());
    QVERIFY(!listening(port));
    serverRadio(w)->click();
    QVERIFY(listening(port));
    orderlyClose(fd);
}

void TestRelay::addressFieldSetsHost_data()
{
    // Typed while no client exists yet: the client made by the first key click takes the host as
    // it would have kept it all along.
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("host");
    QTest::newRow("nothing typed") << QString() << QStringLiteral("localhost");
    QTest::newRow("case only: kept") << QStringLiteral("LOCALHOST") << QStringLiteral("localhost");
    QTest::newRow("other text: taken") << QStringLiteral("127.0.0.1") << QStringLiteral("127.0.0.1");
}

void TestRelay::addressFieldSetsHost()
{
    QFETCH(QString, typed);
    QFETCH(QString, host);
    const quint16 port = freePort();
    CaptureServer capture(port); // on 127.0.0.1, which both names reach
    WindowFixture f("[RC]\r\nIP=localhost\r\n", port);
    MainWindow &w = f.create();
    QCOMPARE(hostEdit(w)->text(), QStringLiteral("localhost"));
    if (!typed.isNull())
        hostEdit(w)->setText(typed);
    tickNetwork(w);
    clientRadio(w)->click();
    click(remotePicture(w), kVolumeUp);
    QVERIFY(relayClient(w));
    QCOMPARE(relayClient(w)->host(), host);
    QTRY_COMPARE_WITH_TIMEOUT(capture.closed, QList<QByteArray>{QByteArray("mc 1 02")}, 10000);

    // Once the client exists, the field sets its host directly, by the same rule.
    hostEdit(w)->setText(host.toUpper());
    QCOMPARE(relayClient(w)->host(), host);
    hostEdit(w)->setText(QStringLiteral("tv-server2"));
    QCOMPARE(relayClient(w)->host(), QStringLiteral("tv-server2"));
    QVERIFY(f.errors.isEmpty());
}

void TestRelay::socketsAreMadeOnFirstUse()
{
    const quint16 port = freePort();
    WindowFixture f({}, port);
    MainWindow &w = f.create();
    // Ticking, choosing Client and unticking need no sockets: the module is not even looked for.
    tickNetwork(w);
    clientRadio(w)->click();
    networkCheck(w)->click();
    tickNetwork(w);
    QVERIFY(!relayServer(w));
    QVERIFY(!relayClient(w));
    serverRadio(w)->click();
    QVERIFY(relayServer(w));
    QVERIFY(!relayClient(w));
    QVERIFY(listening(port));
    RelayServerApi *server = relayServer(w);
    // Back to Client, then Server again: the same server serves again.
    clientRadio(w)->click();
    QVERIFY(!listening(port));
    serverRadio(w)->click();
    QCOMPARE(relayServer(w), server);
    QVERIFY(listening(port));
    QVERIFY(f.errors.isEmpty());
}

void TestRelay::moduleBesideTheProgramIsFound()
{
    const quint16 port = freePort();
    WindowFixture f({}, port);
    // Not named: the window looks beside its program file first.
    const QString built = f.relayModule;
    QVERIFY(QFile::copy(built, QDir(f.dir()).filePath(QFileInfo(built).fileName())));
    f.relayModule.clear();
    MainWindow &w = f.create();
    tickNetwork(w);
    serverRadio(w)->click();
    QVERIFY(serverRadio(w)->isChecked());
    QCOMPARE(f.errors, QStringList());
    Line line(f);
    const int fd = connectTo(port);
    QVERIFY(sendAll(fd, "mc 1 02"));
    orderlyClose(fd);
    QTRY_COMPARE(line(), QByteArray("mc 1 02\r"));
}

void TestRelay::unavailableModule_data()
{
    QTest::addColumn<QByteArray>("contents"); // null: no file at all, or `built` copied there
    QTest::addColumn<QString>("built");       // a module of this build's tests put in its place
    QTest::addColumn<QString>("reason");      // what the box says after the path, when it is ours
    QTest::newRow("no such file") << QByteArray() << QString() << QString();
    QTest::newRow("not a library") << QByteArray("not a shared object\n") << QString() << QString();
    QTest::newRow("another version")
        << QByteArray() << QStringLiteral(LG_OTHER_VERSION_MODULE)
        << QStringLiteral(" is version %1 of the relay module; this program needs version %2.")
               .arg(kRelayApiVersion + 1)
               .arg(kRelayApiVersion);
    QTest::newRow("from before versions")
        << QByteArray() << QStringLiteral(LG_UNVERSIONED_MODULE)
        << QStringLiteral(" states no relay module version; this program needs version %1.").arg(kRelayApiVersion);
}

void TestRelay::unavailableModule()
{
    QFETCH(QByteArray, contents);
    QFETCH(QString, built);
    QFETCH(QString, reason);
    const quint16 port = freePort();
    WindowFixture f({}, port);
    f.relayModule = QDir(f.dir()).filePath(QStringLiteral("liblg-relay.so"));
    if (!contents.isNull()) {
        QFile file(f.relayModule);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(contents);
    }
    if (!built.isEmpty())
        QVERIFY(QFile::copy(built, f.relayModule));
    MainWindow &w = f.create();
    tickNetwork(w);
    const QString prefix = QStringLiteral("The network relay is not available: ");

    // Server: one box naming the loader's reason; the button and the controls stay as they were.
    serverRadio(w)->click();
    QCOMPARE(f.errors.size(), 1);
    QVERIFY2(f.errors[0].startsWith(prefix) && f.errors[0].contains(QDir::toNativeSeparators(f.relayModule)),
             qPrintable(f.errors[0]));
    if (!reason.isEmpty())
        QCOMPARE(f.errors[0], prefix + QDir::toNativeSeparators(f.relayModule) + reason);
    QVERIFY(!serverRadio(w)->isChecked());
    QVERIFY(!clientRadio(w)->isChecked());
    QVERIFY(!relayServer(w));
    QVERIFY(!listening(port));

    // Client can be chosen; each key click then shows the same box and nothing is sent anywhere.
    clientRadio(w)->click();
    QVERIFY(clientRadio(w)->isChecked());
    QVERIFY(!hostEdit(w)->isHidden());
    click(remotePicture(w), kVolumeUp);
    QCOMPARE(f.errors, (QStringList{f.errors[0], f.errors[0]}));
    QVERIFY(!relayClient(w));

    // The serial side is untouched: unticked, the same key reaches the television.
    networkCheck(w)->click();
    Line line(f);
    click(remotePicture(w), kVolumeUp);
    QTRY_COMPARE(line(), QByteArray("mc 1 02\r"));
    QCOMPARE(f.errors.size(), 2);
}

void TestRelay::volumeUpCarriesSevenBytes()
{
    const quint16 port = freePort();
    CaptureServer capture(port);
    WindowFixture f({}, port);
    MainWindow &w = f.create();
    tickNetwork(w);
    clientRadio(w)->click();
    click(remotePicture(w), kVolumeUp);
    QCOMPARE(networkPanel(w)->pendingCommand(), QStringLiteral("mc 1 02"));
    QCOMPARE(light(w)->state(), SignalLight::State::Waiting);
    // One connection, closed by the client, carrying exactly the command text. This server never
    // answers: the client waits its while, then shows the key as taken but not confirmed.
    QTRY_COMPARE_WITH_TIMEOUT(capture.closed, QList<QByteArray>{QByteArray("mc 1 02")}, 10000);
    QTRY_COMPARE(light(w)->state(), SignalLight::State::NotConfirmed);
    QVERIFY2(light(w)->description().startsWith(QLatin1String("Volume up: taken by the server at ")),
             qPrintable(light(w)->description()));
    QCOMPARE(f.serialBytes(), QByteArray());
    QVERIFY(f.errors.isEmpty());
}

void TestRelay::clickBesideKeysResendsPreviousCommand()
{
    const quint16 port = freePort();
    CaptureServer capture(port);
    WindowFixture f({}, port);
    MainWindow &w = f.create();
    tickNetwork(w);
    clientRadio(w)->click();
    // Before any key: a connection that carries nothing.
    click(remotePicture(w), kNoKey);
    QTRY_COMPARE_WITH_TIMEOUT(capture.closed, QList<QByteArray>{QByteArray()}, 10000);
    click(remotePicture(w), kVolumeUp);
    click(remotePicture(w), kNoKey);
    QTRY_COMPARE_WITH_TIMEOUT(capture.closed, (QList<QByteArray>{QByteArray(), "mc 1 02", "mc 1 02"}), 10000);
    QVERIFY(f.errors.isEmpty());
}

void TestRelay::emptyAddressConnectsToLoopback()
{
    const quint16 port = freePort();
    CaptureServer capture(port); // on 127.0.0.1 only
    WindowFixture f({}, port);
    MainWindow &w = f.create();
    tickNetwork(w);
    clientRadio(w)->click();
    hostEdit(w)->clear();
    click(remotePicture(w), kVolumeUp);
    QCOMPARE(relayClient(w)->host(), QString());
    QTRY_COMPARE_WITH_TIMEOUT(capture.closed, QList<QByteArray>{QByteArray("mc 1 02")}, 10000);
}

void TestRelay::clientToServerEndToEnd()
{
    const quint16 port = freePort();
    WindowFixture serverSide({}, port);
    MainWindow &server = serverSide.create();
    tickNetwork(server);
    serverRadio(server)->click();
    WindowFixture clientSide("[RC]\r\nEd1=7\r\n", port);
    MainWindow &client = clientSide.create();
    tickNetwork(client);
    clientRadio(client)->click();

    // The Set ID in the text is the client's own.
    Line line(serverSide);
    click(remotePicture(client), kVolumeUp);
    QTRY_COMPARE(line(), QByteArray("mc 7 02\r"));
    click(remotePicture(client), kNoKey);
    QTRY_COMPARE(line(), QByteArray("mc 7 02\rmc 7 02\r"));
    QCOMPARE(clientSide.serialBytes(), QByteArray());
    QTRY_COMPARE(relayServer(server)->connectionCount(), 0);
    QVERIFY(serverSide.errors.isEmpty());
}

// A key on the client lights the client's own light with what the set behind the server said, as a
// local key would; the server's light shows the relayed key as well.
void TestRelay::clientsLightShowsWhatTheServersSetSaid_data()
{
    QTest::addColumn<SimulatedSet::Mode>("mode");
    QTest::addColumn<SignalLight::State>("state");
    QTest::addColumn<QString>("words");
    QTest::newRow("answered") << SimulatedSet::Mode::Answers << SignalLight::State::Answered
                              << "Volume up: answered by the TV at ";
    QTest::newRow("refused") << SimulatedSet::Mode::Refuses << SignalLight::State::Refused
                             << "Volume up: refused by the TV at ";
    QTest::newRow("no answer") << SimulatedSet::Mode::Silent << SignalLight::State::NoAnswer
                               << "Volume up: no answer from the TV (";
}

void TestRelay::clientsLightShowsWhatTheServersSetSaid()
{
    QFETCH(SimulatedSet::Mode, mode);
    QFETCH(SignalLight::State, state);
    QFETCH(QString, words);
    ServerAndClient rig(mode);
    QCOMPARE(light(rig.client)->state(), SignalLight::State::Idle);
    click(remotePicture(rig.client), kVolumeUp);
    QCOMPARE(light(rig.client)->state(), SignalLight::State::Waiting);
    QTRY_COMPARE_WITH_TIMEOUT(light(rig.client)->state(), state, 10000);
    QVERIFY2(light(rig.client)->description().startsWith(words), qPrintable(light(rig.client)->description()));
    QCOMPARE(light(rig.server)->state(), state);
    QCOMPARE(rig.set.frames(), QByteArrayList{"mc 1 02"});
    // The client closed once it had its reply; the server holds nothing.
    QTRY_COMPARE(relayClient(rig.client)->attempts(), 0);
    QTRY_COMPARE(relayServer(rig.server)->connectionCount(), 0);
    // A click beside the keys sends the key again, and the light shows it again.
    click(remotePicture(rig.client), kNoKey);
    QCOMPARE(light(rig.client)->state(), SignalLight::State::Waiting);
    QTRY_COMPARE_WITH_TIMEOUT(light(rig.client)->state(), state, 10000);
    QVERIFY(light(rig.client)->description().startsWith(words));
    QCOMPARE(rig.set.frames(), (QByteArrayList{"mc 1 02", "mc 1 02"}));
    QVERIFY(rig.serverSide.errors.isEmpty());
    QVERIFY(rig.clientSide.errors.isEmpty());
    QCOMPARE(rig.clientSide.serialBytes(), QByteArray());
}

// Check and the state on a client ask the set behind the server, through the server, and say so;
// their questions leave both lights alone.
void TestRelay::checkAndStateOnAClientGoThroughTheServer()
{
    ServerAndClient rig;
    rig.set.volume = 23;
    statePanel(rig.client)->checkButton()->click();
    QCOMPARE(checkText(rig.client), QStringLiteral("Asking the TV through the server at 127.0.0.1..."));
    QTRY_COMPARE_WITH_TIMEOUT(checkText(rig.client),
                              QStringLiteral("Through the server at 127.0.0.1: The TV answers: it is on."), 10000);
    QCOMPARE(rig.set.frames(), QByteArrayList{"ka 1 ff"});

    rig.client.show();
    statePanel(rig.client)->showStateCheck()->setChecked(true);
    QTRY_COMPARE_WITH_TIMEOUT(labelText(rig.client, "m_inputLabel"), QStringLiteral("Input: HDMI 1"), 20000);
    QCOMPARE(labelText(rig.client, "m_powerLabel"), QStringLiteral("Power: on"));
    QCOMPARE(labelText(rig.client, "m_volumeLabel"), QStringLiteral("Volume: 23"));
    QCOMPARE(labelText(rig.client, "m_muteLabel"), QStringLiteral("Mute: off"));
    // Check's question, then a round's four, each on a connection of its own: they may reach the
    // server in any order.
    QByteArrayList round = rig.set.frames().mid(1, 4);
    std::sort(round.begin(), round.end());
    QCOMPARE(rig.set.frames().first(), QByteArray("ka 1 ff"));
    QCOMPARE(round, (QByteArrayList{"ka 1 ff", "ke 1 ff", "kf 1 ff", "xb 1 ff"}));
    statePanel(rig.client)->showStateCheck()->setChecked(false);
    QCOMPARE(light(rig.client)->state(), SignalLight::State::Idle);
    QCOMPARE(light(rig.server)->state(), SignalLight::State::Idle);
    QCOMPARE(rig.clientSide.serialBytes(), QByteArray());
    QVERIFY(rig.serverSide.errors.isEmpty());
    QVERIFY(rig.clientSide.errors.isEmpty());
}

// A server that takes the question and says nothing (an older one, or one that never replies):
// Check says so in plain words; one that cannot be reached is named, without a box.
void TestRelay::checkThroughAServerThatSaysNothing()
{
    const quint16 port = freePort();
    auto capture = std::make_unique<CaptureServer>(port);
    WindowFixture f("[RC]\r\nIP=localhost\r\n", port);
    MainWindow &w = f.create();
    tickNetwork(w);
    clientRadio(w)->click();
    statePanel(w)->checkButton()->click();
    QCOMPARE(checkText(w), QStringLiteral("Asking the TV through the server at localhost..."));
    QTRY_COMPARE_WITH_TIMEOUT(checkText(w),
                              QStringLiteral("The server at localhost took the question, but nothing came back: it may "
                                             "be an older version that does not report, or have no cable to the TV."),
                              10000);
    QCOMPARE(capture->closed, QList<QByteArray>{"ka 1 ff"});

    capture.reset();
    statePanel(w)->checkButton()->click();
    QTRY_VERIFY(checkText(w).startsWith(QLatin1String("The server at localhost cannot be reached: ")));
    QVERIFY(f.errors.isEmpty());
    QCOMPARE(light(w)->state(), SignalLight::State::Idle);
}

// A client with a roster asks each set behind the server, one relayed question at a time, and its
// table shows what each set said; a server that cannot be reached is said in the notice area.
void TestRelay::checkAllOnAClientGoesThroughTheServer()
{
    const quint16 port = freePort();
    WindowFixture serverSide({}, port);
    SimulatedLine line(serverSide.pty);
    line.addSet(1).volume = 30;
    line.addSet(2, SimulatedSet::Mode::Standby).powerOn = false;
    WindowFixture clientSide("[RC]\r\nSets=1:Left,2\r\n", port);
    MainWindow &server = serverSide.create();
    MainWindow &client = clientSide.create();
    tickNetwork(server);
    serverRadio(server)->click();
    tickNetwork(client);
    clientRadio(client)->click();
    auto *sets = client.findChild<SetsWindow *>(QStringLiteral("m_setsWindow"));
    QVERIFY(sets);
    int outstanding = 0;
    int mostOutstanding = 0;
    connect(&server.link(), &SerialLink::frameWritten, this,
            [&] { mostOutstanding = std::max(mostOutstanding, ++outstanding); });
    connect(&server.link(), &SerialLink::outcome, this, [&] { --outstanding; });
    sets->checkAll();
    QTRY_VERIFY_WITH_TIMEOUT(!sets->rotation().isBusy(), 20000);
    // The set in standby is asked its power alone, as on the line of one's own.
    QCOMPARE(line.frames(), (QByteArrayList{"ka 01 ff", "kf 01 ff", "ke 01 ff", "xb 01 ff", "ka 02 ff"}));
    QCOMPARE(mostOutstanding, 1);
    auto *table = sets->findChild<QTableWidget *>(QStringLiteral("m_setsTable"));
    QCOMPARE(table->item(0, 2)->text(), QStringLiteral("on"));
    QCOMPARE(table->item(0, 4)->text(), QStringLiteral("30"));
    QCOMPARE(table->item(1, 2)->text(), QStringLiteral("standby"));
    QCOMPARE(clientSide.serialBytes(), QByteArray());

    // The server goes away: the check says so, and what the sets said is no longer known.
    networkCheck(server)->click();
    QTRY_VERIFY(!listening(port));
    sets->checkAll();
    QTRY_VERIFY_WITH_TIMEOUT(!sets->rotation().isBusy(), 20000);
    auto *notices = client.findChild<NoticeArea *>();
    QVERIFY(notices->text(QStringLiteral("sets check")).startsWith(QLatin1String("The server at 127.0.0.1 cannot be reached: ")));
    QCOMPARE(table->item(0, 2)->text(), QStringLiteral("?"));
    QCOMPARE(table->item(1, 2)->text(), QStringLiteral("?"));
    QVERIFY(serverSide.errors.isEmpty());
    QVERIFY(clientSide.errors.isEmpty());
}

void TestRelay::twoCommandsInOneReadAreOneLine()
{
    const quint16 port = freePort();
    WindowFixture f({}, port);
    MainWindow &w = f.create();
    tickNetwork(w);
    serverRadio(w)->click();
    Line line(f);
    const int fd = connectTo(port);
    QVERIFY(sendAll(fd, "mc 1 02mc 1 03"));
    orderlyClose(fd);
    QTRY_COMPARE(line(), QByteArray("mc 1 02mc 1 03\r"));
}

void TestRelay::twoClientsEachGiveTheirOwnFrames()
{
    const quint16 port = freePort();
    WindowFixture f({}, port);
    MainWindow &w = f.create();
    tickNetwork(w);
    serverRadio(w)->click();
    Line line(f);
    const int a = connectTo(port);
    const int b = connectTo(port);
    QTRY_COMPARE(relayServer(w)->connectionCount(), 2);
    QVERIFY(sendAll(a, "mc 1 02"));
    QTRY_COMPARE(line(), QByteArray("mc 1 02\r"));
    QVERIFY(sendAll(b, "mc 2 03"));
    QTRY_COMPARE(line(), QByteArray("mc 1 02\rmc 2 03\r"));
    QVERIFY(sendAll(a, "mc 1 09"));
    QTRY_COMPARE(line(), QByteArray("mc 1 02\rmc 2 03\rmc 1 09\r"));
    orderlyClose(a);
    orderlyClose(b);
    QTRY_COMPARE(relayServer(w)->connectionCount(), 0);
    QVERIFY(f.errors.isEmpty());
}

void TestRelay::bytesPassUnchanged()
{
    const quint16 port = freePort();
    WindowFixture f({}, port);
    MainWindow &w = f.create();
    tickNetwork(w);
    serverRadio(w)->click();
    Line line(f);
    const QByteArray sent("\0\r\n\x80\xff mc 1 02\r", 13);
    const int fd = connectTo(port);
    QVERIFY(sendAll(fd, sent));
    orderlyClose(fd);
    QTRY_COMPARE(line(), sent + '\r');
}

void TestRelay::floodIsHeldBackAndArrivesWhole()
{
    const quint16 port = freePort();
    WindowFixture f({}, port);
    MainWindow &w = f.create();
    tickNetwork(w);
    serverRadio(w)->click();

    std::chrono::microseconds maxQueued{0};
    bool heldBack = false;
    QTimer sample;
    QObject::connect(&sample, &QTimer::timeout, &w, [&] {
        maxQueued = std::max(maxQueued, w.link().queuedLineTime());
        heldBack = heldBack || relayServer(w)->isHoldingBack();
    });
    sample.start(1);
    // The television reads all the time, whatever the test thread is doing.
    std::mutex mutex;
    QByteArray received;
    std::atomic<bool> stop{false};
    std::thread television([&] {
        while (!stop) {
            // Whatever came within 20 ms; the test thread does not touch the pair meanwhile.
            const QByteArray bytes = f.pty.readBytes(1, std::chrono::milliseconds(20));
            if (!bytes.isEmpty()) {
                std::lock_guard lock(mutex);
                received.append(bytes);
            }
        }
    });
    auto receivedSize = [&] {
        std::lock_guard lock(mutex);
        return received.size();
    };

    // Far more than the line carries while the sender writes it: 128 KiB without carriage returns,
    // 128 frames at the most a frame takes.
    QByteArray payload(128 * 1024, Qt::Uninitialized);
    for (qsizetype i = 0; i < payload.size(); ++i)
        payload[i] = static_cast<char>('a' + (i * 13 + i / 97) % 26);
    std::atomic<bool> sent{false};
    std::thread sender([&] {
        const int fd = connectTo(port, Connect::Blocking);
        if (fd >= 0) {
            sent = sendAll(fd, payload);
            orderlyClose(fd);
        }
    });
    QTRY_VERIFY_WITH_TIMEOUT(receivedSize() >= payload.size() && relayServer(w)->connectionCount() == 0
                                 && w.link().isIdle(),
                             120000);
    sender.join();
    stop = true;
    television.join();
    QVERIFY(sent);

    const QList<QByteArray> frames = received.split('\r');
    QVERIFY(frames.last().isEmpty());
    QByteArray joined = received;
    joined.replace('\r', QByteArray());
    QCOMPARE(joined.size(), payload.size());
    QVERIFY(joined == payload);
    QVERIFY(heldBack);
    for (const QByteArray &frame : frames)
        QVERIFY(frame.size() <= RelayServerApi::kMaxFrame);
    QVERIFY2(maxQueued <= RelayServerApi::kLineTimeBound + SerialLink::lineTime(RelayServerApi::kMaxFrame),
             QByteArray::number(qint64(maxQueued.count())));
    QVERIFY(f.errors.isEmpty());
}

// Clients of the plain protocol send and close at once: their replies go nowhere, without a box,
// and the server is left holding nothing.
void TestRelay::clientsThatSendAndCloseAtOnceCostNothing()
{
    const quint16 port = freePort();
    WindowFixture f({}, port);
    SimulatedSet set(f.pty);
    MainWindow &w = f.create();
    tickNetwork(w);
    serverRadio(w)->click();
    constexpr int kClients = 10;
    for (int i = 0; i < kClients; ++i) {
        const int fd = connectTo(port);
        QVERIFY(sendAll(fd, "mc 1 " + QByteArray::number(10 + i)));
        orderlyClose(fd);
    }
    QTRY_COMPARE_WITH_TIMEOUT(set.answersSent(), kClients, 10000);
    QTRY_VERIFY(w.link().isIdle());
    QTRY_COMPARE(relayServer(w)->connectionCount(), 0);
    QTest::qWait(300);
    QCOMPARE(set.frames().size(), kClients);
    QCOMPARE(light(w)->state(), SignalLight::State::Answered);
    QVERIFY(f.errors.isEmpty());
}

void TestRelay::portTakenGivesBindError()
{
    const quint16 port = freePort();
    QTcpServer holder;
    QVERIFY(holder.listen(QHostAddress::Any, port));
    WindowFixture f({}, port);
    MainWindow &w = f.create();
    tickNetwork(w);
    clientRadio(w)->click(); // Client first: the address field shows, the port field hides
    serverRadio(w)->click();
    // The text ends in a quote, which sorts before the full stop: none is added.
    QCOMPARE(f.errors, QStringList{QStringLiteral("Windows socket error: %1 (10048), on API 'bind'")
                                       .arg(TestPlatform::socketErrorWords(10048))});
    // The rest of the handler did not run and the button did not take the selection.
    QVERIFY(!serverRadio(w)->isChecked());
    QVERIFY(clientRadio(w)->isChecked());
    QVERIFY(!hostEdit(w)->isHidden());
    QVERIFY(portCombo(w)->isHidden());
    QVERIFY(!relayServer(w)->isListening());
}

// Tv.ini's RelayAllow reaches the server: a list that leaves loopback out refuses the local peer,
// says so once on the panel's signal, and opens no box.
void TestRelay::peerOutsideTheSettingsListIsRefusedWithoutABox()
{
    const quint16 port = freePort();
    WindowFixture f("[RC]\r\nRelayAllow=192.0.2.0/24\r\n", port);
    MainWindow &w = f.create();
    QSignalSpy notices(networkPanel(w), &NetworkPanel::relayNotice);
    tickNetwork(w);
    serverRadio(w)->click();
    QVERIFY(listening(port));
    Line line(f);
    QList<int> fds;
    for (int i = 0; i < 3; ++i) {
        const int fd = connectTo(port);
        QVERIFY(fd >= 0);
        sendAll(fd, "mc 1 02"); // may fail once the server has closed
        fds.append(fd);
    }
    for (int fd : fds)
        QTRY_VERIFY(closedByServer(fd));
    QTRY_COMPARE(notices.size(), 1);
    QVERIFY(notices.first().first().toString().contains(QStringLiteral("127.0.0.1")));
    QTest::qWait(100);
    QCOMPARE(notices.size(), 1);
    QCOMPARE(line(), QByteArray());
    QVERIFY(f.errors.isEmpty());
    for (int fd : fds)
        orderlyClose(fd);
}

void TestRelay::refusedConnectionGivesAsynchronousError()
{
    WindowFixture f({}, freePort()); // nothing listens there
    MainWindow &w = f.create();
    tickNetwork(w);
    clientRadio(w)->click();
    click(remotePicture(w), kVolumeUp);
    QTRY_COMPARE(f.errors.size(), 1);
    QTRY_COMPARE(light(w)->state(), SignalLight::State::NotSent);
    // A failed attempt leaves the client ready for the next click.
    click(remotePicture(w), kVolumeUp);
    QTRY_COMPARE(f.errors.size(), 2);
    QTRY_COMPARE(relayClient(w)->attempts(), 0);
    if (!TestPlatform::refusalIsReportedAfterConnect())
        QSKIP("this system refuses a loopback connection inside the connect call, so the box names that call");
    QCOMPARE(f.errors.first(), QStringLiteral("Asynchronous socket error 10061."));
}

void TestRelay::resetBurstShowsOneBoxAtATime()
{
    const quint16 port = freePort();
    WindowFixture f({}, port);
    MainWindow &w = f.create();
    tickNetwork(w);
    serverRadio(w)->click();
    // As many as the server holds at once.
    constexpr int kClients = RelayServerApi::kMaxConnections;
    QList<int> fds;
    for (int i = 0; i < kClients; ++i)
        fds.append(connectTo(port));
    QTRY_COMPARE(relayServer(w)->connectionCount(), kClients);

    // The real box this time: it stays open while every reset is handled behind it.
    ErrorBox::setPresenter({});
    const auto boxes = [] {
        QList<QMessageBox *> open;
        for (QWidget *top : QApplication::topLevelWidgets()) {
            if (auto *box = qobject_cast<QMessageBox *>(top); box && box->isVisible())
                open.append(box);
        }
        return open;
    };
    for (int fd : fds)
        resetClose(fd);
    QTRY_COMPARE(boxes().size(), 1);
    QCOMPARE(boxes().at(0)->text(), QStringLiteral("Asynchronous socket error 10054."));
    QCOMPARE(boxes().at(0)->windowTitle(), QStringLiteral("LG"));
    QTRY_COMPARE_WITH_TIMEOUT(relayServer(w)->connectionCount(), 0, 30000);
    QTest::qWait(100);
    QCOMPARE(boxes().size(), 1); // never stacked
    boxes().at(0)->accept();
    QTRY_COMPARE(boxes().size(), 1);
    QCOMPARE(boxes().at(0)->text(), QStringLiteral("Asynchronous socket error 10054. (%1 times)").arg(kClients - 1));
    boxes().at(0)->accept();
    QTRY_COMPARE(boxes().size(), 0);
    QTest::qWait(100);
    QCOMPARE(boxes().size(), 0);
    QVERIFY(!ErrorBox::isOpen());
}

namespace {

QList<QMessageBox *> openBoxes()
{
    QList<QMessageBox *> open;
    for (QWidget *top : QApplication::topLevelWidgets()) {
        if (auto *box = qobject_cast<QMessageBox *>(top); box && box->isVisible())
            open.append(box);
    }
    return open;
}

} // namespace

// A box on the screen holds nobody up: the frame on the line finishes, and frames asked for while
// the box is open (relay reads, the schedule, channel entry) go out behind it.
void TestRelay::framesGoOnWhileAnErrorBoxIsOpen()
{
    const quint16 port = freePort();
    WindowFixture f({}, port);
    MainWindow &w = f.create();
    tickNetwork(w);
    serverRadio(w)->click();
    ErrorBox::setPresenter({});
    Line line(f);

    // A long frame on its way, and a peer's reset that opens the box while it is written.
    const QByteArray longFrame(1000, 'L');
    const int bulk = connectTo(port);
    QVERIFY(sendAll(bulk, longFrame));
    const int resetter = connectTo(port);
    QVERIFY(sendAll(resetter, "rs"));
    QTRY_COMPARE(relayServer(w)->connectionCount(), 2);
    resetClose(resetter);
    QTRY_COMPARE(openBoxes().size(), 1);

    // While it stays open: another client, the schedule and channel entry.
    const int other = connectTo(port);
    QVERIFY(sendAll(other, "mc 1 03"));
    orderlyClose(other);
    onTvCheck(w)->setChecked(true);
    f.clock = QDateTime(QDate(2026, 1, 1), QTime(0, 0, 10));
    timerPanel(w)->onScheduleTick();
    channelDigits(w)->setText(QStringLiteral("5"));
    remotePage(w)->onChannelTick();

    QTRY_VERIFY(line().contains("mc 1 03\r") && line().contains("ka 1 01\r") && line().contains("ma 1 00 05 00\r"));
    QVERIFY(line().contains(longFrame + '\r'));
    QVERIFY(line().contains("rs\r"));
    QCOMPARE(openBoxes().size(), 1); // nobody has answered it yet
    QCOMPARE(openBoxes().at(0)->text(), QStringLiteral("Asynchronous socket error 10054."));
    openBoxes().at(0)->accept();
    orderlyClose(bulk);
    QTRY_VERIFY(!ErrorBox::isOpen());
}

// Closing during a flood stops the server before anything else: no new connection, no more reads;
// relay frames not yet started are dropped; the closing frames come last on the line, the settings
// are saved, and the window goes.
void TestRelay::closeUnderAFloodStopsTheRelayFirst()
{
    const quint16 port = freePort();
    WindowFixture f({}, port);
    MainWindow &w = f.create();
    tickNetwork(w);
    serverRadio(w)->click();
    std::atomic<bool> stop{false};
    std::vector<std::thread> flooders;
    for (int t = 0; t < 4; ++t) {
        flooders.emplace_back([&] {
            while (!stop) {
                const int fd = connectTo(port, Connect::Blocking);
                if (fd < 0) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(5));
                    continue;
                }
                sendAll(fd, "flood");
                orderlyClose(fd);
            }
        });
    }
    QTRY_VERIFY(w.link().queuedFrames() > 3);
    w.show();
    w.close();
    QVERIFY(!relayServer(w)->isListening());
    QCOMPARE(relayServer(w)->connectionCount(), 0);
    QTRY_VERIFY_WITH_TIMEOUT(!w.isVisible(), 10000);
    stop = true;
    for (std::thread &t : flooders)
        t.join();
    const QByteArray onLine = f.serialBytes();
    QVERIFY2(onLine.endsWith("km 1 FF\rkl 1 FF\r"), onLine.right(80).constData());
    // Frames of the flood before the close, at most the one on the line and what the queue held.
    QVERIFY(onLine.count("flood\r") <= 30);
    QVERIFY(!f.iniContents().isEmpty());
    QVERIFY(!listening(port));
}

// On a stalled line a big relay frame costs a time-out a byte; closing does not wait for all of
// them: the frame ends at its next lost byte, and the closing frames' own time-outs follow.
void TestRelay::closeOnAStalledLineWithARelayFrameIsBounded()
{
    const quint16 port = freePort();
    WindowFixture f({}, port);
    MainWindow &w = f.create();
    tickNetwork(w);
    serverRadio(w)->click();
    f.pty.stallLine();
    const int fd = connectTo(port);
    QVERIFY(sendAll(fd, QByteArray(1000, 'x'))); // fifty seconds of time-outs
    orderlyClose(fd);
    QTRY_VERIFY(!w.link().isIdle());
    QTest::qWait(200);
    QElapsedTimer closing;
    closing.start();
    // Not shown: hiding a window is the window system's time (Wine without a window manager waits
    // up to 2 s for one), not the close's.
    w.close();
    QTRY_VERIFY_WITH_TIMEOUT(!f.iniContents().isEmpty(), 10000);
    // Sixteen bytes of the closing frames and a byte or two of the relay frame, 50 ms each.
    QVERIFY2(closing.elapsed() < 3000, QByteArray::number(closing.elapsed()));
    QTRY_VERIFY_WITH_TIMEOUT(!w.isVisible(), 10000);
}

QTEST_MAIN(TestRelay)
#include "tst_relay.moc"
