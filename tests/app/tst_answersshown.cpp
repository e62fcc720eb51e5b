// What the window shows of the set's answers: the light after a key, the check line for each kind
// of set and for a port that cannot open, the state with "Show TV state" on and off.
#include "loopback.h"
#include "simulatedset.h"
#include "windowfixture.h"

#include "app/tvstatepanel.h"
#include "relay/relayapi.h"
#include "remote/keytable.h"
#include "widgets/gradientcheckbox.h"
#include "widgets/gradientbutton.h"
#include "widgets/gradientradiobutton.h"
#include "widgets/picturecontrol.h"
#include "widgets/signallight.h"

#include <QCheckBox>
#include <QLabel>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QToolTip>

using namespace std::chrono_literals;
Q_DECLARE_METATYPE(SimulatedSet::Mode)
Q_DECLARE_METATYPE(SignalLight::State)

namespace {

const QPoint kVolumeUp(28, 317);

void click(QWidget *w, QPoint pos)
{
    const auto event = [&](QEvent::Type type, Qt::MouseButton button, Qt::MouseButtons held) {
        QMouseEvent e(type, QPointF(pos), w->mapToGlobal(QPointF(pos)), button, held, Qt::NoModifier);
        QApplication::sendEvent(w, &e);
    };
    event(QEvent::MouseMove, Qt::NoButton, Qt::NoButton);
    event(QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton);
    event(QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton);
}

SignalLight *light(MainWindow &w)
{
    return w.findChild<SignalLight *>(QStringLiteral("m_outcomeLight"));
}
TvStatePanel *statePanel(MainWindow &w)
{
    return w.findChild<TvStatePanel *>(QStringLiteral("m_tvStatePanel"));
}
QLabel *label(MainWindow &w, const char *name)
{
    return w.findChild<QLabel *>(QLatin1String(name));
}

} // namespace

class TestAnswersShown : public QObject
{
    Q_OBJECT

private slots:
    // The light says what became of the last key, and keeps saying it until the next one: waiting
    // at once, then the outcome, with the key and the time in its tooltip.
    void lightAfterAKey_data()
    {
        QTest::addColumn<SimulatedSet::Mode>("mode");
        QTest::addColumn<SignalLight::State>("light");
        QTest::addColumn<QString>("words");
        QTest::newRow("answered") << SimulatedSet::Mode::Answers << SignalLight::State::Answered
                                  << "Volume up: answered by the TV at ";
        QTest::newRow("refused") << SimulatedSet::Mode::Refuses << SignalLight::State::Refused
                                 << "Volume up: refused by the TV at ";
        QTest::newRow("silent") << SimulatedSet::Mode::Silent << SignalLight::State::NoAnswer
                                << "Volume up: no answer from the TV (";
    }
    void lightAfterAKey()
    {
        QFETCH(SimulatedSet::Mode, mode);
        QFETCH(SignalLight::State, light);
        QFETCH(QString, words);
        WindowFixture f;
        SimulatedSet set(f.pty, mode);
        MainWindow &w = f.create();
        QVERIFY(::light(w));
        QCOMPARE(::light(w)->state(), SignalLight::State::Idle);
        QCOMPARE(::light(w)->accessibleDescription(), QStringLiteral("No key sent yet"));
        click(remotePicture(w), kVolumeUp);
        QCOMPARE(::light(w)->state(), SignalLight::State::Waiting);
        QCOMPARE(::light(w)->keyName(), QStringLiteral("Volume up"));
        QTRY_COMPARE_WITH_TIMEOUT(::light(w)->state(), light, 3000);
        QVERIFY2(::light(w)->description().startsWith(words), qPrintable(::light(w)->description()));
        QVERIFY(::light(w)->description().contains(::light(w)->when().toString(QStringLiteral("HH:mm:ss"))));
        QCOMPARE(::light(w)->accessibleDescription(), ::light(w)->description());
        // Not gone after a moment, as a flash would be: it is there to be read.
        QTest::qWait(2000);
        QCOMPARE(::light(w)->state(), light);
        QCOMPARE(set.frames(), QByteArrayList{"mc 1 02"});
    }

    // A key that cannot go out (no port) says so, where a dark light would say nothing.
    void lightWhenThePortCannotOpen()
    {
        WindowFixture f(QByteArray("[RC]\r\nCB1=/nonexistent/ttyUSB9\r\n"));
        f.mapPorts = false;
        MainWindow &w = f.create();
        click(remotePicture(w), kVolumeUp);
        QTRY_COMPARE(::light(w)->state(), SignalLight::State::NotSent);
        QVERIFY(::light(w)->description().startsWith(QLatin1String("Volume up: not sent (")));
    }

