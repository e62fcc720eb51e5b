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
#include "widgets/noticearea.h"
#include "widgets/pagecontrol.h"
#include "widgets/picturecontrol.h"
#include "widgets/signallight.h"

#include <QAccessible>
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
NoticeArea *notices(MainWindow &w)
{
    return w.findChild<NoticeArea *>(QStringLiteral("m_notices"));
}
// What Check said last, in the notice area beside it.
QString checkText(MainWindow &w)
{
    return notices(w)->text(QStringLiteral("check"));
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
        QCOMPARE(checkText(w), QStringLiteral("Asking the TV..."));
        QTRY_COMPARE_WITH_TIMEOUT(checkText(w), text, 3000);
        QCOMPARE(set.frames(), QByteArrayList{"ka 1 ff"});
    }

    void checkLineWhenThePortCannotOpen()
    {
        WindowFixture f(QByteArray("[RC]\r\nCB1=/nonexistent/ttyUSB9\r\n"));
        f.mapPorts = false;
        MainWindow &w = f.create();
        statePanel(w)->checkButton()->click();
        // The reason in the system's own words.
        const QString text = checkText(w);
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
        QCOMPARE(checkText(w), QStringLiteral("Asking the TV through the server at 127.0.0.1..."));
        QTRY_VERIFY(checkText(w).startsWith(QLatin1String("The server at 127.0.0.1 cannot be reached: ")));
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

    // Check's answer opens right below Check, and the keyboard reaches it from Check.
    void checkAnswerBesideCheck()
    {
        WindowFixture f;
        SimulatedSet set(f.pty);
        MainWindow &w = f.create();
        pages(w)->setActivePage(setupPage(w));
        w.show();
        QVERIFY(!notices(w)->isVisible());
        statePanel(w)->checkButton()->click();
        QTRY_COMPARE(checkText(w), QStringLiteral("The TV answers: it is on."));
        QVERIFY(notices(w)->isVisible());
        QLabel *answer = notices(w)->label(QStringLiteral("check"));
        QCOMPARE(statePanel(w)->checkButton()->nextInFocusChain(), answer);
        QCOMPARE(answer->focusPolicy(), Qt::TabFocus);
        // Closed by the user, it goes until the next notice.
        QTest::keyClick(answer, Qt::Key_Escape);
        QVERIFY(!notices(w)->isVisible());
        QCOMPARE(checkText(w), QString());
    }

    // On the R.C. tab, without turning to "Setup": what the set said of its power, and what became
    // of the last key, in the picture's dark where no key is. Without the tick nothing is asked for
    // it; the title stays the window's.
    void stateWhereTheKeysAre()
    {
        WindowFixture f;
        SimulatedSet set(f.pty);
        MainWindow &w = f.create();
        w.show();
        auto *line = w.findChild<QLabel *>(QStringLiteral("m_stateLine"));
        QVERIFY(line);
        QVERIFY(line->isHidden());
        for (const KeyTable::Key &key : KeyTable::kKeys) {
            const QRect keyArea(QPoint(key.xLow, key.yLow), QPoint(key.xHigh, key.yHigh));
            QVERIFY2(!line->geometry().intersects(keyArea), qPrintable(QString::fromUtf8(key.id.data(), qsizetype(key.id.size()))));
        }
        QVERIFY(line->testAttribute(Qt::WA_TransparentForMouseEvents));

        statePanel(w)->checkButton()->click();
        QTRY_COMPARE(line->text(), QStringLiteral("Power: on"));
        QVERIFY(line->isVisibleTo(&w));
        click(remotePicture(w), kVolumeUp);
        QTRY_COMPARE(::light(w)->state(), SignalLight::State::Answered);
        const QString when = ::light(w)->when().toString(QStringLiteral("HH:mm:ss"));
        QCOMPARE(line->text(), QStringLiteral("Power: on\nVolume up: answered, %1").arg(when));
        // A screen reader reads the same: the label's text is its name.
        QCOMPARE(QAccessible::queryAccessibleInterface(line)->text(QAccessible::Name), line->text());

        // The set goes silent: the line says so as the "Setup" page does.
        set.mode = SimulatedSet::Mode::Silent;
        statePanel(w)->showStateCheck()->setChecked(true);
        QTRY_VERIFY_WITH_TIMEOUT(line->text().startsWith(QLatin1String("No answer since ")), 8000);
        QCOMPARE(line->text().section(QLatin1Char('\n'), 0, 0), label(w, "m_powerLabel")->text());
        QCOMPARE(w.windowTitle(), QStringLiteral("LG"));
    }

    // A value that changed is told once: rounds that bring the same answers leave the state's
    // labels alone, so a screen reader does not read them out every few seconds.
    void changedValueToldOnce()
    {
        WindowFixture f;
        SimulatedSet set(f.pty);
        MainWindow &w = f.create();
        w.show();
        QSignalSpy shown(statePanel(w), &TvStatePanel::stateShown);
        QSignalSpy outcomes(&w.link(), &SerialLink::outcome);
        const auto round = [&](qsizetype frames) {
            statePanel(w)->onPollTick();
            QTRY_COMPARE(outcomes.size(), frames);
        };
        statePanel(w)->showStateCheck()->setChecked(true); // the first round
        // The rounds that follow are the test's own.
        w.findChild<QTimer *>(QStringLiteral("m_pollTimer"))->stop();
        QTRY_COMPARE(outcomes.size(), 4);
        QCOMPARE(label(w, "m_volumeLabel")->text(), QStringLiteral("Volume: 10"));
        const qsizetype afterFirst = shown.size();
        QVERIFY(afterFirst >= 1);

        round(8);
        round(12);
        QCOMPARE(shown.size(), afterFirst);

        set.volume = 31;
        round(16);
        QCOMPARE(label(w, "m_volumeLabel")->text(), QStringLiteral("Volume: 31"));
        QCOMPARE(shown.size(), afterFirst + 1);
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
