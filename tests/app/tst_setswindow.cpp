// The sets on the line in the window: the roster from Tv.ini and back, choosing whom the remote
// drives (the Set ID field's text), each set's state from "Check all" with one question on the line
// at a time, sets found on the line, two sets with one ID, and nothing of it without a roster.
#include "simulatedline.h"
#include "windowfixture.h"

#include "app/setswindow.h"
#include "remote/keytable.h"
#include "widgets/gradientbutton.h"
#include "widgets/gradientcheckbox.h"
#include "widgets/noticearea.h"
#include "widgets/picturecontrol.h"
#include "widgets/timeedit.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTableWidget>
#include <QTest>

using namespace std::chrono_literals;

namespace {

QByteArray iniWith(const PtyPair &pty, const QByteArray &extra)
{
    return "[RC]\r\nCB1=" + pty.slavePath().toLocal8Bit() + "\r\n" + extra;
}

SetsWindow *setsWindowOf(MainWindow &w)
{
    return w.findChild<SetsWindow *>(QStringLiteral("m_setsWindow"));
}

GradientButton *setsButtonOf(MainWindow &w)
{
    return w.findChild<GradientButton *>(QStringLiteral("m_setsButton"));
}

void clickVolumeUp(MainWindow &w)
{
    const QPoint at(28, 317);
    for (const auto &[type, button, held] :
        {std::tuple {QEvent::MouseMove, Qt::NoButton, Qt::MouseButtons(Qt::NoButton)},
            std::tuple {QEvent::MouseButtonPress, Qt::LeftButton, Qt::MouseButtons(Qt::LeftButton)},
            std::tuple {QEvent::MouseButtonRelease, Qt::LeftButton, Qt::MouseButtons(Qt::NoButton)}}) {
        QMouseEvent e(type, QPointF(at), remotePicture(w)->mapToGlobal(QPointF(at)), button, held, Qt::NoModifier);
        QApplication::sendEvent(remotePicture(w), &e);
    }
}

} // namespace

class TestSetsWindow : public QObject
{
    Q_OBJECT

private slots:
    // Without the key nothing of it is made or shown, and the file keeps the keys it always had.
    void nothingWithoutARoster()
    {
        WindowFixture f;
        MainWindow &w = f.create();
        QVERIFY(!setsWindowOf(w));
        QVERIFY(!setsButtonOf(w)->isVisible());
        QVERIFY(f.closeWindow());
        QVERIFY(!f.iniContents().contains("Sets"));
    }

    // The roster from the file, bad entries told in the notice area and kept in the file until
    // the roster is edited; an edit is saved with the other settings.
    void rosterFromTheFileAndBack()
    {
        {
            WindowFixture f;
            f.writeIni(iniWith(f.pty, "Ed1=1\r\nSets=1:Left,1:Again,200,2\r\n"));
            MainWindow &w = f.create();
            SetsWindow *sets = setsWindowOf(w);
            QVERIFY(sets);
            QCOMPARE(sets->roster().ids(), (QList<int> {1, 2}));
            QVERIFY(f.closeWindow());
            QVERIFY(f.iniContents().contains("Sets=1:Left,1:Again,200,2\r\n"));
        }
        {
            WindowFixture f;
            f.writeIni(iniWith(f.pty, "Sets=1:Left\r\n"));
            MainWindow &w = f.create();
            setsWindowOf(w)->addSet(10, QStringLiteral("Shop window"));
            setsWindowOf(w)->addSet(10, QStringLiteral("Twice")); // listed already: a notice, no change
            QVERIFY(f.closeWindow());
            QVERIFY(f.iniContents().contains("Sets=1:Left,10:Shop window\r\n"));
        }
    }

    // Choosing a set writes its ID into the Set ID field as two lower-case hex digits; "All"
    // writes 00; the remote's keys carry it as they carry a typed ID.
    void chooseWhomTheRemoteDrives()
    {
        WindowFixture f;
        f.writeIni(iniWith(f.pty, "Sets=1:Left,10\r\n"));
        SimulatedLine line(f.pty);
        line.addSet(10);
        MainWindow &w = f.create();
        SetsWindow *sets = setsWindowOf(w);
        sets->drive(10);
        QCOMPARE(setIdEdit(w)->text(), QStringLiteral("0a"));
        clickVolumeUp(w);
        sets->drive(0);
        QCOMPARE(setIdEdit(w)->text(), QStringLiteral("00"));
        clickVolumeUp(w);
        QTRY_COMPARE(line.frames(), (QByteArrayList {"mc 0a 02", "mc 00 02"}));
        QVERIFY(f.closeWindow());
        QVERIFY(f.iniContents().contains("Ed1=00\r\n"));
    }

