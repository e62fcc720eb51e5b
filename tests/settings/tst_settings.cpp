// The ten settings as a whole, and the stored form of a colour.
#include "settings/colorvalue.h"
#include "settings/filereplace.h"
#include "settings/profilefile.h"
#include "settings/settings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

// Checks how a stored colour number maps to RGB and back, then how Settings reads and writes a
// real Tv.ini, with single ProfileFile writes as the measure for the bytes of a whole save. Two
// tests run the program named by LG_SETTINGS_SAVER as a process of its own and kill it, to see
// what an interrupted save leaves on the disk. Those two use a folder of their own; the others
// share the path in m_dir, which init() clears before each test and row.
class TestSettings : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QString path() const { return m_dir.filePath(QStringLiteral("Tv.ini")); }
    // Without an argument it reads the shared Tv.ini. A file that cannot be opened gives the same
    // empty result as an empty file.
    QByteArray contents(const QString &at = {}) const
    {
        QFile f(at.isEmpty() ? path() : at);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

private slots:
    void init() { QFile::remove(path()); }

    void colorValueToRgb_data()
    {
        QTest::addColumn<qint32>("value");
        QTest::addColumn<quint32>("rgb");
        // The stored number has red in its lowest byte and blue in its third, the reverse of RGB,
        // so a conversion swaps those two and leaves green in the middle.
        QTest::newRow("red in the lowest byte") << qint32(0x0000FF) << 0xFF0000u;
        QTest::newRow("blue in the third byte") << qint32(0xFF0000) << 0x0000FFu;
        // 9478357 is 0x90A0D5; with its outer bytes swapped it reads D5A090. In the same way
        // 13500416 below is 0xCE0000 and gives 0000CE.
        QTest::newRow("network default #D5A090") << qint32(9478357) << 0xD5A090u;
        QTest::newRow("setup default #D5A0A0") << qint32(10526933) << 0xD5A0A0u;
        QTest::newRow("panel font #0000CE") << qint32(13500416) << 0x0000CEu;
        QTest::newRow("top byte set is ignored") << qint32(0x7F0000FF) << 0xFF0000u;
        QTest::newRow("negative uses its low bytes") << qint32(0xFF00CE00) << 0x00CE00u;
        QTest::newRow("minus one is white") << qint32(-1) << 0xFFFFFFu;
    }
    void colorValueToRgb()
    {
        QFETCH(qint32, value);
        QFETCH(quint32, rgb);
        QCOMPARE(ColorValue::toRgb(value), rgb);
    }

    void colorValueRoundTrip_data()
    {
        QTest::addColumn<qint32>("value");
        QTest::newRow("black") << qint32(0);
        QTest::newRow("white") << qint32(0xFFFFFF);
        QTest::newRow("mixed bytes") << qint32(0x123456);
        QTest::newRow("top byte set") << qint32(0x01ABCDEF);
        QTest::newRow("negative") << qint32(-2);
    }
    void colorValueRoundTrip()
    {
        QFETCH(qint32, value);
        // An alpha channel, as QColor::rgb() gives one, is no part of the stored value.
        const qint32 stored = ColorValue::fromRgb(0xFF000000u | ColorValue::toRgb(value));
        // Only the low three bytes survive the round trip: 0x01ABCDEF comes back as 0xABCDEF, and
        // -2, which is 0xFFFFFFFE, as 0xFFFFFE.
        QCOMPARE(stored, qint32(quint32(value) & 0xFFFFFF));
        QVERIFY(stored >= 0); // what is written back never carries a top byte
    }

    void defaultsFromNoFile()
    {
        ProfileFile file(path());
        const Settings s = Settings::read(file);
        // Where d is the measure, a changed default goes unnoticed as long as reading returns it
        // too. The defaults spelled out here, such as 940 and 50, have to be changed along with
        // the class.
        const Settings d;
        QCOMPARE(s.left, 940);
        QCOMPARE(s.top, 50);
        QCOMPARE(s.setId, d.setId);
        QCOMPARE(s.port, QStringLiteral("Com1"));
        QCOMPARE(s.networkColor, d.networkColor);
        QCOMPARE(s.serverAddress, QStringLiteral("127.0.0.1"));
        QVERIFY(!QFile::exists(path())); // reading creates nothing
    }

    // One rewrite gives the bytes that ten writes in the file's key order give.
    void writeEqualsOneKeyAfterTheOther_data()
    {
        QTest::addColumn<QByteArray>("before");
        QTest::newRow("no file") << QByteArray();
        // Left=1 belongs to another section and must not be taken for the setting; TOP is replaced
        // where it stands, and the unknown key extra is kept.
        QTest::newRow("foreign sections and comments")
            << QByteArray("; mine\r\n[Other]\r\nLeft=1\r\n\r\n[rc]\r\nextra=x\r\nTOP=7\r\n");
        QTest::newRow("LF file without a last line end") << QByteArray("[RC]\nIP=h\nEd1=3");
        QTest::newRow("section missing") << QByteArray("[Other]\r\nA=1");
    }
    void writeEqualsOneKeyAfterTheOther()
    {
        QFETCH(QByteArray, before);
        Settings s;
        s.left = -1200;
        s.top = 30000;
        s.setId = QString();
        s.port = QStringLiteral("/dev/ttyUSB0");
        s.network = true;
        s.networkColor = 0x030201;
        s.serverAddress = QStringLiteral("tv-pc.local");
        s.stayOnTop = true;

        const QString oneByOne = m_dir.filePath(QStringLiteral("ten.ini"));
        for (const QString &p : {path(), oneByOne}) {
            QFile f(p);
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(before);
        }
        ProfileFile ten(oneByOne);
        const QString rc = Settings::kSection;
        // The order of these ten calls matters. A key the file lacks is added at the end of the
        // section, so two calls swapped would give other bytes than Settings::write() wherever
        // both keys are missing.
        QVERIFY(ten.writeInteger(rc, QStringLiteral("Left"), s.left));
        QVERIFY(ten.writeInteger(rc, QStringLiteral("Top"), s.top));
        QVERIFY(ten.writeString(rc, QStringLiteral("Ed1"), s.setId));
        QVERIFY(ten.writeString(rc, QStringLiteral("CB1"), s.port));
        QVERIFY(ten.writeBool(rc, QStringLiteral("RbCB"), s.network));
        // The colour keys do not follow the field names: P1Color is networkColor, P2Color
        // setupColor and P4Color timerColor.
        QVERIFY(ten.writeInteger(rc, QStringLiteral("P1Color"), s.networkColor));
        QVERIFY(ten.writeInteger(rc, QStringLiteral("P2Color"), s.setupColor));
        QVERIFY(ten.writeInteger(rc, QStringLiteral("P4Color"), s.timerColor));
        QVERIFY(ten.writeString(rc, QStringLiteral("IP"), s.serverAddress));
        QVERIFY(ten.writeBool(rc, QStringLiteral("ChB1"), s.stayOnTop));

        ProfileFile file(path());
        QVERIFY(s.write(file));
        QFile expected(oneByOne);
        QVERIFY(expected.open(QIODevice::ReadOnly));
        QCOMPARE(contents(), expected.readAll());

        const Settings back = Settings::read(file);
        QCOMPARE(back.left, s.left);
        QCOMPARE(back.top, s.top);
        QCOMPARE(back.setId, s.setId);
        QCOMPARE(back.port, s.port);
        QCOMPARE(back.network, s.network);
        QCOMPARE(back.networkColor, s.networkColor);
        QCOMPARE(back.serverAddress, s.serverAddress);
        QCOMPARE(back.stayOnTop, s.stayOnTop);
    }

    // Killed at any moment of its saves, a program leaves either the one set of settings or the
    // other, all ten keys of it, and at most one temporary file beside it.
    void killDuringSavesLeavesOneWholeSet()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("Tv.ini"));
        const Settings a;
        // The fixed seed repeats the same delays, 1 to 29 ms since the upper bound is excluded,
        // though where in a save the kill lands still depends on the system.
        QRandomGenerator random(20261216);
        for (int run = 0; run < 30; ++run) {
            QProcess saver;
            saver.start(QStringLiteral(LG_SETTINGS_SAVER), {path});
            // The saver prints its line after its first complete save, so from here on the file
            // must exist and hold a whole set.
            QVERIFY(saver.waitForReadyRead(10000));
            QTest::qSleep(int(random.bounded(1, 30)));
            // kill() gives the process no chance to finish or tidy up, as a polite request to end
            // would.
            saver.kill();
            QVERIFY(saver.waitForFinished(10000));

            ProfileFile file(path);
            const Settings s = Settings::read(file);
            const bool isA = s.left == a.left && s.top == a.top && s.setId == a.setId && s.port == a.port
                             && s.network == a.network && s.networkColor == a.networkColor
                             && s.setupColor == a.setupColor && s.timerColor == a.timerColor
                             && s.serverAddress == a.serverAddress && s.stayOnTop == a.stayOnTop;
            // These values repeat set b of settingssaver.cpp, so a change there has to be made
            // here too.
            const bool isB = s.left == -1200 && s.top == 30000 && s.setId == QStringLiteral("27")
                             && s.port == QStringLiteral("/dev/serial/by-id/usb-some-adapter-port0") && s.network
                             && s.networkColor == 0x123456 && s.setupColor == 0x654321 && s.timerColor == 0
                             && s.serverAddress == QStringLiteral("tv-room.example") && s.stayOnTop;
            QVERIFY2(isA || isB, contents(path).constData());
            const QStringList files = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden);
            // The folder is kept over all 30 runs. Tv.ini and one leftover make two files;
            // leftovers that later saves did not clear away would add up and break the limit.
            QVERIFY2(files.size() <= 2, qPrintable(files.join(u' ')));
        }
    }

    // A save leaves nothing beside the file. A leftover of a process that is gone is no obstacle and
    // goes with the next save; one of a process that still runs (saving right now) is left alone.
    void temporaryFilesOfOtherProcesses()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("Tv.ini"));
        // A process that has ended, and one that runs until it is killed.
        QProcess ended;
        // Without a path the saver returns at once, which yields the ID of a process that is gone.
        ended.start(QStringLiteral(LG_SETTINGS_SAVER), {});
        QVERIFY(ended.waitForStarted());
        // Taken before the wait, because QProcess reports 0 once the process has finished.
        const qint64 gone = ended.processId();
        QVERIFY(ended.waitForFinished());
        QProcess running;
        running.start(QStringLiteral(LG_SETTINGS_SAVER), {dir.filePath(QStringLiteral("other.ini"))});
        QVERIFY(running.waitForReadyRead(10000));
        const QString leftover = FileReplace::temporaryPathFor(file, gone);
        const QString underWay = FileReplace::temporaryPathFor(file, running.processId());
        for (const QString &path : {leftover, underWay}) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            // Left=1 appears in neither expected result, so it would show if a save picked up what
            // is in such a file.
            f.write("[RC]\r\nLeft=1"); // half a file
        }

        ProfileFile ini(file);
        QVERIFY(ini.writeString(Settings::kSection, QStringLiteral("Ed1"), QStringLiteral("4")));
        QCOMPARE(contents(file), QByteArray("[RC]\r\nEd1=4\r\n"));
        QVERIFY(!QFile::exists(leftover));
        QVERIFY(QFile::exists(underWay));

        // With its process gone, the second file has become a leftover too, and the next save has
        // to remove it.
        running.kill();
        QVERIFY(running.waitForFinished());
        QVERIFY(ini.writeString(Settings::kSection, QStringLiteral("Ed1"), QStringLiteral("5")));
        QCOMPARE(QDir(dir.path()).entryList({QStringLiteral("Tv.ini*")}, QDir::Files | QDir::Hidden),
                 QStringList{QStringLiteral("Tv.ini")});
    }

    // The relay's two keys are the user's: read as written, never added to a file, and kept by a
    // save as they are.
    void relayKeysAreReadAndNeverWritten()
    {
        ProfileFile file(path());
        QVERIFY(Settings().write(file));
        QVERIFY(!contents().contains("Relay"));
        QCOMPARE(Settings::read(file).relayAllow, QString());
        QCOMPARE(Settings::read(file).relayBind, QString());

        const QByteArray keys("RelayAllow=192.168.1.0/24, fd00::/8, bogus\r\nRelayBind=192.168.1.5\r\n");
        {
            // The appended lines fall into [RC], the section just written. The inner block closes
            // the file, so the lines are on the disk before they are read.
            QFile f(path());
            QVERIFY(f.open(QIODevice::Append));
            f.write(keys);
        }
        const Settings s = Settings::read(file);
        QCOMPARE(s.relayAllow, QStringLiteral("192.168.1.0/24, fd00::/8, bogus"));
        QCOMPARE(s.relayBind, QStringLiteral("192.168.1.5"));
        Settings changed = s;
        changed.left = 12;
        QVERIFY(changed.write(file));
        QVERIFY(contents().contains(keys));
        QCOMPARE(Settings::read(file).left, 12);
    }

    void unwritableFileIsLeftAsItWas()
    {
        // A folder in the file's place can be written by nobody, root included.
        QVERIFY(QDir(m_dir.path()).mkpath(QStringLiteral("Tv.ini")));
        ProfileFile file(path());
        QVERIFY(!Settings().write(file));
        QVERIFY(QFileInfo(path()).isDir());
        // init() removes files, not folders, so the test takes its folder away itself; otherwise
        // later tests would find it in the place of Tv.ini.
        QVERIFY(QDir(m_dir.path()).rmdir(QStringLiteral("Tv.ini")));
    }
};

QTEST_GUILESS_MAIN(TestSettings)
#include "tst_settings.moc"
