// The schedule's tick in a real window: frames on a pseudo-terminal, a fake power-off and a clock
// that the test sets, so any time of day is reached without waiting.
#include "windowfixture.h"

#include "widgets/timeedit.h"
#include "widgets/gradientcheckbox.h"

#include <QLineEdit>
#include <QTest>
#include <QTimer>

namespace {

// Pairs the check box that arms a schedule entry with the field that holds its time. Both pointers
// are borrowed from the window, so an Entry must not outlive the fixture that made it.
struct Entry
{
    GradientCheckBox *box;
    TimeEdit *field;
};

// Index 0 is the television's switch-on, 1 its switch-off, and any other number falls to the PC's
// power-off. The tests pass 2 for that one; a mistyped index would not be caught here.
Entry entry(MainWindow &w, int index)
{
    switch (index) {
    case 0:
        return {onTvCheck(w), onTvTime(w)};
    case 1:
        return {offTvCheck(w), offTvTime(w)};
    default:
        return {offPcCheck(w), offPcTime(w)};
    }
}

// The time goes in before the box is checked, so the entry is not armed with the field's old time.
void arm(MainWindow &w, int index, const QString &time)
{
    entry(w, index).field->setMaskedText(time);
    entry(w, index).box->setChecked(true);
}

// Calls the slot directly instead of waiting for the 30-second timer. The entry is judged against
// the fixture's clock, so set f.clock first.
void tick(MainWindow &w)
{
    timerPanel(w)->onScheduleTick();
}

// The date is fixed, so a test that needs the next day adds to it with addDays().
QDateTime at(int h, int m, int s)
{
    return QDateTime(QDate(2026, 3, 14), QTime(h, m, s));
}

} // namespace

// Each test builds its own window, arms entries, sets the clock, ticks, then looks at the line,
// the fake power-off and the boxes. serialBytes() hands over what arrived since its last call, so
// a second read shows just the newer frames.
class TestScheduleTick : public QObject
{
    Q_OBJECT

private slots:
    void oneTick_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<bool>("armed");
        QTest::addColumn<QString>("time");
        QTest::addColumn<QDateTime>("clock");
        QTest::addColumn<QByteArray>("frames");
        QTest::addColumn<bool>("poweredOff");

