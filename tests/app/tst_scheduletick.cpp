// The schedule's tick in a real window: frames on a pseudo-terminal, a fake power-off and a clock
// that the test sets, so any time of day is reached without waiting.
#include "support/tlgfixture.h"

#include "app/maskedit.h"
#include "app/rbcheckbox.h"

#include <QLineEdit>
#include <QTest>
#include <QTimer>

namespace {

struct Entry
{
    RbCheckBox *box;
    MaskEdit *field;
};

Entry entry(TLG &w, int index)
{
    switch (index) {
    case 0:
        return {w.RbCheckBox2, w.MaskEdit1};
    case 1:
        return {w.RbCheckBox3, w.MaskEdit2};
    default:
        return {w.RbCheckBox4, w.MaskEdit3};
    }
}

void arm(TLG &w, int index, const QString &time)
{
    entry(w, index).field->setMaskedText(time);
    entry(w, index).box->setChecked(true);
}

void tick(TLG &w)
{
    w.Timer2Timer(w.Timer2);
}

QDateTime at(int h, int m, int s)
{
    return QDateTime(QDate(2026, 3, 14), QTime(h, m, s));
}

} // namespace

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

        QTest::newRow("on, first second of its minute") << 0 << true << "07:30" << at(7, 30, 0) << QByteArray("ka 1 01\r") << false;
        QTest::newRow("on, last second of its minute") << 0 << true << "07:30" << at(7, 30, 59) << QByteArray("ka 1 01\r") << false;
        QTest::newRow("off") << 1 << true << "07:30" << at(7, 30, 20) << QByteArray("ka 1 00\r") << false;
        QTest::newRow("power-off") << 2 << true << "07:30" << at(7, 30, 20) << QByteArray() << true;
        QTest::newRow("not armed") << 0 << false << "07:30" << at(7, 30, 0) << QByteArray() << false;
        QTest::newRow("a minute early") << 0 << true << "07:30" << at(7, 29, 59) << QByteArray() << false;
        QTest::newRow("no catch-up a minute late") << 0 << true << "07:30" << at(7, 31, 0) << QByteArray() << false;
        QTest::newRow("tens of the hour left blank") << 0 << true << " 7:30" << at(7, 30, 0) << QByteArray() << false;
        QTest::newRow("hour 24") << 1 << true << "24:00" << at(0, 0, 0) << QByteArray() << false;
        QTest::newRow("minute 60") << 1 << true << "12:60" << at(13, 0, 0) << QByteArray() << false;
        QTest::newRow("99:99") << 2 << true << "99:99" << at(23, 59, 30) << QByteArray() << false;
        QTest::newRow("incomplete field") << 0 << true << "07:3" << at(7, 30, 0) << QByteArray() << false;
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

        TLGFixture f;
        TLG &w = f.create();
        const Entry e = entry(w, index);
        if (!time.isNull())
            e.field->setMaskedText(time);
        e.box->setChecked(armed);
        f.clock = clock;

        tick(w);

        QCOMPARE(f.serialBytes(), frames);
        QCOMPARE(f.power.calls, poweredOff ? QList<quint32>{12} : QList<quint32>{});
        const bool fired = !frames.isEmpty() || poweredOff;
        QCOMPARE(e.box->isChecked(), armed && !fired);
        QVERIFY(f.errors.isEmpty());
    }

    // Two ticks fall into every minute; only the first one acts.
    void secondTickOfTheMinuteSendsNothing()
    {
        TLGFixture f;
        TLG &w = f.create();
        arm(w, 0, "07:30");
        f.clock = at(7, 30, 5);
        tick(w);
        QCOMPARE(f.serialBytes(), QByteArray("ka 1 01\r"));
        QVERIFY(!w.RbCheckBox2->isChecked());
        f.clock = at(7, 30, 35);
        tick(w);
        QCOMPARE(f.serialBytes(), QByteArray());
    }

    void tickedAgainInItsMinuteFiresAgain()
    {
        TLGFixture f;
        TLG &w = f.create();
        arm(w, 1, "21:00");
        f.clock = at(21, 0, 1);
        tick(w);
        QCOMPARE(f.serialBytes(), QByteArray("ka 1 00\r"));
        w.RbCheckBox3->setChecked(true);
        f.clock = at(21, 0, 31);
        tick(w);
        QCOMPARE(f.serialBytes(), QByteArray("ka 1 00\r"));
        QVERIFY(!w.RbCheckBox3->isChecked());
        // Ticked again too late: it waits for the next day.
        w.RbCheckBox3->setChecked(true);
        f.clock = at(21, 1, 1);
        tick(w);
        QCOMPARE(f.serialBytes(), QByteArray());
        QVERIFY(w.RbCheckBox3->isChecked());
        f.clock = at(21, 0, 1).addDays(1);
        tick(w);
        QCOMPARE(f.serialBytes(), QByteArray("ka 1 00\r"));
    }

    void setIdIsReadAtTheTick()
    {
        TLGFixture f;
        TLG &w = f.create();
        arm(w, 0, "06:45");
        w.Edit1->setText("12");
        f.clock = at(6, 45, 0);
        tick(w);
        QCOMPARE(f.serialBytes(), QByteArray("ka 12 01\r"));
    }

    // The television must have received both frames when the power-off is requested.
    void allThreeAtOnceInOrder()
    {
        TLGFixture f;
        TLG &w = f.create();
        for (int i = 0; i < 3; ++i)
            arm(w, i, "23:15");
        QByteArray onLineAtPowerOff;
        f.power.onCall = [&](quint32) { onLineAtPowerOff = f.serialBytes(); };
        f.clock = at(23, 15, 0);
        tick(w);
        QCOMPARE(f.power.calls, QList<quint32>{12});
        QCOMPARE(onLineAtPowerOff, QByteArray("ka 1 01\rka 1 00\r"));
        QCOMPARE(f.serialBytes(), QByteArray());
        QVERIFY(!w.RbCheckBox2->isChecked());
        QVERIFY(!w.RbCheckBox3->isChecked());
        QVERIFY(!w.RbCheckBox4->isChecked());
    }

    // A tick that runs in the message pump of a frame being written only queues its frames; the
    // power-off still waits until they, and the frame before them, are on the line.
    void tickInsideAnotherFramesPump()
    {
        TLGFixture f;
        TLG &w = f.create();
        for (int i = 0; i < 3; ++i)
            arm(w, i, "23:15");
        f.clock = at(23, 15, 0);
        QByteArray onLineAtPowerOff;
        f.power.onCall = [&](quint32) { onLineAtPowerOff = f.serialBytes(); };
        bool tickedInPump = false;
        QTimer::singleShot(0, &w, [&] {
            tickedInPump = w.link().isBusy();
            tick(w);
        });
        w.SendCommand(QStringLiteral("mc 1 02"));
        QVERIFY(tickedInPump);
        QCOMPARE(f.power.calls, QList<quint32>{12});
        QCOMPARE(onLineAtPowerOff, QByteArray("mc 1 02\rka 1 01\rka 1 00\r"));
        QVERIFY(!w.RbCheckBox4->isChecked());
    }

    // A refused power-off passes unnoticed; the entry is unticked all the same.
    void failedPowerOffIsSilent()
    {
        TLGFixture f;
        f.power.result = false;
        TLG &w = f.create();
        arm(w, 2, "01:00");
        f.clock = at(1, 0, 0);
        tick(w);
        QCOMPARE(f.power.calls, QList<quint32>{12});
        QVERIFY(!w.RbCheckBox4->isChecked());
        QVERIFY(f.errors.isEmpty());
        QVERIFY(w.isEnabled());
    }

    // Nothing of the schedule is saved: the next start has every entry unarmed at 00:00.
    void restartResetsEverything()
    {
        QByteArray ini;
        {
            TLGFixture f;
            TLG &w = f.create();
            for (int i = 0; i < 3; ++i)
                arm(w, i, QStringLiteral("1%1:4%1").arg(i));
            QVERIFY(w.close());
            ini = f.iniContents();
            QVERIFY(!ini.isEmpty());
        }
        TLGFixture f(ini);
        TLG &w = f.create();
        for (int i = 0; i < 3; ++i) {
            QVERIFY(!entry(w, i).box->isChecked());
            // Whatever the machine's time separator: the fields and the clock text share it.
            QCOMPARE(entry(w, i).field->maskedText(), QStringLiteral("00") + entry(w, i).field->separator() + QStringLiteral("00"));
        }
        QVERIFY(w.Timer2->isActive());
        QCOMPARE(w.Timer2->interval(), 30000);
    }
};

QTEST_MAIN(TestScheduleTick)
#include "tst_scheduletick.moc"
