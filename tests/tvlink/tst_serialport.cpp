// The platform's serial port on a real pseudo-terminal (on Windows: a pty of the Wine runner's broker,
// mapped as a COM port): the bytes, the line settings, a stalled line, a port that does not exist.
#include "ptypair.h"
#include "testplatform.h"

#include "tvlink/serialport.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QSysInfo>
#include <QTest>

using namespace std::chrono_literals;

namespace {

// The port's own write bound; the link passes the same.
constexpr auto kByteTimeout = 50ms;

bool onWindows()
{
    return QSysInfo::kernelType() == QLatin1String("winnt");
}

// The port under test, opened on the pty by its platform name ("COM3" on Windows, a /dev/pts path
// elsewhere), the way the program opens the name typed by the user.
std::unique_ptr<SerialPort> openOn(PtyPair &pty)
{
    auto port = createSerialPort([&pty](const QString &) { return pty.slavePath(); });
    port->open(QStringLiteral("Com1"));
    return port;
}

// What another process made of the port: portopener's exit status.
enum class OtherOpen { Opened = 0, Failed = 1, Busy = 2 };

// Opens the pty's port in a process of its own, as another program, or another user, would.
OtherOpen openInOtherProcess(PtyPair &pty, bool asOrdinaryUser)
{
    QStringList args{QStringLiteral("open"), pty.slavePath()};
    if (asOrdinaryUser)
        args << QStringLiteral("--ordinary-user");
    QProcess opener;
    opener.start(QStringLiteral(LG_PORT_OPENER), args);
    if (!opener.waitForFinished(30000) || opener.exitStatus() != QProcess::NormalExit) {
        qWarning("the port opener did not finish");
        return OtherOpen::Failed;
    }
    if (opener.exitCode() != 0)
        qInfo("the other process: %s", opener.readAllStandardOutput().trimmed().constData());
    return OtherOpen(opener.exitCode());
}

} // namespace

Q_DECLARE_METATYPE(OtherOpen)

class TestSerialPort : public QObject
{
    Q_OBJECT

private slots:
    void devicePath_data()
    {
        QTest::addColumn<QString>("platform"); // QSysInfo::kernelType() of the rows' platform
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("path");
        QTest::newRow("win: Com1 unchanged") << "winnt" << "Com1" << "Com1";
        QTest::newRow("win: COM9 unchanged") << "winnt" << "COM9" << "COM9";
        QTest::newRow("win: Com10 in the device namespace") << "winnt" << "Com10" << "\\\\.\\Com10";
        QTest::newRow("win: user's spelling kept") << "winnt" << "cOM255" << "\\\\.\\cOM255";
        QTest::newRow("win: COM200") << "winnt" << "COM200" << "\\\\.\\COM200";
        QTest::newRow("win: leading zero is not a port number") << "winnt" << "Com010" << "Com010";
        QTest::newRow("win: Com0 unchanged") << "winnt" << "Com0" << "Com0";
        QTest::newRow("win: blank after the number") << "winnt" << "Com10 " << "Com10 ";
        QTest::newRow("win: already prefixed") << "winnt" << "\\\\.\\COM12" << "\\\\.\\COM12";
        QTest::newRow("win: other text") << "winnt" << "LPT1" << "LPT1";
        QTest::newRow("win: empty") << "winnt" << "" << "";
        QTest::newRow("posix: Com1 is the first serial device") << "linux" << "Com1" << "/dev/ttyS0";
        QTest::newRow("posix: Com10") << "linux" << "Com10" << "/dev/ttyS9";
        QTest::newRow("posix: a path") << "linux" << "/dev/ttyUSB0" << "/dev/ttyUSB0";
    }
    void devicePath()
    {
        QFETCH(QString, platform);
        QFETCH(QString, name);
        QFETCH(QString, path);
        if (platform != QSysInfo::kernelType())
            QSKIP("port names map to devices differently on this platform");
        QCOMPARE(defaultDevicePath(name), path);
    }

