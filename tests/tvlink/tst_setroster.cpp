// The roster of sets on one line: its text form as Tv.ini keeps it, a hand-edited key read entry by
// entry, the IDs as frames carry them, and the key's round trip beside the other settings.
#include "settings/profilefile.h"
#include "settings/settings.h"
#include "tvlink/setroster.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using Entries = QList<SetRoster::Entry>;

// Checks the roster from four sides: parsing and printing its text, turning IDs into the two
// hexadecimal digits of a frame and back, editing it entry by entry, and storing it in a settings
// file. The parse, frame ID and frame text tests run once per row of their _data method, the other
// two once. The storing test goes through real bytes on disk, so path(), contents() and
// writeFile() share one temporary folder, and init() removes the file before each run so that no
// test sees what another left there.
class TestSetRoster : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QString path() const { return m_dir.filePath(QStringLiteral("Tv.ini")); }
    // Reads without text mode, so the \r\n line ends stay visible to the comparisons. A file that
    // cannot be opened gives the same empty array as an empty file.
    QByteArray contents() const
    {
        QFile f(path());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // A failed QVERIFY in here leaves only this helper, and the calling test goes on with its next
    // line. The bytes are on disk once f goes out of scope and closes, before the caller reads
    // them.
    void writeFile(const QByteArray &bytes)
    {
        QFile f(path());
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }

private slots:
    void init() { QFile::remove(path()); }

    // Each row gives the entries kept, in order, and how many were refused. A bad entry costs only
    // itself: "100,2" keeps set 2 and counts one refused. Empty pieces between commas are skipped
    // and not counted.
    void parse_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<Entries>("entries");
        QTest::addColumn<int>("ignored");
        QTest::newRow("empty key") << QString() << Entries {} << 0;
        QTest::newRow("blanks only") << QStringLiteral("  ") << Entries {} << 0;
        QTest::newRow("numbers") << QStringLiteral("1,2,10") << Entries {{1, {}}, {2, {}}, {10, {}}} << 0;
        QTest::newRow("names and blanks") << QStringLiteral(" 1 : Left screen , 2:Right,99")
                                          << Entries {{1, "Left screen"}, {2, "Right"}, {99, {}}} << 0;
        QTest::newRow("empty name is none") << QStringLiteral("3:") << Entries {{3, {}}} << 0;
        QTest::newRow("empty entries pass") << QStringLiteral("1,,2,") << Entries {{1, {}}, {2, {}}} << 0;
        QTest::newRow("order kept") << QStringLiteral("7,3,5") << Entries {{7, {}}, {3, {}}, {5, {}}} << 0;
        // IDs run from 1 to 99 here; 0 is valid in a frame but cannot be listed.
        QTest::newRow("zero is every set, no set") << QStringLiteral("0,1") << Entries {{1, {}}} << 1;
        QTest::newRow("100 out of range") << QStringLiteral("100,2") << Entries {{2, {}}} << 1;
        QTest::newRow("negative") << QStringLiteral("-1,2") << Entries {{2, {}}} << 1;
        QTest::newRow("hexadecimal is no menu number") << QStringLiteral("0a,2") << Entries {{2, {}}} << 1;
        QTest::newRow("sign") << QStringLiteral("+4") << Entries {} << 1;
        QTest::newRow("huge number") << QStringLiteral("99999999999999999999,1") << Entries {{1, {}}} << 1;
        QTest::newRow("duplicate: the first stays")
            << QStringLiteral("2:Left,2:Right,3") << Entries {{2, "Left"}, {3, {}}} << 1;
        QTest::newRow("equals sign in a name") << QStringLiteral("1:a=b,2") << Entries {{2, {}}} << 1;
        QTest::newRow("semicolon in a name") << QStringLiteral("1:a;b,2") << Entries {{2, {}}} << 1;
        QTest::newRow("brackets in a name") << QStringLiteral("1:[RC],2") << Entries {{2, {}}} << 1;
        QTest::newRow("second colon") << QStringLiteral("1:a:b,2") << Entries {{2, {}}} << 1;
        // A bad name drops the whole entry, not just the name, so set 1 is missing from the
        // result.
        QTest::newRow("non-ASCII name") << QStringLiteral("1:Écran,2:Bildschirm") << Entries {{2, "Bildschirm"}} << 1;
        QTest::newRow("control character") << QStringLiteral("1:a\tb") << Entries {} << 1;
        QTest::newRow("name too long") << QStringLiteral("1:") + QString(41, u'x') << Entries {} << 1;
        // The three pieces before the last comma are refused one by one, giving 3, and the plain 1
        // after them still counts.
        QTest::newRow("garbage") << QStringLiteral("\x01\x7f,@@,;;;,1") << Entries {{1, {}}} << 3;
        QTest::newRow("every entry bad") << QStringLiteral("x,y,200") << Entries {} << 3;
    }
    void parse()
    {
        QFETCH(QString, text);
        QFETCH(Entries, entries);
        QFETCH(int, ignored);
        const SetRoster::Parsed parsed = SetRoster::parse(text);
        QCOMPARE(parsed.roster.entries(), entries);
        QCOMPARE(parsed.ignored.size(), ignored);
        // A refused entry comes back as a message that quotes it, and the message has to stay
        // short however long the entry was.
        for (const QString &word : parsed.ignored)
            QVERIFY2(word.startsWith(QLatin1String("Sets: \"")) && word.size() < 160, qPrintable(word));
        // What is kept reads back the same from its own text.
        QCOMPARE(SetRoster::parse(parsed.roster.text()).roster, parsed.roster);
        // The text made from a roster holds nothing that parsing would refuse, so a second pass
        // reports no entries.
        QVERIFY(SetRoster::parse(parsed.roster.text()).ignored.isEmpty());
    }

    // Roster IDs are decimal and frames carry hexadecimal: 10 becomes "0a", and 99 becomes "63"
    // because 6 * 16 + 3 = 99.
    void frameId_data()
    {
        QTest::addColumn<int>("id");
        QTest::addColumn<QString>("frameId");
        QTest::newRow("1") << 1 << QStringLiteral("01");
        QTest::newRow("9") << 9 << QStringLiteral("09");
        QTest::newRow("10 is 0a") << 10 << QStringLiteral("0a");
        QTest::newRow("15") << 15 << QStringLiteral("0f");
        QTest::newRow("16") << 16 << QStringLiteral("10");
        QTest::newRow("99") << 99 << QStringLiteral("63");
        QTest::newRow("every set") << 0 << QStringLiteral("00");
    }
    void frameId()
    {
        QFETCH(int, id);
        QFETCH(QString, frameId);
        QCOMPARE(SetRoster::frameId(id), frameId);
        // The way back must give the same number, also for "00", which has to yield 0 and not the
        // empty result.
        QCOMPARE(SetRoster::idOfFrameText(frameId), id);
    }

    // Text is read as hexadecimal even when it looks decimal, so "10" is 16. "64" is 100 and falls
    // outside the range, and "001" is refused for its length although its value would fit.
    void idOfFrameText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("id"); // -1: none
        QTest::newRow("typed 1") << QStringLiteral("1") << 1;
        QTest::newRow("upper case") << QStringLiteral("0A") << 10;
        QTest::newRow("one digit") << QStringLiteral("a") << 10;
        QTest::newRow("typed 10 is sixteen") << QStringLiteral("10") << 16;
        QTest::newRow("beyond 99") << QStringLiteral("64") << -1;
        QTest::newRow("three digits") << QStringLiteral("001") << -1;
        QTest::newRow("not hexadecimal") << QStringLiteral("zz") << -1;
        QTest::newRow("empty") << QString() << -1;
    }
    void idOfFrameText()
    {
        QFETCH(QString, text);
        QFETCH(int, id);
        QCOMPARE(SetRoster::idOfFrameText(text).value_or(-1), id);
    }

    // The return values run in opposite senses: add() and rename() give something that tests true
    // when they refuse, while remove() gives true when it did remove the set.
    void editing()
    {
        SetRoster roster;
        QVERIFY(!roster.add(2, QStringLiteral(" Left screen ")));
        QVERIFY(!roster.add(10));
        QVERIFY(roster.add(2)); // listed already
        QVERIFY(roster.add(0));
        QVERIFY(roster.add(100));
        QVERIFY(roster.add(3, QStringLiteral("a,b")));
        // The name was trimmed, and the four refused calls left no trace in the roster.
        QCOMPARE(roster.text(), QStringLiteral("2:Left screen,10"));
        QCOMPARE(roster.label(2), QStringLiteral("Left screen (2)"));
        QCOMPARE(roster.label(10), QStringLiteral("Set 10"));
        QCOMPARE(roster.findByName(QStringLiteral("left SCREEN"))->id, 2);
        // Set 10 has no name at this point, so an empty search must not match it.
        QVERIFY(!roster.findByName(QString()));
        QVERIFY(!roster.rename(10, QStringLiteral("Shop window")));
        QVERIFY(roster.rename(10, QStringLiteral("x:y")));
        // Set 11 is not listed, and renaming does not add it.
        QVERIFY(roster.rename(11, QStringLiteral("z")));
        QVERIFY(roster.remove(2));
        QVERIFY(!roster.remove(2));
        QCOMPARE(roster.text(), QStringLiteral("10:Shop window"));
    }

    // The key is written only once there is one; a file's keys keep their bytes, and a key edited
    // by hand into garbage is carried back as it was until the user changes the roster.
    void tvIniRoundTrip()
    {
        ProfileFile file(path());
        QVERIFY(Settings().write(file));
        const QByteArray plain = contents();
        QVERIFY(!plain.contains("Sets"));
        // A missing key reads as no value at all, which is distinct from the present but empty key
        // at the end of this test.
        QVERIFY(!Settings::read(file).sets);

        Settings s = Settings::read(file);
        SetRoster roster;
        roster.add(1, QStringLiteral("Left"));
        roster.add(10);
        s.sets = roster.text();
        QVERIFY(s.write(file));
        // The new key comes after the existing bytes, which must not change.
        QCOMPARE(contents(), plain + "Sets=1:Left,10\r\n");
        QCOMPARE(SetRoster::parse(*Settings::read(file).sets).roster, roster);

        // Of the five entries, the second 2, [x] and the non-ASCII name are refused, which leaves
        // 2 and 3. The keys around Sets check that their order and an unrelated key survive too.
        const QByteArray handEdited("[RC]\r\nEd1=0a\r\nSets=2,2,[x],Caf\xc3\xa9,3:\r\nCB1=/dev/ttyUSB0\r\nOther=1\r\n");
        writeFile(handEdited);
        const Settings read = Settings::read(file);
        QCOMPARE(read.setId, QStringLiteral("0a"));
        QCOMPARE(read.port, QStringLiteral("/dev/ttyUSB0"));
        const SetRoster::Parsed parsed = SetRoster::parse(*read.sets);
        QCOMPARE(parsed.roster.ids(), (QList<int> {2, 3}));
        QCOMPARE(parsed.ignored.size(), 3);
        QVERIFY(read.write(file));
        const QByteArray after = contents();
        // Only the start is compared, because writing may add further keys behind the ones already
        // there.
        QVERIFY(after.startsWith("[RC]\r\nEd1=0a\r\nSets=2,2,[x],Caf\xc3\xa9,3:\r\nCB1=/dev/ttyUSB0\r\nOther=1\r\n"));

        // An empty key stays an empty key: the user emptied the roster.
        writeFile("[RC]\r\nSets=\r\n");
        // A missing key would fail this comparison, since an optional without a value does not
        // equal an empty string.
        QCOMPARE(Settings::read(file).sets, QString());
        QVERIFY(Settings::read(file).write(file));
        QVERIFY(contents().contains("Sets=\r\n"));
    }
};

QTEST_GUILESS_MAIN(TestSetRoster)
#include "tst_setroster.moc"