    // "Check all": each set asked in turn, never more than one question on the line unanswered;
    // a set in standby or silent is asked its power alone; a set that answers for an ID not in the
    // roster is found on the line; a silent set shows "no answer since".
    void checkAllOneQuestionAtATime()
    {
        WindowFixture f;
        f.writeIni(iniWith(f.pty, "Sets=1:Left,2,3\r\n"));
        SimulatedLine line(f.pty);
        line.addSet(1).volume = 30;
        line.addSet(2, SimulatedSet::Mode::Standby).powerOn = false;
        line.addSet(3, SimulatedSet::Mode::Silent);
        MainWindow &w = f.create();
        SetsWindow *sets = setsWindowOf(w);
        // Questions on the line without their outcome yet.
        int outstanding = 0;
        int mostOutstanding = 0;
        connect(&w.link(), &SerialLink::frameWritten, this,
            [&] { mostOutstanding = std::max(mostOutstanding, ++outstanding); });
        connect(&w.link(), &SerialLink::outcome, this, [&] { --outstanding; });
        sets->checkAll();
        QTRY_VERIFY_WITH_TIMEOUT(!sets->rotation().isBusy(), 20000);
        QCOMPARE(line.frames(),
            (QByteArrayList {"ka 01 ff", "kf 01 ff", "ke 01 ff", "xb 01 ff", "ka 02 ff", "ka 03 ff"}));
        QCOMPARE(mostOutstanding, 1);
        auto *table = sets->findChild<QTableWidget *>(QStringLiteral("m_setsTable"));
        QCOMPARE(table->item(0, 2)->text(), QStringLiteral("on"));
        QCOMPARE(table->item(0, 4)->text(), QStringLiteral("30"));
        QCOMPARE(table->item(1, 2)->text(), QStringLiteral("standby"));
        QVERIFY(table->item(2, 7)->text().startsWith(QLatin1String("no answer since")));

        f.pty.writeFromTv("a 07 OK01x");
        QTRY_COMPARE(sets->rotation().foundOnLine(), QList<int> {7});
        QTRY_COMPARE(table->rowCount(), 4);
        QCOMPARE(table->item(3, 7)->text(), QStringLiteral("found on the line"));
    }

    // Two sets with one ID: a second answer to one question, or both answers mixed on the line,
    // shows the row's warning.
    void twoSetsMayShareAnId_data()
    {
        QTest::addColumn<bool>("atOnce");
        QTest::newRow("answered twice") << false;
        QTest::newRow("answers mixed") << true;
    }
    void twoSetsMayShareAnId()
    {
        QFETCH(bool, atOnce);
        WindowFixture f;
        f.writeIni(iniWith(f.pty, "Sets=4\r\n"));
        SimulatedLine line(f.pty);
        const auto firstDelay = line.addSet(4).answerDelay;
        line.addSet(4).answerDelay = atOnce ? firstDelay : firstDelay + 200ms;
        MainWindow &w = f.create();
        SetsWindow *sets = setsWindowOf(w);
        sets->checkAll();
        QTRY_VERIFY_WITH_TIMEOUT(sets->rotation().mayShareId(4), 10000);
        auto *table = sets->findChild<QTableWidget *>(QStringLiteral("m_setsTable"));
        QTRY_COMPARE(table->item(0, 7)->text(), QStringLiteral("two sets may share this ID"));
    }

    // While a frame to every set waits for its answers, no question goes out.
    void nothingAskedBesideAFrameToEverySet_data()
    {
        QTest::addColumn<bool>("askedAtOnce");
        // Queued behind the frame to every set, before it is on the line, or once it is.
        QTest::newRow("asked with the frame queued") << true;
        QTest::newRow("asked with the frame on the line") << false;
    }
    void nothingAskedBesideAFrameToEverySet()
    {
        QFETCH(bool, askedAtOnce);
        WindowFixture f;
        f.writeIni(iniWith(f.pty, "Ed1=00\r\nSets=1,2\r\n"));
        SimulatedLine line(f.pty);
        line.addSet(1);
        line.addSet(2);
        MainWindow &w = f.create();
        SetsWindow *sets = setsWindowOf(w);
        clickVolumeUp(w);
        if (askedAtOnce)
            sets->checkAll();
        QTRY_COMPARE(line.frames(), QByteArrayList {"mc 00 02"});
        if (!askedAtOnce)
            sets->checkAll();
        QTest::qWait(600);
        QCOMPARE(line.frames(), QByteArrayList {"mc 00 02"});
        QTRY_VERIFY_WITH_TIMEOUT(!sets->rotation().isBusy(), 20000);
        QCOMPARE(line.frames().size(), 9);
    }