    // The light's tooltip is asked of the picture under it (the light takes no mouse events): it
    // answers for its own place only, and the keys keep theirs.
    void lightTooltip()
    {
        WindowFixture f;
        SimulatedSet set(f.pty);
        MainWindow &w = f.create();
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        click(remotePicture(w), kVolumeUp);
        QTRY_COMPARE(::light(w)->state(), SignalLight::State::Answered);
        const auto tipAt = [&](QPoint pos) {
            QHelpEvent help(QEvent::ToolTip, pos, remotePicture(w)->mapToGlobal(pos));
            QApplication::sendEvent(remotePicture(w), &help);
            return QToolTip::isVisible() ? QToolTip::text() : QString();
        };
        QTRY_COMPARE(tipAt(RemotePage::kLightArea.center()), ::light(w)->description());
        QTRY_COMPARE(tipAt(kVolumeUp), QStringLiteral("Volume up (+)"));
    }

    // The light covers no key: its place is clear of every key's click area, which it leaves to the
    // picture.
    void lightCoversNoKey()
    {
        for (const KeyTable::Key &key : KeyTable::kKeys) {
            const QRect keyArea(QPoint(key.xLow, key.yLow), QPoint(key.xHigh, key.yHigh));
            QVERIFY2(!keyArea.intersects(RemotePage::kLightArea), key.id.data());
        }
    }

    // The light sits where no key is: a click there is a click on the picture, between keys.
    void lightTakesNoClick()
    {
        WindowFixture f;
        SimulatedSet set(f.pty);
        MainWindow &w = f.create();
        w.show();
        // Through the window system, which finds the widget under the pointer.
        QTest::mouseClick(w.windowHandle(), Qt::LeftButton, {}, remotePicture(w)->mapTo(&w, RemotePage::kLightArea.center()));
        QTest::qWait(300);
        QCOMPARE(set.frames(), QByteArrayList{});
        QCOMPARE(remotePage(w)->pointer(), RemotePage::kLightArea.center());
    }

    // A frame relayed for a client lights the server's light as its own key would.
    void relayedFrameLightsTheServersLight()
    {
        WindowFixture f;
        SimulatedSet set(f.pty);
        MainWindow &w = f.create();
        networkCheck(w)->setChecked(true);
        networkPanel(w)->applyNetworkTick();
        networkPanel(w)->onServerClicked();
        QVERIFY(relayServer(w) && relayServer(w)->isListening());
        const int client = Loopback::connectTo(f.relayPort);
        QVERIFY(Loopback::sendAll(client, "mc 1 03"));
        Loopback::orderlyClose(client);
        QTRY_COMPARE(::light(w)->state(), SignalLight::State::Answered);
        QCOMPARE(::light(w)->keyName(), QStringLiteral("Volume down, relayed"));
    }

    void checkLine_data()
    {
        QTest::addColumn<SimulatedSet::Mode>("mode");
        QTest::addColumn<bool>("powerOn");
        QTest::addColumn<QString>("text");
        using M = SimulatedSet::Mode;
        QTest::newRow("on") << M::Answers << true << "The TV answers: it is on.";
        QTest::newRow("standby") << M::Standby << false << "The TV answers: it is in standby.";
        QTest::newRow("silent") << M::Silent << true
                                << "No answer from the TV. Check that the cable is a null-modem cable, that RS-232C "
                                   "control is on in the TV's menu, and that the Set ID is the TV's.";
        QTest::newRow("refuses") << M::Refuses << true
                                 << "The TV refused the question (NG 01): the set does not know this command. A "
                                    "refusal means that the cable, the RS-232C setting and the Set ID are right.";
        QTest::newRow("echo with CR LF") << M::EchoCrLf << true << "The TV answers: it is on.";
        QTest::newRow("another set ID") << M::OtherSetId << true
                                        << "No answer from the TV. Check that the cable is a null-modem cable, that "
                                           "RS-232C control is on in the TV's menu, and that the Set ID is the TV's.";
    }
    void checkLine()
    {
        QFETCH(SimulatedSet::Mode, mode);
        QFETCH(bool, powerOn);
        QFETCH(QString, text);
        WindowFixture f;
        SimulatedSet set(f.pty, mode);
        set.powerOn = powerOn;
        MainWindow &w = f.create();
        statePanel(w)->checkButton()->click();
        QCOMPARE(label(w, "m_checkResult")->text(), QStringLiteral("Asking the TV..."));
        QTRY_COMPARE_WITH_TIMEOUT(label(w, "m_checkResult")->text(), text, 3000);
        QCOMPARE(set.frames(), QByteArrayList{"ka 1 ff"});
    }