        // This row and the next pin both ends of the matching minute: 07:30:00 and 07:30:59 fire,
        // while 07:29:59 and 07:31:00 further down do not.
        QTest::newRow("on, first second of its minute") << 0 << true << "07:30" << at(7, 30, 0) << QByteArray("ka 1 01\r") << false;
        QTest::newRow("on, last second of its minute") << 0 << true << "07:30" << at(7, 30, 59) << QByteArray("ka 1 01\r") << false;
        QTest::newRow("off") << 1 << true << "07:30" << at(7, 30, 20) << QByteArray("ka 1 00\r") << false;
        QTest::newRow("power-off") << 2 << true << "07:30" << at(7, 30, 20) << QByteArray() << true;
        QTest::newRow("not armed") << 0 << false << "07:30" << at(7, 30, 0) << QByteArray() << false;
        QTest::newRow("a minute early") << 0 << true << "07:30" << at(7, 29, 59) << QByteArray() << false;
        QTest::newRow("no catch-up a minute late") << 0 << true << "07:30" << at(7, 31, 0) << QByteArray() << false;
        QTest::newRow("tens of the hour left blank") << 0 << true << " 7:30" << at(7, 30, 0) << QByteArray() << false;
        // Out-of-range times are not carried over: 24:00 does not fire at 00:00, nor 12:60 at
        // 13:00.
        QTest::newRow("hour 24") << 1 << true << "24:00" << at(0, 0, 0) << QByteArray() << false;
        QTest::newRow("minute 60") << 1 << true << "12:60" << at(13, 0, 0) << QByteArray() << false;
        QTest::newRow("99:99") << 2 << true << "99:99" << at(23, 59, 30) << QByteArray() << false;
        QTest::newRow("incomplete field") << 0 << true << "07:3" << at(7, 30, 0) << QByteArray() << false;
        // The null string tells oneTick() to leave the field alone, so its initial 00:00 is what
        // matches at 00:00:10.
        QTest::newRow("initial time at midnight") << 0 << true << QString() << at(0, 0, 10) << QByteArray("ka 1 01\r") << false;
    }
    void oneTick()
    {
        QFETCH(int, index);
        QFETCH(bool, armed);
        QFETCH(QString, time);
        QFETCH(QDateTime, clock);
        QFETCH(QByteArray, frames);
        QFETCH(bool, poweredOff);

        WindowFixture f;
        MainWindow &w = f.create();
        const Entry e = entry(w, index);
        // Tests for null, not empty: an empty but non-null string would still be written to the
        // field.
        if (!time.isNull())
            e.field->setMaskedText(time);
        e.box->setChecked(armed);
        f.clock = clock;

        tick(w);

        QCOMPARE(f.serialBytes(), frames);
        // Comparing the whole list checks the number of calls as well as the argument.
        QCOMPARE(f.power.calls, poweredOff ? QList<quint32>{12} : QList<quint32>{});
        // Worked out from the expected columns, not from what happened, so a box that is unticked
        // without a frame or power-off fails the next check. An armed 24:00, for one, must stay
        // ticked.
        const bool fired = !frames.isEmpty() || poweredOff;
        QCOMPARE(e.box->isChecked(), armed && !fired);
        QVERIFY(f.errors.isEmpty());
    }

    // Two ticks fall into every minute; only the first one acts.
    void secondTickOfTheMinuteSendsNothing()
    {
        WindowFixture f;
        MainWindow &w = f.create();
        arm(w, 0, "07:30");
        f.clock = at(7, 30, 5);
        tick(w);
        QCOMPARE(f.serialBytes(), QByteArray("ka 1 01\r"));
        QVERIFY(!onTvCheck(w)->isChecked());
        // Thirty seconds on and still 07:30: the time matches again, so the cleared box is what
        // keeps the line quiet.
        f.clock = at(7, 30, 35);
        tick(w);
        QCOMPARE(f.serialBytes(), QByteArray());
    }

    // The schedule does not remember having fired in this minute; checking the box again is enough
    // to send the frame once more.
    void tickedAgainInItsMinuteFiresAgain()
    {
        WindowFixture f;
        MainWindow &w = f.create();
        arm(w, 1, "21:00");
        f.clock = at(21, 0, 1);
        tick(w);
        QCOMPARE(f.serialBytes(), QByteArray("ka 1 00\r"));
        offTvCheck(w)->setChecked(true);
        f.clock = at(21, 0, 31);
        tick(w);
        QCOMPARE(f.serialBytes(), QByteArray("ka 1 00\r"));
        QVERIFY(!offTvCheck(w)->isChecked());
        // Ticked again too late: it waits for the next day.
        offTvCheck(w)->setChecked(true);
        f.clock = at(21, 1, 1);
        tick(w);
        QCOMPARE(f.serialBytes(), QByteArray());
        QVERIFY(offTvCheck(w)->isChecked());
        f.clock = at(21, 0, 1).addDays(1);
        tick(w);
        QCOMPARE(f.serialBytes(), QByteArray("ka 1 00\r"));
    }

    void setIdIsReadAtTheTick()
    {
        WindowFixture f;
        MainWindow &w = f.create();
        arm(w, 0, "06:45");
        // Changed after arming, so the frame shows which ID was used: 12 from the field now, not
        // the 1 it held when the entry was armed.
        setIdEdit(w)->setText("12");
        f.clock = at(6, 45, 0);
        tick(w);
        QCOMPARE(f.serialBytes(), QByteArray("ka 12 01\r"));
    }

    // The television must have received both frames when the power-off is requested.
    void allThreeAtOnceInOrder()
    {
        WindowFixture f;
        MainWindow &w = f.create();
        for (int i = 0; i < 3; ++i)
            arm(w, i, "23:15");
        QByteArray onLineAtPowerOff;
        // Reads the line at the moment of the request. That read takes the bytes, so the later
        // empty read proves that no frame followed the power-off.
        f.power.onCall = [&](quint32) { onLineAtPowerOff = f.serialBytes(); };
        f.clock = at(23, 15, 0);
        tick(w);
        QTRY_COMPARE(f.power.calls, QList<quint32>{12});
        QCOMPARE(onLineAtPowerOff, QByteArray("ka 1 01\rka 1 00\r"));
        QCOMPARE(f.serialBytes(), QByteArray());
        QVERIFY(!onTvCheck(w)->isChecked());
        QVERIFY(!offTvCheck(w)->isChecked());
        QVERIFY(!offPcCheck(w)->isChecked());
    }

    // Frames asked for before the tick go first; the power-off waits for the tick's own frames.
    void powerOffFollowsTheTelevisionFrames()
    {
        WindowFixture f;
        MainWindow &w = f.create();
        for (int i = 0; i < 3; ++i)
            arm(w, i, "23:15");
        f.clock = at(23, 15, 0);
        QByteArray onLineAtPowerOff;
        f.power.onCall = [&](quint32) { onLineAtPowerOff = f.serialBytes(); };
        // Queued straight on the link, ahead of the frames that the tick adds.
        w.link().send(QStringLiteral("mc 1 02"));
        tick(w);
        QVERIFY(f.power.calls.isEmpty()); // not before the frames are out
        // The box is cleared in the tick itself, while the power-off is still waiting.
        QVERIFY(!offPcCheck(w)->isChecked());
        QTRY_COMPARE(f.power.calls, QList<quint32>{12});
        QCOMPARE(onLineAtPowerOff, QByteArray("mc 1 02\rka 1 01\rka 1 00\r"));
    }

    // A line that takes nothing delays the power-off by the frames' time-outs, never for good.
    void powerOffOnAStalledLine()
    {
        WindowFixture f;
        MainWindow &w = f.create();
        arm(w, 1, "23:15");
        arm(w, 2, "23:15");
        f.pty.stallLine();
        f.clock = at(23, 15, 0);
        tick(w);
        QVERIFY(f.power.calls.isEmpty());
        QTRY_COMPARE_WITH_TIMEOUT(f.power.calls, QList<quint32>{12}, 5000);
    }

    // A refused power-off passes unnoticed; the entry is unticked all the same.
    void failedPowerOffIsSilent()
    {
        WindowFixture f;
        f.power.result = false;
        MainWindow &w = f.create();
        arm(w, 2, "01:00");
        f.clock = at(1, 0, 0);
        tick(w);
        // With no television frame to wait for, the request is made within the tick, so a plain
        // compare will do. One call in the list also means no retry.
        QCOMPARE(f.power.calls, QList<quint32>{12});
        QVERIFY(!offPcCheck(w)->isChecked());
        QVERIFY(f.errors.isEmpty());
        QVERIFY(w.isEnabled());
    }

    // Nothing of the schedule is saved: the next start has every entry unarmed at 00:00.
    void restartResetsEverything()
    {
        // Carries the saved settings from the first window to the second; the inner scope destroys
        // the first fixture before the next is built.
        QByteArray ini;
        {
            WindowFixture f;
            MainWindow &w = f.create();
            // Both places take the index, giving 10:40, 11:41 and 12:42, none of which could pass
            // for the 00:00 expected after the restart.
            for (int i = 0; i < 3; ++i)
                arm(w, i, QStringLiteral("1%1:4%1").arg(i));
            QVERIFY(f.closeWindow());
            ini = f.iniContents();
            QVERIFY(!ini.isEmpty());
        }
        WindowFixture f(ini);
        MainWindow &w = f.create();
        for (int i = 0; i < 3; ++i) {
            QVERIFY(!entry(w, i).box->isChecked());
            // Whatever the machine's time separator: the fields and the clock text share it.
            QCOMPARE(entry(w, i).field->maskedText(), QStringLiteral("00") + entry(w, i).field->separator() + QStringLiteral("00"));
        }
        QVERIFY(scheduleTimer(w)->isActive());
        // In milliseconds: a tick each 30 seconds lands in every minute, which matters because a
        // missed minute is not caught up.
        QCOMPARE(scheduleTimer(w)->interval(), 30000);
    }
};

QTEST_MAIN(TestScheduleTick)
#include "tst_scheduletick.moc"