    // The schedule with "All" chosen: one frame to every set, then each roster set asked whether
    // it took it, and the notice area names the one that did not. The Timer panel and the R.C.
    // tab's state line say whom the entries and keys reach.
    void scheduleOnAllIsChecked()
    {
        WindowFixture f;
        f.writeIni(iniWith(f.pty, "Ed1=1\r\nSets=1:Left,2,3\r\n"));
        SimulatedLine line(f.pty);
        line.addSet(1).powerOn = false;
        line.addSet(2).powerOn = false;
        line.addSet(3, SimulatedSet::Mode::Silent);
        MainWindow &w = f.create();
        auto *target = timerPanel(w)->findChild<QLabel *>(QStringLiteral("m_timerTargetLabel"));
        auto *stateLine = w.findChild<QLabel *>(QStringLiteral("m_stateLine"));
        QCOMPARE(target->text(), QStringLiteral("For: Left (1)"));
        QCOMPARE(stateLine->text(), QStringLiteral("For: Left (1)"));
        setsWindowOf(w)->drive(0);
        QCOMPARE(target->text(), QStringLiteral("For: All"));
        QCOMPARE(stateLine->text(), QStringLiteral("For: All"));
        f.clock = QDateTime(QDate(2026, 3, 14), QTime(7, 30, 5));
        onTvTime(w)->setMaskedText(QStringLiteral("07:30"));
        onTvCheck(w)->setChecked(true);
        timerPanel(w)->onScheduleTick();
        QTRY_COMPARE_WITH_TIMEOUT(line.frames().size(), 4, 10000);
        QCOMPARE(line.frames(), (QByteArrayList {"ka 00 01", "ka 01 ff", "ka 02 ff", "ka 03 ff"}));
        QTRY_VERIFY_WITH_TIMEOUT(!setsWindowOf(w)->rotation().isBusy(), 10000);
        auto *notices = w.findChild<NoticeArea *>(QStringLiteral("m_notices"));
        QTRY_VERIFY(notices->texts().join(u'\n').contains(QLatin1String("Not taken by Set 3: \"ka 00 01\".")));
    }

    // "Show TV state" with a roster: the roster's sets are asked in rotation instead of the Set ID
    // alone, and a click waits behind one question at most.
    void showTvStateAsksTheRosterInRotation()
    {
        WindowFixture f;
        f.writeIni(iniWith(f.pty, "ShowState=1\r\nSets=1,2\r\n"));
        SimulatedLine line(f.pty);
        line.addSet(1);
        line.addSet(2);
        MainWindow &w = f.create();
        w.show();
        QTRY_VERIFY_WITH_TIMEOUT(line.frames().size() >= 2, 15000);
        int questionsBeforeClick = -1;
        int written = 0;
        connect(&w.link(), &SerialLink::frameWritten, this, [&](quint64, const QByteArray &text) {
            if (text.startsWith("mc") && questionsBeforeClick < 0)
                questionsBeforeClick = written;
            ++written;
        });
        clickVolumeUp(w);
        QTRY_VERIFY_WITH_TIMEOUT(questionsBeforeClick >= 0, 5000);
        QVERIFY(questionsBeforeClick <= 1);
        QTRY_VERIFY_WITH_TIMEOUT(!setsWindowOf(w)->rotation().isBusy(), 15000);
        for (const QByteArray &frame : line.frames())
            QVERIFY2(frame.contains(" 01 ") || frame.contains(" 02 ") || frame == "mc 1 02", frame.constData());
    }

    // The R.C. page's chooser lies where no key is, and drives as the Sets window does.
    void chooserOnTheRemotePage()
    {
        {
            WindowFixture f;
            MainWindow &w = f.create();
            QVERIFY(!w.findChild<QComboBox *>(QStringLiteral("m_setChooser")));
        }
        WindowFixture f;
        f.writeIni(iniWith(f.pty, "Sets=1:Left,10\r\n"));
        MainWindow &w = f.create();
        auto *chooser = w.findChild<QComboBox *>(QStringLiteral("m_setChooser"));
        QVERIFY(chooser);
        const QRect onPicture(
            remotePicture(w)->mapFrom(chooser->parentWidget(), chooser->geometry().topLeft()), chooser->size());
        for (const KeyTable::Key &key : KeyTable::kKeys) {
            const QRect keyRect(QPoint(key.xLow, key.yLow), QPoint(key.xHigh, key.yHigh));
            QVERIFY2(!onPicture.intersects(keyRect), key.id.data());
        }
        QCOMPARE(chooser->count(), 4); // as typed, the two sets, All
        QCOMPARE(chooser->currentText(), QStringLiteral("Left (1)"));
        QCOMPARE(chooser->itemText(3), QStringLiteral("All"));
        emit chooser->activated(2);
        QCOMPARE(setIdEdit(w)->text(), QStringLiteral("0a"));
        QCOMPARE(chooser->currentText(), QStringLiteral("Set 10"));
        QCOMPARE(setsWindowOf(w)->findChild<QComboBox *>(QStringLiteral("m_driveCombo"))->currentText(),
            QStringLiteral("Set 10"));
    }
};

QTEST_MAIN(TestSetsWindow)
#include "tst_setswindow.moc"
