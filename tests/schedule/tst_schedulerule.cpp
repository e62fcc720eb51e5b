/*
 * Pins down the rules of the schedule in tables: how a time becomes clock text, which actions are
 * due at a given clock text, and which separator a time format yields. Each _data slot fills the
 * rows, and its partner makes a single call per row and compares the result. The functions under
 * test get all their input as arguments, so no row depends on the real time or on the order of the
 * tests.
 */
#include "schedule/schedulerule.h"
#include "schedule/timeseparator.h"

#include <QTest>

using Action = ScheduleRule::Action;
using Entries = std::array<ScheduleRule::Entry, 3>;

class TestScheduleRule : public QObject
{
    Q_OBJECT

private slots:
    void clockText_data()
    {
        QTest::addColumn<QTime>("time");
        QTest::addColumn<QChar>("separator");
        QTest::addColumn<QString>("expected");
        QTest::newRow("midnight") << QTime(0, 0, 0) << QChar(u':') << "00:00";
        // Seconds are cut off, not rounded: one millisecond before 07:31 still reads 07:30.
        QTest::newRow("morning, seconds ignored") << QTime(7, 30, 59, 999) << QChar(u':') << "07:30";
        QTest::newRow("last minute of the day") << QTime(23, 59, 59) << QChar(u':') << "23:59";
        QTest::newRow("afternoon on the 24-hour clock") << QTime(13, 5) << QChar(u':') << "13:05";
        QTest::newRow("other separator") << QTime(9, 5) << QChar(u'.') << "09.05";
    }
    void clockText()
    {
        QFETCH(QTime, time);
        QFETCH(QChar, separator);
        QFETCH(QString, expected);
        QCOMPARE(ScheduleRule::clockText(time, separator), expected);
    }

    void due_data()
    {
        QTest::addColumn<QString>("clock");
        QTest::addColumn<Entries>("entries");
        QTest::addColumn<QList<Action>>("expected");

        // Only the first entry takes part. The other two are unarmed at 00:00, so in the midnight
        // row they match the clock and must still stay out of the result.
        const auto one = [](bool armed, const QString &time) {
            return Entries{{{armed, time}, {false, "00:00"}, {false, "00:00"}}};
        };
        QTest::newRow("armed on its minute") << "07:30" << one(true, "07:30") << QList{Action::TelevisionOn};
        QTest::newRow("unarmed") << "07:30" << one(false, "07:30") << QList<Action>{};
        QTest::newRow("other minute") << "07:31" << one(true, "07:30") << QList<Action>{};
        QTest::newRow("blank tens of the hour") << "07:30" << one(true, " 7:30") << QList<Action>{};
        // 24:00 is not taken as another way to write midnight.
        QTest::newRow("hour 24") << "00:00" << one(true, "24:00") << QList<Action>{};
        // Nor does a minute of 60 carry over into the next hour.
        QTest::newRow("minute 60") << "13:00" << one(true, "12:60") << QList<Action>{};
        QTest::newRow("99:99") << "23:59" << one(true, "99:99") << QList<Action>{};
        QTest::newRow("incomplete field") << "07:30" << one(true, "07:3 ") << QList<Action>{};
        QTest::newRow("other separator in the field") << "07:30" << one(true, "07.30") << QList<Action>{};
        QTest::newRow("initial time at midnight") << "00:00" << one(true, "00:00") << QList{Action::TelevisionOn};

        // An entry's position decides its action, and the result keeps that order, with the
        // power-off last.
        QTest::newRow("all three at once, in order")
            << "22:15" << Entries{{{true, "22:15"}, {true, "22:15"}, {true, "22:15"}}}
            << QList{Action::TelevisionOn, Action::TelevisionOff, Action::PowerOff};
        QTest::newRow("only the armed ones")
            << "22:15" << Entries{{{false, "22:15"}, {true, "22:15"}, {true, "22:15"}}}
            << QList{Action::TelevisionOff, Action::PowerOff};
        QTest::newRow("only the matching one")
            << "06:00" << Entries{{{true, "06:00"}, {true, "23:00"}, {true, "23:30"}}} << QList{Action::TelevisionOn};
        QTest::newRow("power-off alone")
            << "23:30" << Entries{{{true, "06:00"}, {true, "23:00"}, {true, "23:30"}}} << QList{Action::PowerOff};
    }
    void due()
    {
        QFETCH(QString, clock);
        // The alias is needed: the comma in std::array<ScheduleRule::Entry, 3> would split the
        // macro's arguments.
        QFETCH(Entries, entries);
        QFETCH(QList<Action>, expected);
        QCOMPARE(ScheduleRule::due(clock, entries), expected);
    }

    void separatorFromFormat_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<QChar>("expected");
        QTest::newRow("24-hour colon") << "HH:mm" << QChar(u':');
        QTest::newRow("12-hour with seconds") << "h:mm:ss AP" << QChar(u':');
        QTest::newRow("dot") << "HH.mm" << QChar(u'.');
        // The space after AP is not taken for the separator; what counts is the character behind
        // the hour.
        QTest::newRow("hour after a prefix") << "AP h:mm" << QChar(u':');
        // From here on the format offers no usable separator, be it quoted text, a space or
        // nothing at all, and the colon is the fallback.
        QTest::newRow("quoted separator") << "HH'h'mm" << QChar(u':');
        QTest::newRow("space") << "HH mm" << QChar(u':');
        QTest::newRow("no minutes") << "HH" << QChar(u':');
        QTest::newRow("empty") << "" << QChar(u':');
    }
    void separatorFromFormat()
    {
        QFETCH(QString, format);
        QFETCH(QChar, expected);
        QCOMPARE(TimeSeparator::fromFormat(format), expected);
    }
};

QTEST_GUILESS_MAIN(TestScheduleRule)
#include "tst_schedulerule.moc"
