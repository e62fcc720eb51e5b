// The settings file's read and write rules, on real files in a private folder.
#include "settings/profilefile.h"

#include "testplatform.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

// Puts exact bytes into a real Tv.ini in a temporary folder and checks what ProfileFile reads from
// them, or which bytes a write leaves there. Qt Test runs the private slots in turn and feeds a
// slot the rows of its namesake ending in _data. The helpers write() and read() reach the disk
// through QFile alone, so line ends and odd bytes are compared as stored, past the class under
// test. The tests can share one file name because init() removes the file before each test and
// each row.
class TestProfileFile : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

    // Opened without QIODevice::Text, so CR and LF reach the disk as the test spells them. The
    // file is closed when f goes out of scope, so a ProfileFile made from the returned path finds
    // the complete contents. A second call replaces the first file.
    QString write(const QByteArray &contents)
    {
        const QString path = m_dir.filePath(QStringLiteral("Tv.ini"));
        QFile f(path);
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        f.write(contents);
        return path;
    }

    QByteArray read(const QString &path)
    {
        QFile f(path);
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }

private slots:
    // Runs before each test function and each data row, so a test that starts from no file finds
    // none, whatever ran before it.
    void init() { QFile::remove(m_dir.filePath(QStringLiteral("Tv.ini"))); }

    void readInteger_data()
    {
        QTest::addColumn<QByteArray>("value"); // the text after "P2Color="; null: key absent
        QTest::addColumn<int>("expected");
        // Has to stay equal to the default passed in readInteger(): a row that expects def says
        // that the text was refused and the default came back.
        const int def = 10526933;
        QTest::newRow("decimal") << QByteArray("255") << 255;
        QTest::newRow("dollar hex") << QByteArray("$FF") << 255;
        QTest::newRow("0x hex") << QByteArray("0xFF") << 255;
        QTest::newRow("0X hex") << QByteArray("0XfF") << 255;
        QTest::newRow("x hex") << QByteArray("xff") << 255;
        QTest::newRow("X hex") << QByteArray("X10") << 16;
        // Eight hex digits fill 32 bits, and with every bit set a signed int is -1. The nine
        // digits of the next row end in the same 32 bits, so merely dropping the surplus would
        // give -1 there too; the default shows a refusal.
        QTest::newRow("eight hex digits wrap") << QByteArray("$FFFFFFFF") << -1;
        QTest::newRow("nine hex digits") << QByteArray("$1FFFFFFFF") << def;
        QTest::newRow("leading blanks and sign") << QByteArray("   -1200") << -1200;
        QTest::newRow("plus sign") << QByteArray("+7") << 7;
        QTest::newRow("word") << QByteArray("red") << def;
        QTest::newRow("trailing garbage") << QByteArray("12abc") << def;
        QTest::newRow("empty") << QByteArray("") << def;
        QTest::newRow("sign only") << QByteArray("-") << def;
        QTest::newRow("hex prefix only") << QByteArray("$") << def;
        QTest::newRow("max int") << QByteArray("2147483647") << 2147483647;
        QTest::newRow("min int") << QByteArray("-2147483648") << int(-2147483648LL);
        QTest::newRow("above int range") << QByteArray("2147483648") << def;
        QTest::newRow("far above range") << QByteArray("99999999999999999999999") << def;
        QTest::newRow("missing key") << QByteArray() << def;
    }
    void readInteger()
    {
        QFETCH(QByteArray, value);
        QFETCH(int, expected);
        QByteArray contents = "[RC]\r\nLeft=1\r\n";
        // Null and empty differ: the null row leaves the key out, the empty one writes P2Color=
        // with nothing after it. Left=1 makes sure the section exists in both.
        if (!value.isNull())
            contents += "P2Color=" + value + "\r\n";
        const ProfileFile ini(write(contents));
        QCOMPARE(ini.readInteger(QStringLiteral("RC"), QStringLiteral("P2Color"), 10526933), expected);
    }

    void readBool_data()
    {
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<bool>("def");
        QTest::addColumn<bool>("expected");
        QTest::newRow("1") << QByteArray("1") << false << true;
        QTest::newRow("2") << QByteArray("2") << false << true;
        QTest::newRow("-1") << QByteArray("-1") << false << true;
        QTest::newRow("0 with default true") << QByteArray("0") << true << false;
        // Words are not read as booleans: this row and the next two return the default they were
        // given, whatever the text says.
        QTest::newRow("yes gives default false") << QByteArray("yes") << false << false;
        QTest::newRow("true gives default true") << QByteArray("true") << true << true;
        QTest::newRow("empty gives default") << QByteArray("") << true << true;
    }
    void readBool()
    {
        QFETCH(QByteArray, value);
        QFETCH(bool, def);
        QFETCH(bool, expected);
        const ProfileFile ini(write("[RC]\r\nChB1=" + value + "\r\n"));
        QCOMPARE(ini.readBool(QStringLiteral("RC"), QStringLiteral("ChB1"), def), expected);
    }

    void readString_data()
    {
        QTest::addColumn<QByteArray>("contents");
        QTest::addColumn<QString>("expected");
        QTest::newRow("plain") << QByteArray("[RC]\r\nEd1=5\r\n") << QStringLiteral("5");
        QTest::newRow("empty value is not the default") << QByteArray("[RC]\r\nEd1=\r\n") << QString();
        QTest::newRow("missing key gives default") << QByteArray("[RC]\r\nIP=1.2.3.4\r\n") << QStringLiteral("dflt");
        QTest::newRow("no file section") << QByteArray("Ed1=5\r\n") << QStringLiteral("dflt");
        QTest::newRow("other section only") << QByteArray("[XX]\r\nEd1=5\r\n") << QStringLiteral("dflt");
        QTest::newRow("case of section and key") << QByteArray("[rc]\r\nED1=7\r\n") << QStringLiteral("7");
        QTest::newRow("blanks around name and value") << QByteArray("[ RC ]\r\n  Ed1 =  9  \r\n") << QStringLiteral("9");
        QTest::newRow("LF line ends") << QByteArray("[RC]\nEd1=3\n") << QStringLiteral("3");
        QTest::newRow("first duplicate wins") << QByteArray("[RC]\r\nEd1=1\r\nEd1=2\r\n") << QStringLiteral("1");
        // The search ends with the first [RC]; the second holds Ed1=2, yet the key counts as
        // missing.
        QTest::newRow("first section wins") << QByteArray("[RC]\r\nIP=x\r\n[RC]\r\nEd1=2\r\n") << QStringLiteral("dflt");
        QTest::newRow("quotes are dropped") << QByteArray("[RC]\r\nEd1=\"01\"\r\n") << QStringLiteral("01");
        QTest::newRow("key in later section ignored") << QByteArray("[RC]\r\n[Other]\r\nEd1=4\r\n") << QStringLiteral("dflt");
        // The length is given because a QByteArray made from the bare literal would end at the
        // zero byte in front. Count it again when the text changes: 13 bytes for the garbage line,
        // 6 for [RC], 6 for the odd key and 7 for Ed1 make 32.
        QTest::newRow("binary garbage around") << QByteArray("\x00\xff\xfe garbage\r\n[RC]\r\n\x01\x02=\x03\r\nEd1=8\r\n", 32)
                                              << QStringLiteral("8");
        QTest::newRow("no line end at the end") << QByteArray("[RC]\r\nEd1=6") << QStringLiteral("6");
        QTest::newRow("lone CR line ends") << QByteArray("[RC]\rIP=x\rEd1=4\r") << QStringLiteral("4");
        QTest::newRow("CR, LF and CRLF mixed") << QByteArray("[RC]\rIP=x\nCB1=y\r\nEd1=5") << QStringLiteral("5");
        QTest::newRow("CR ends the section line") << QByteArray("[Other]\rEd1=1\r[RC]\rEd1=2\r") << QStringLiteral("2");
        // The LF ends [RC], the CR ends an empty line, and Ed1=3 still belongs to the section: an
        // empty line does not close it.
        QTest::newRow("LF CR is two line ends") << QByteArray("[RC]\n\rEd1=3\n\r") << QStringLiteral("3");
    }
    void readString()
    {
        QFETCH(QByteArray, contents);
        QFETCH(QString, expected);
        const ProfileFile ini(write(contents));
        QCOMPARE(ini.readString(QStringLiteral("RC"), QStringLiteral("Ed1"), QStringLiteral("dflt")), expected);
    }

    void longTextsAreCut_data()
    {
        QTest::addColumn<int>("length");
        QTest::addColumn<int>("expected");
        QTest::newRow("2047 kept") << 2047 << 2047;
        QTest::newRow("2048 cut") << 2048 << 2047;
        QTest::newRow("one megabyte cut") << (1 << 20) << 2047;
    }
    void longTextsAreCut()
    {
        QFETCH(int, length);
        QFETCH(int, expected);
        // Ed1 follows the long line, so reading it as 2 shows that the part beyond the cut does
        // not disturb the lines after it.
        const ProfileFile ini(write("[RC]\r\nIP=" + QByteArray(length, 'a') + "\r\nEd1=2\r\n"));
        QCOMPARE(ini.readString(QStringLiteral("RC"), QStringLiteral("IP"), {}).size(), expected);
        QCOMPARE(ini.readString(QStringLiteral("RC"), QStringLiteral("Ed1"), {}), QStringLiteral("2"));
    }

    // A cut never splits a character: a value of 1,100 characters outside the basic plane (each a
    // surrogate pair) keeps 1,023 whole ones, not 1,023 and a half.
    void longTextIsCutBeforeASurrogatePair()
    {
        const QString television = QString::fromUcs4(U"\U0001F4FA");
        // The value goes into the file in the local 8-bit encoding, so the test makes sense only
        // where the character survives the way there and back.
        if (QString::fromLocal8Bit(television.toLocal8Bit()) != television)
            QSKIP("this system's 8-bit encoding has no characters outside the basic plane, so no pair can come from a file");
        QString emoji;
        for (int i = 0; i < 1100; ++i)
            emoji += television;
        // 1,100 pairs are 2,200 UTF-16 units. Unit 2,047 is the first half of the 1,024th pair, so
        // the cut moves back by one, to 1,023 pairs or 2,046 units.
        const ProfileFile ini(write("[RC]\r\nIP=" + emoji.toLocal8Bit() + "\r\n"));
        const QString value = ini.readString(QStringLiteral("RC"), QStringLiteral("IP"), {});
        QCOMPARE(value.size(), 2046);
        QVERIFY(!value.back().isHighSurrogate());
        QCOMPARE(value, emoji.left(2046));
        // Ordinary text still keeps its 2047 characters.
        const ProfileFile plain(write("[RC]\r\nIP=x" + emoji.toLocal8Bit() + "\r\n"));
        // The x shifts the pairs by one unit: 1 + 2 * 1,023 = 2,047, so the limit falls between
        // two pairs.
        QCOMPARE(plain.readString(QStringLiteral("RC"), QStringLiteral("IP"), {}).size(), 2047);
    }

    void missingFileGivesDefaultsAndCreatesNothing()
    {
        const QString path = m_dir.filePath(QStringLiteral("Tv.ini"));
        const ProfileFile ini(path);
        QCOMPARE(ini.readInteger(QStringLiteral("RC"), QStringLiteral("Left"), 940), 940);
        QCOMPARE(ini.readString(QStringLiteral("RC"), QStringLiteral("CB1"), QStringLiteral("Com1")), QStringLiteral("Com1"));
        QVERIFY(!QFile::exists(path));
    }

    void writeFromNothing()
    {
        // The first write makes the file and the section, and each later one adds its key at the
        // end, so the expected bytes follow the order of the calls.
        ProfileFile ini(m_dir.filePath(QStringLiteral("Tv.ini")));
        QVERIFY(ini.writeInteger(QStringLiteral("RC"), QStringLiteral("Left"), 940));
        QVERIFY(ini.writeInteger(QStringLiteral("RC"), QStringLiteral("Top"), -50));
        QVERIFY(ini.writeString(QStringLiteral("RC"), QStringLiteral("Ed1"), QString()));
        QVERIFY(ini.writeBool(QStringLiteral("RC"), QStringLiteral("RbCB"), true));
        QCOMPARE(read(ini.path()), QByteArray("[RC]\r\nLeft=940\r\nTop=-50\r\nEd1=\r\nRbCB=1\r\n"));
    }

    void rewriteInPlaceKeepsEverythingElse()
    {
        // Names match in any letter case: [rc] is the section RC, and top and LEFT are rewritten
        // where they stand, in the caller's spelling and without blanks around the equals sign.
        // Left=1 under [Other] must stay. IP is new and goes after the section's last entry, ahead
        // of the empty line before [Tail]. The two bytes of x are not valid UTF-8 and would not
        // survive decoding and encoding the whole file that way.
        const QByteArray before = "; my own notes\n"
                                  "[Other]\n"
                                  "Left=1\n"
                                  "\n"
                                  "[rc]\r\n"
                                  "top = 7\r\n"
                                  "Unknown=keep me\r\n"
                                  "LEFT=3\r\n"
                                  "\r\n"
                                  "[Tail]\r\n"
                                  "x=\xff\xfe\r\n";
        ProfileFile ini(write(before));
        QVERIFY(ini.writeInteger(QStringLiteral("RC"), QStringLiteral("Left"), 940));
        QVERIFY(ini.writeInteger(QStringLiteral("RC"), QStringLiteral("Top"), 50));
        QVERIFY(ini.writeString(QStringLiteral("RC"), QStringLiteral("IP"), QStringLiteral("10.0.0.2")));
        QCOMPARE(read(ini.path()), QByteArray("; my own notes\n"
                                              "[Other]\n"
                                              "Left=1\n"
                                              "\n"
                                              "[rc]\r\n"
                                              "Top=50\r\n"
                                              "Unknown=keep me\r\n"
                                              "Left=940\r\n"
                                              "IP=10.0.0.2\r\n"
                                              "\r\n"
                                              "[Tail]\r\n"
                                              "x=\xff\xfe\r\n"));
    }

    // The file's own line ends stay as they are; only the program's new lines are CR LF.
    void rewriteKeepsLoneCarriageReturns()
    {
        ProfileFile ini(write("[RC]\rEd1=1\rIP=x\r"));
        // Both entries go in with one call: Ed1 keeps the CR of the line it replaces, Left is new
        // and gets CR LF.
        QVERIFY(ini.writeEntries(QStringLiteral("RC"), {{QStringLiteral("Ed1"), QStringLiteral("2")},
                                                        {QStringLiteral("Left"), QStringLiteral("940")}}));
        QCOMPARE(read(ini.path()), QByteArray("[RC]\rEd1=2\rIP=x\rLeft=940\r\n"));
        // This file already ends in a line end, so the CR CR LF in the expected bytes is the old
        // end of A=1 followed by the one empty line before the new section.
        ProfileFile other(write("[Other]\rA=1\r"));
        QVERIFY(other.writeString(QStringLiteral("RC"), QStringLiteral("Ed1"), QStringLiteral("3")));
        QCOMPARE(read(other.path()), QByteArray("[Other]\rA=1\r\r\n[RC]\r\nEd1=3\r\n"));
    }

    // A link is followed as the system's file calls follow it: the file it names is written, and
    // the link stays a link.
    void symbolicLinkIsFollowed_data()
    {
        QTest::addColumn<bool>("targetExists");
        QTest::newRow("to a file") << true;
        QTest::newRow("to a file not there yet") << false;
    }
    void symbolicLinkIsFollowed()
    {
        QFETCH(bool, targetExists);
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("real")));
        const QString target = dir.filePath(QStringLiteral("real/settings.ini"));
        const QString link = dir.filePath(QStringLiteral("Tv.ini"));
        if (targetExists) {
            QFile f(target);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("[RC]\r\nTop=1\r\n");
        }
        QVERIFY(QFile::link(target, link));
        if (!QFileInfo(link).isSymLink())
            QSKIP("this system makes a shell shortcut, not a link that file calls follow");
        ProfileFile ini(link);
        QVERIFY(ini.writeString(QStringLiteral("RC"), QStringLiteral("Ed1"), QStringLiteral("6")));
        // A save that renamed a finished file onto the link's own path would put a plain file in
        // the link's place, and this check would fail.
        QVERIFY(QFileInfo(link).isSymLink());
        QCOMPARE(QFileInfo(link).symLinkTarget(), target);
        QCOMPARE(read(target), targetExists ? QByteArray("[RC]\r\nTop=1\r\nEd1=6\r\n") : QByteArray("[RC]\r\nEd1=6\r\n"));
        QCOMPARE(ini.readString(QStringLiteral("RC"), QStringLiteral("Ed1"), {}), QStringLiteral("6"));
        QCOMPARE(QDir(dir.filePath(QStringLiteral("real"))).entryList(QDir::Files), QStringList{QStringLiteral("settings.ini")});
    }

    void sectionAddedAfterForeignContent()
    {
        ProfileFile ini(write("[Other]\nA=1"));
        QVERIFY(ini.writeBool(QStringLiteral("RC"), QStringLiteral("ChB1"), false));
        // A=1 had no line end: the first CR LF closes that line and the second makes the empty
        // line that parts the sections.
        QCOMPARE(read(ini.path()), QByteArray("[Other]\nA=1\r\n\r\n[RC]\r\nChB1=0\r\n"));
    }

    void valueWithLineBreakStaysOneLine()
    {
        ProfileFile ini(m_dir.filePath(QStringLiteral("Tv.ini")));
        // Each CR and each LF turns into one blank, hence two after the a. Written as they are,
        // they would end the entry early and IP would read back as just a.
        QVERIFY(ini.writeString(QStringLiteral("RC"), QStringLiteral("IP"), QStringLiteral("a\r\n[RC]\nLeft=1")));
        QCOMPARE(ini.readInteger(QStringLiteral("RC"), QStringLiteral("Left"), 940), 940);
        QCOMPARE(ini.readString(QStringLiteral("RC"), QStringLiteral("IP"), {}), QStringLiteral("a  [RC] Left=1"));
    }

    void unwritableFileIsRefusedAndKept()
    {
        const QString path = write("[RC]\r\nLeft=1\r\n");
        // On Unix, renaming another file over this one needs write permission for the folder only,
        // which the test has. The refusal must therefore come from the mode of the file itself.
        QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadUser);
        ProfileFile ini(path);
        if (TestPlatform::writesReadOnlyFiles())
            QSKIP("root may write any file; the read-only folder case is covered by the window tests");
        QVERIFY(!ini.writeInteger(QStringLiteral("RC"), QStringLiteral("Left"), 2));
        QCOMPARE(read(path), QByteArray("[RC]\r\nLeft=1\r\n"));
    }

    void missingFolderIsRefused()
    {
        ProfileFile ini(m_dir.filePath(QStringLiteral("no/such/folder/Tv.ini")));
        QVERIFY(!ini.writeInteger(QStringLiteral("RC"), QStringLiteral("Left"), 2));
    }
};

// Runs the tests with a QCoreApplication, so no display is needed. The include below brings in
// what moc generates for a Q_OBJECT class declared in a .cpp file.
QTEST_GUILESS_MAIN(TestProfileFile)
#include "tst_profilefile.moc"
