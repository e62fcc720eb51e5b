// The window's close as the line sees it: the closing frames are the last bytes, whatever the user
// does meanwhile; the close is bounded; a session that ends closes the window the same way.
#include "loopback.h"
#include "windowfixture.h"

#include "relay/relayapi.h"
#include "widgets/gradientcheckbox.h"
#include "widgets/picturecontrol.h"
#include "widgets/timeedit.h"

#include <QElapsedTimer>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTest>

using namespace std::chrono_literals;

namespace {

const QPoint kVolumeUp(28, 317);

void click(QWidget *w, QPoint pos)
{
    QMouseEvent move(QEvent::MouseMove, QPointF(pos), w->mapToGlobal(QPointF(pos)), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(w, &move);
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(pos), w->mapToGlobal(QPointF(pos)), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(w, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(pos), w->mapToGlobal(QPointF(pos)), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(w, &release);
}

// The user goes on using the window while it closes: a key, a channel's digit and its tick, the
// schedule's tick, "Server" again.
void useTheWindow(MainWindow &w)
{
    click(remotePicture(w), kVolumeUp);
    QTest::keyClick(channelDigits(w), Qt::Key_5);
    remotePage(w)->onChannelTick();
    timerPanel(w)->onScheduleTick();
    networkPanel(w)->onServerClicked();
}

} // namespace

class TestClose : public QObject
{
    Q_OBJECT

private slots:
    // From the moment the close is asked, nothing but the closing frames is sent; frames asked
    // for before still go first. A busy line keeps the close open long enough for the user to act
    // meanwhile, on a serial line and on a network port.
    void closingFramesAreTheLastOnTheLine_data()
    {
        QTest::addColumn<bool>("network");
        QTest::newRow("serial line") << false;
        QTest::newRow("network port") << true;
    }
    void closingFramesAreTheLastOnTheLine()
    {
        QFETCH(bool, network);
        Loopback::Listener server;
        WindowFixture f(network ? QByteArray("[RC]\r\nCB1=") + server.address().toLatin1() + "\r\n" : QByteArray());
        MainWindow &w = f.create();
        w.show();
        onTvCheck(w)->setChecked(true);
        onTvTime(w)->setText(QStringLiteral("12:00"));
        for (int i = 0; i < 6; ++i)
            w.link().send(QStringLiteral("mc 1 0%1").arg(i));
        w.close();
        useTheWindow(w);
        QVERIFY(w.isVisible()); // still closing: the frames before are not all out
        QTest::qWait(60);
        useTheWindow(w);
        QTRY_VERIFY_WITH_TIMEOUT(!w.isVisible(), 5000);
        QTest::qWait(200);
        useTheWindow(w);

        const QByteArray expected = "mc 1 00\rmc 1 01\rmc 1 02\rmc 1 03\rmc 1 04\rmc 1 05\rkm 1 FF\rkl 1 FF\r";
        if (network) {
            const int peer = server.accept();
            QCOMPARE(Loopback::readBytes(peer, expected.size() + 1, 500ms), expected);
        } else {
            QCOMPARE(f.serialBytes(), expected);
        }
        QVERIFY(!relayServer(w) || !relayServer(w)->isListening());
        QVERIFY(f.power.calls.isEmpty());
    }

    // A port that takes nothing (a network serial server that does not answer its connections)
    // keeps the window for the close's bound at most, and the settings are saved.
    void closeIsBoundedOnAPortThatNeverConnects()
    {
        Loopback::Listener server(0);
        std::vector<int> fillers;
        for (int i = 0; i < 2; ++i)
            fillers.push_back(Loopback::connectTo(server.port(), Loopback::Connect::NoWait));
        QVERIFY(Loopback::waitConnected(fillers.front(), 5000ms));
        WindowFixture f(QByteArray("[RC]\r\nCB1=") + server.address().toLatin1() + "\r\n");
        MainWindow &w = f.create();
        w.link().send(QByteArray("mc 1 02"));
        const QByteArray before = f.iniContents();
        QElapsedTimer closing;
        closing.start();
        // Not shown: hiding a window is the window system's time (Wine without a window manager
        // waits up to 2 s for one), not the close's. The save is its last step.
        w.close();
        QTRY_VERIFY_WITH_TIMEOUT(f.iniContents() != before, 10000);
        QVERIFY2(closing.elapsed() < MainWindow::kCloseBound.count() + 1000, qPrintable(QString::number(closing.elapsed())));
        QVERIFY(f.iniContents().contains("Left="));
        for (const int fd : fillers)
            Loopback::orderlyClose(fd);
    }

    // The end of a session: the closing frames after the frames before, then the settings, all done
    // when the call returns; a second call changes nothing.
    void endOfTheSessionClosesBeforeItReturns()
    {
        WindowFixture f;
        MainWindow &w = f.create();
        w.show();
        setIdEdit(w)->setText(QStringLiteral("7"));
        w.link().send(QByteArray("mc 7 02"));
        w.endSession();
        QVERIFY(!w.isVisible());
        QVERIFY(f.iniContents().contains("Ed1=7\r\n"));
        w.endSession();
        useTheWindow(w);
        QCOMPARE(f.serialBytes(), QByteArray("mc 7 02\rkm 7 FF\rkl 7 FF\r"));
    }

    // On a line that takes nothing the end of the session still saves the settings, within the
    // close's bound.
    void endOfTheSessionOnAStalledLineIsBounded()
    {
        WindowFixture f;
        MainWindow &w = f.create();
        // Not shown, so that only the close is timed, not the window system's hiding of the window.
        f.pty.stallLine();
        for (int i = 0; i < 20; ++i)
            w.link().send(QByteArray("mc 1 02"));
        QElapsedTimer ending;
        ending.start();
        w.endSession();
        QVERIFY2(ending.elapsed() < MainWindow::kCloseBound.count() + 500, qPrintable(QString::number(ending.elapsed())));
        QVERIFY(f.iniContents().contains("Left="));
        f.pty.resumeLine();
    }

    // The end of the session while a close waits for its frames finishes that close.
    void endOfTheSessionDuringAClose()
    {
        WindowFixture f;
        MainWindow &w = f.create();
        w.show();
        w.link().send(QByteArray("mc 1 02"));
        w.close();
        w.endSession();
        QVERIFY(!w.isVisible());
        QCOMPARE(f.serialBytes(), QByteArray("mc 1 02\rkm 1 FF\rkl 1 FF\r"));
        QVERIFY(f.iniContents().startsWith("[RC]\r\n"));
    }
};

QTEST_MAIN(TestClose)
#include "tst_close.moc"