    void checkLineWhenThePortCannotOpen()
    {
        WindowFixture f(QByteArray("[RC]\r\nCB1=/nonexistent/ttyUSB9\r\n"));
        f.mapPorts = false;
        MainWindow &w = f.create();
        statePanel(w)->checkButton()->click();
        // The reason in the system's own words.
        const QString text = label(w, "m_checkResult")->text();
        QVERIFY2(text.startsWith(QLatin1String("The port cannot be opened: /nonexistent/ttyUSB9: ")) && text.size() > 52
                     && text.endsWith(QLatin1Char('.')),
                 qPrintable(text));
    }

    // In Client mode Check asks through the server (tst_relay has the server's side): the set on
    // this PC's line hears nothing, and a server that cannot be reached is named, without a box.
    void checkLineInClientMode()
    {
        WindowFixture f;
        SimulatedSet set(f.pty);
        MainWindow &w = f.create();
        networkCheck(w)->setChecked(true);
        networkPanel(w)->applyNetworkTick();
        networkPanel(w)->onClientClicked();
        clientRadio(w)->setChecked(true);
        statePanel(w)->checkButton()->click();
        QCOMPARE(label(w, "m_checkResult")->text(), QStringLiteral("Asking the TV through the server at 127.0.0.1..."));
        QTRY_VERIFY(label(w, "m_checkResult")->text().startsWith(QLatin1String("The server at 127.0.0.1 cannot be reached: ")));
        QTest::qWait(200);
        QCOMPARE(set.frames(), QByteArrayList{});
        QVERIFY(f.errors.isEmpty());
    }

    // Without the tick the window asks nothing by itself; with it, power, volume, mute and input
    // every few seconds while the window is shown, and the lines show what came back.
    void stateWithTheTick()
    {
        WindowFixture f;
        SimulatedSet set(f.pty);
        set.volume = 23;
        set.muted = true;
        set.input = 0x91;
        MainWindow &w = f.create();
        w.show();
        QTest::qWait(500);
        QCOMPARE(set.frames(), QByteArrayList{});
        // Nothing asked, nothing shown.
        QCOMPARE(label(w, "m_powerLabel")->text(), QString());
        QVERIFY(label(w, "m_powerLabel")->isHidden());

        statePanel(w)->showStateCheck()->setChecked(true);
        QTRY_COMPARE(label(w, "m_inputLabel")->text(), QStringLiteral("Input: HDMI 2"));
        QCOMPARE(label(w, "m_powerLabel")->text(), QStringLiteral("Power: on"));
        QCOMPARE(label(w, "m_volumeLabel")->text(), QStringLiteral("Volume: 23"));
        QCOMPARE(label(w, "m_muteLabel")->text(), QStringLiteral("Mute: on"));
        QCOMPARE(set.frames(), (QByteArrayList{"ka 1 ff", "kf 1 ff", "ke 1 ff", "xb 1 ff"}));

        // A key is never held up by more than one question.
        auto *poll = w.findChild<QTimer *>(QStringLiteral("m_pollTimer"));
        QVERIFY(poll && poll->isActive());
        QCOMPARE(poll->interval(), int(TvStatePanel::kPollInterval.count()));

        // Unticked, or with the window minimised or hidden, it asks nothing.
        statePanel(w)->showStateCheck()->setChecked(false);
        QVERIFY(!poll->isActive());
        QTest::qWait(300); // the last round's answers are in
        w.showMinimized();
        statePanel(w)->showStateCheck()->setChecked(true);
        w.hide();
        statePanel(w)->onPollTick();
        QTest::qWait(300);
        QCOMPARE(set.frames().size(), 4);
    }

    // The tick is saved under a key of its own once it was used; a file without it stays as older
    // copies wrote it.
    void tickIsSavedOnceUsed()
    {
        {
            WindowFixture f;
            f.create();
            QVERIFY(f.closeWindow());
            QVERIFY(!f.iniContents().contains("ShowState"));
        }
        {
            WindowFixture f;
            MainWindow &w = f.create();
            statePanel(w)->showStateCheck()->setChecked(true);
            QVERIFY(f.closeWindow());
            QVERIFY(f.iniContents().endsWith("ChB1=0\r\nShowState=1\r\n"));
        }
        {
            WindowFixture f(QByteArray("[RC]\r\nShowState=1\r\n"));
            MainWindow &w = f.create();
            QVERIFY(statePanel(w)->showStateCheck()->isChecked());
            statePanel(w)->showStateCheck()->setChecked(false);
            QVERIFY(f.closeWindow());
            QVERIFY(f.iniContents().contains("ShowState=0\r\n"));
        }
    }
};

QTEST_MAIN(TestAnswersShown)
#include "tst_answersshown.moc"