    // Windows' messages name the port as the user typed it, not the device-namespace path the
    // program opens it by; POSIX names the device that "Com1" stands for.
    void windowsErrorNamesThePortAsTyped()
    {
        if (!onWindows())
            QSKIP("on POSIX the message names the device path, which differs from the name typed");
        auto port = createSerialPort([](const QString &name) { return QStringLiteral("\\\\.\\") + name; });
        QVERIFY(!port->open(QStringLiteral("lg-remote-no-such-port")));
        const QString error = port->errorText();
        QVERIFY2(error.startsWith(QLatin1String("lg-remote-no-such-port: ")), qPrintable(error));
        QVERIFY2(!error.contains(u'\\'), qPrintable(error));
    }

    void workedExampleBytes()
    {
        PtyPair pty;
        QVERIFY2(pty.isValid(), "no pseudo-terminal to test on");
        auto port = openOn(pty);
        QVERIFY(port->isOpen());
        port->beginFrame(true);
        const QByteArray frame = QByteArray("ka 1 01") + '\r';
        for (char byte : frame)
            QVERIFY(port->writeByte(byte, kByteTimeout));
        QCOMPARE(pty.readBytes(frame.size(), 3000ms).toHex(' '), QByteArray("6b 61 20 31 20 30 31 0d"));
    }

    void bytesLeaveUntranslated()
    {
        PtyPair pty;
        auto port = openOn(pty);
        QVERIFY(port->isOpen());
        // A newline would become CR LF and a 0xFF might be doubled on a line left as found.
        const QByteArray raw("a\nb\r\0\xff\x80\x11\x13", 9);
        for (char byte : raw)
            QVERIFY(port->writeByte(byte, kByteTimeout));
        QCOMPARE(pty.readBytes(raw.size(), 3000ms), raw);
        QCOMPARE(pty.readUntilQuiet(50ms, 500ms), QByteArray());
    }

    void lineSettingsAfterOpen()
    {
        PtyPair pty;
        const PtyPair::LineSettings before = pty.lineSettings();
        QVERIFY(before.valid);
        // The pty starts at another speed and with two stop bits, so those values are the port's
        // doing. (A Linux pty is always 8 data bits without parity, whatever it is told.)
        QVERIFY(before.baud != 9600);
        QCOMPARE(before.stopBits, 2);
        auto port = openOn(pty);
        QVERIFY(port->isOpen());
        const PtyPair::LineSettings line = pty.lineSettings();
        QVERIFY(line.valid);
        QCOMPARE(line.baud, 9600);
        QCOMPARE(line.dataBits, 8);
        QCOMPARE(line.parity, false);
        QCOMPARE(line.stopBits, 1);
        QCOMPARE(line.postProcessing, false);
    }

    // A television that stops reading: each byte is given up after the write time-out and said to be
    // lost, so a frame costs at most about 50 ms a byte and the program is never stuck on the line.
    void stalledLineLosesEachByteInBoundedTime()
    {
        PtyPair pty;
        auto port = openOn(pty);
        QVERIFY(port->isOpen());
        port->beginFrame(true);
        pty.stall();
        constexpr int kBytes = 4;
        for (int i = 0; i < kBytes; ++i) {
            QElapsedTimer timer;
            timer.start();
            QVERIFY2(!port->writeByte('z', kByteTimeout), "a byte on a full line counted as written");
            // Generous on purpose: this is no speed test, it shows that the time-out is in force
            // (without it the write would wait for the reader, for ever).
            QVERIFY2(timer.elapsed() < 500, qPrintable(QStringLiteral("%1 ms for one byte").arg(timer.elapsed())));
        }
        pty.resume();
        QVERIFY(port->writeByte('!', kByteTimeout));
        QCOMPARE(pty.readBytes(1, 2000ms), QByteArray("!"));
    }

    void missingPortFailsAndStaysHarmless()
    {
        // Windows: a number that nothing maps (under Wine a mapped but dangling name would still
        // open). Elsewhere: a path that is not there. Never a real /dev/ttyS device.
        auto port = onWindows() ? createSerialPort()
                                : createSerialPort([](const QString &) { return QStringLiteral("/nonexistent/lg-remote-tty"); });
        QVERIFY(!port->open(QStringLiteral("COM200")));
        QVERIFY(!port->isOpen());
        for (int i = 0; i < 3; ++i) {
            port->beginFrame(true);
            QVERIFY(!port->writeByte('x', kByteTimeout));
        }
        // A second try is allowed and fails the same way.
        QVERIFY(!port->open(QStringLiteral("COM200")));
    }

    void openedPortIsNotReopened()
    {
        PtyPair first;
        PtyPair second;
        auto port = openOn(first);
        QVERIFY(port->isOpen());
        QVERIFY(!port->open(second.slavePath()));
        QVERIFY(port->writeByte('1', kByteTimeout));
        QCOMPARE(first.readBytes(1, 2000ms), QByteArray("1"));
        QCOMPARE(second.readUntilQuiet(50ms, 200ms), QByteArray());
    }

    // Two programs must not interleave their frames: while one holds the port, every other open,
    // in this process or another, by this user or another, is refused as busy.
    void heldPortIsBusyForEveryoneElse()
    {
        if (!TestPlatform::secondPortOpenIsRefused())
            QSKIP("this platform lets a serial port be opened twice");
        PtyPair pty;
        if (TestPlatform::canActAsOrdinaryUser())
            QVERIFY(TestPlatform::giveToOrdinaryUser(pty.slavePath()));
        auto port = openOn(pty);
        QVERIFY(port->isOpen());
        auto second = openOn(pty);
        QVERIFY(!second->isOpen());
        QVERIFY(second->wasBusy());
        QCOMPARE(openInOtherProcess(pty, false), OtherOpen::Busy);
        if (TestPlatform::canActAsOrdinaryUser())
            QCOMPARE(openInOtherProcess(pty, true), OtherOpen::Busy);
        // The holder is not disturbed by the refusals.
        QVERIFY(port->writeByte('h', kByteTimeout));
        QCOMPARE(pty.readBytes(1, 2000ms), QByteArray("h"));
    }

    // Exclusive while held, never after: once the program has let go of the port, however it ended,
    // the next program opens it, also for an ordinary user (whom a left-over exclusive flag on a
    // pseudo-terminal would lock out while the far end stays open; root is let through regardless).
    void releasedPortOpensForTheNextProgram_data()
    {
        QTest::addColumn<bool>("killed");
        QTest::newRow("closed by the program") << false;
        QTest::newRow("program killed") << true;
    }
    void releasedPortOpensForTheNextProgram()
    {
        QFETCH(bool, killed);
        PtyPair pty;
        QVERIFY(pty.isValid());
        const bool ordinary = TestPlatform::canActAsOrdinaryUser();
        if (ordinary)
            QVERIFY(TestPlatform::giveToOrdinaryUser(pty.slavePath()));
        if (killed) {
            QProcess holder;
            holder.start(QStringLiteral(LG_PORT_OPENER), {QStringLiteral("hold"), pty.slavePath()});
            QVERIFY(holder.waitForStarted(30000));
            QByteArray said;
            QTRY_VERIFY_WITH_TIMEOUT((said += holder.readAllStandardOutput()).contains("held") || holder.state() == QProcess::NotRunning,
                                     30000);
            QCOMPARE(holder.state(), QProcess::Running);
            if (TestPlatform::secondPortOpenIsRefused())
                QCOMPARE(openInOtherProcess(pty, false), OtherOpen::Busy);
            // Killed outright (SIGKILL on POSIX): nothing of the program runs on its way out.
            holder.kill();
            QVERIFY(holder.waitForFinished(30000));
        } else {
            auto port = openOn(pty);
            QVERIFY(port->isOpen());
            QVERIFY(port->writeByte('c', kByteTimeout));
            port.reset();
        }
        QCOMPARE(openInOtherProcess(pty, false), OtherOpen::Opened);
        auto again = openOn(pty);
        QVERIFY(again->isOpen());
        again.reset();
        if (!ordinary)
            QSKIP("another user is only to be had as root: checked for this user alone");
        QCOMPARE(openInOtherProcess(pty, true), OtherOpen::Opened);
    }
};

QTEST_GUILESS_MAIN(TestSerialPort)
#include "tst_serialport.moc"
