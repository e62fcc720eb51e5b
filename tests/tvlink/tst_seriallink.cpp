// The serial link on real pseudo-terminals: line settings, frame bytes, the writer thread's queue,
// the pause, and a line that stalls.
#include "ptypair.h"
#include "testplatform.h"

#include "tvlink/commands.h"
#include "tvlink/seriallink.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace std::chrono_literals;

namespace {

struct LinkOnPty
{
    PtyPair pty;
    std::unique_ptr<SerialLink> link;

    LinkOnPty()
    {
        link = std::make_unique<SerialLink>(createSerialPort([this](const QString &) { return pty.slavePath(); }));
        link->open(QStringLiteral("Com1"));
    }

    // What reached the television once the link has nothing more to write.
    QByteArray received()
    {
        if (!QTest::qWaitFor([this] { return link->isIdle(); }, 5000))
            return "(the link never became idle)";
        pty.readUntilQuiet(30ms, 1000ms);
        QByteArray all;
        for (const auto &b : pty.timedBytes())
            all.append(b.value);
        return all;
    }
};

} // namespace

class TestSerialLink : public QObject
{
    Q_OBJECT

private slots:
    void devicePath_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("path");
        QTest::newRow("Com1") << "Com1" << "/dev/ttyS0";
        QTest::newRow("lower case") << "com2" << "/dev/ttyS1";
        QTest::newRow("upper case") << "COM8" << "/dev/ttyS7";
        QTest::newRow("two digits") << "Com12" << "/dev/ttyS11";
        QTest::newRow("Com0 is a path") << "Com0" << "Com0";
        QTest::newRow("usb path") << "/dev/ttyUSB0" << "/dev/ttyUSB0";
        QTest::newRow("blank after name") << "Com1 " << "Com1 ";
        QTest::newRow("empty") << "" << "";
    }
    void devicePath()
    {
        QFETCH(QString, name);
        QFETCH(QString, path);
        if (QSysInfo::kernelType() != QLatin1String("linux"))
            QSKIP("these are the POSIX device names; tst_serialport has the Windows ones");
        QCOMPARE(defaultDevicePath(name), path);
    }

    void lineSettingsAfterOpen()
    {
        LinkOnPty l;
        QVERIFY(l.pty.isValid());
        QVERIFY(l.link->isOpen());
        const PtyPair::LineSettings line = l.pty.lineSettings();
        QVERIFY(line.valid);
        QCOMPARE(line.baud, 9600);
        QCOMPARE(line.inputBaud, 9600);
        QCOMPARE(line.dataBits, 8);
        QCOMPARE(line.parity, false);
        QCOMPARE(line.stopBits, 1);
        QCOMPARE(line.postProcessing, false);
        // Everything else stays as the device had it: the pty starts with ONLCR and echo.
        QVERIFY(line.crlf);
    }

    void frameBytes_data()
    {
        QTest::addColumn<QString>("tvId");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("Set ID 1") << "1" << QByteArray::fromHex("6B612031203031 0D");
        QTest::newRow("Set ID 01 unchanged") << "01" << QByteArray::fromHex("6B61203031203031 0D");
        QTest::newRow("empty Set ID") << "" << QByteArray::fromHex("6B6120203031 0D");
    }
    void frameBytes()
    {
        QFETCH(QString, tvId);
        QFETCH(QByteArray, bytes);
        LinkOnPty l;
        l.link->send(Commands::powerOn(tvId));
        QCOMPARE(l.received(), bytes);
    }

    void emptyTextIsCarriageReturnAlone()
    {
        LinkOnPty l;
        l.link->send(QByteArray());
        QCOMPARE(l.received(), QByteArray("\r"));
    }

    void bytesGoOutUntranslated()
    {
        LinkOnPty l;
        const QByteArray raw("a\nb\r\0\xff\x80", 7);
        l.link->send(raw);
        QCOMPARE(l.received(), raw + '\r');
    }

    void receivedBytesAreDroppedBeforeAFrame()
    {
        LinkOnPty l;
        l.pty.writeFromTv("a OK01x");
        QTest::qWait(20);
        l.link->send(QByteArray("mc 1 02"));
        QCOMPARE(l.received(), QByteArray("mc 1 02\r"));
        // The link never reads: the television's bytes are still gone, purged.
        QCOMPARE(l.pty.readAvailable(), QByteArray());
    }

    // Frames asked for while another is on the line wait their turn and go out whole, in order;
    // the caller's view of the queue changes only with the signals it receives.
    void framesWaitTheirTurn()
    {
        LinkOnPty l;
        QSignalSpy written(l.link.get(), &SerialLink::frameWritten);
        QSignalSpy empty(l.link.get(), &SerialLink::queueEmpty);
        const auto first = l.link->send(QByteArray("mc 1 02"));
        const auto second = l.link->send(QByteArray("mc 1 03"));
        const auto third = l.link->send(QByteArray("ka 1 00"));
        QVERIFY(first < second && second < third);
        QCOMPARE(l.link->queuedFrames(), 3);
        QCOMPARE(l.link->queuedBytes(), qint64(24));
        QVERIFY(!l.link->isDone(first));

        QTRY_COMPARE(empty.count(), 1);
        QCOMPARE(written.count(), 3);
        QCOMPARE(written.at(0).at(0).toULongLong(), first);
        QCOMPARE(written.at(2).at(0).toULongLong(), third);
        QCOMPARE(written.at(1).at(1).toByteArray(), QByteArray("mc 1 03"));
        QCOMPARE(l.link->queuedFrames(), 0);
        QCOMPARE(l.link->queuedBytes(), qint64(0));
        QVERIFY(l.link->isDone(first) && l.link->isDone(third));
        QCOMPARE(l.received(), QByteArray("mc 1 02\rmc 1 03\rka 1 00\r"));
    }

    void silenceBetweenFrames()
    {
        LinkOnPty l;
        l.link->send(Commands::closeKm(QStringLiteral("1")));
        l.link->send(Commands::closeKl(QStringLiteral("1")));
        l.pty.readBytes(16, 3000ms);
        const auto &bytes = l.pty.timedBytes();
        QCOMPARE(bytes.size(), size_t(16));
        QCOMPARE(bytes[7].value, '\r');
        // Arrival times are seen by this thread polling the line; reading the carriage return a
        // moment late can only shorten the gap measured, by well under the few milliseconds allowed.
        const auto gap = std::chrono::duration_cast<std::chrono::microseconds>(bytes[8].when - bytes[7].when);
        QVERIFY2(gap >= 45ms, qPrintable(QStringLiteral("%1 us between the frames").arg(gap.count())));
    }

    // A line that takes no bytes costs the link's thread at most the byte time-out a byte, and the
    // caller nothing: sending returns at once and the event loop keeps running.
    void stalledLineDoesNotHoldTheCaller()
    {
        LinkOnPty l;
        l.pty.stallLine();
        int ticks = 0;
        QTimer timer;
        connect(&timer, &QTimer::timeout, this, [&] { ++ticks; });
        timer.start(10);

        QElapsedTimer sending;
        sending.start();
        const auto id = l.link->send(QByteArray("mc 1 02"));
        l.link->send(QByteArray("mc 1 03"));
        QVERIFY(sending.elapsed() < 40); // not even one byte's time-out
        QVERIFY(!l.link->isDone(id));

        QElapsedTimer writing;
        writing.start();
        QTRY_VERIFY_WITH_TIMEOUT(l.link->isDone(id), 5000);
        // Eight bytes at up to 50 ms each; the timer kept firing meanwhile.
        QVERIFY(writing.elapsed() >= 300);
        QVERIFY(ticks >= 10);
        QTRY_VERIFY_WITH_TIMEOUT(l.link->isIdle(), 5000);

        // Every byte was given up on: nothing of either frame is waiting to go out later.
        l.pty.resumeLine();
        l.link->send(QByteArray("ok"));
        QCOMPARE(l.received(), QByteArray("ok\r"));
    }

    // Closing the program while a long frame is stuck on the line does not wait for the frame.
    void destroyingTheLinkOnAStalledLineIsBounded()
    {
        LinkOnPty l;
        l.pty.stallLine();
        l.link->send(QByteArray(200, 'x')); // ten seconds of time-outs
        l.link->send(QByteArray("never"));
        QTest::qWait(120);
        QElapsedTimer destroying;
        destroying.start();
        l.link.reset();
        QVERIFY(destroying.elapsed() < 1000);
    }

    void relayFramesCanBeDroppedLocalOnesStay()
    {
        LinkOnPty l;
        l.pty.stallLine();
        QSignalSpy empty(l.link.get(), &SerialLink::queueEmpty);
        const auto onLine = l.link->send(QByteArray("r0"), SerialLink::Origin::Relay);
        QTest::qWait(30); // the writer has taken the first frame
        l.link->send(QByteArray("r1"), SerialLink::Origin::Relay);
        const auto local = l.link->send(QByteArray("km 1 FF"));
        l.link->send(QByteArray("r2"), SerialLink::Origin::Relay);
        QCOMPARE(l.link->dropPending(SerialLink::Origin::Relay), 2);
        QCOMPARE(l.link->queuedFrames(), 2);
        QCOMPARE(l.link->queuedBytes(), qint64(3 + 8));
        QVERIFY(!l.link->isDone(onLine));
        QVERIFY(!l.link->isDone(local));
        l.pty.resumeLine();
        QTRY_VERIFY_WITH_TIMEOUT(l.link->isIdle(), 5000);
        QCOMPARE(empty.count(), 1);
        // The frame on the line when the others were dropped finished (what was left of it).
        QVERIFY(l.received().endsWith("km 1 FF\r"));
    }

    void unusableDevicesLeaveTheLinkSilent_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("missing") << "missing";
        QTest::newRow("directory") << "directory";
        QTest::newRow("regular file") << "file";
        QTest::newRow("fifo") << "fifo";
        QTest::newRow("empty name") << "empty";
    }
    void unusableDevicesLeaveTheLinkSilent()
    {
        QFETCH(QString, kind);
        QTemporaryDir dir;
        QString path = dir.filePath(QStringLiteral("dev"));
        std::unique_ptr<TestPlatform::Fifo> fifo;
        const QByteArray original("keep this text");
        if (kind == QLatin1String("directory")) {
            QDir().mkpath(path);
        } else if (kind == QLatin1String("file")) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(original);
        } else if (kind == QLatin1String("fifo")) {
            fifo = std::make_unique<TestPlatform::Fifo>(dir.path());
            QVERIFY(fifo->isValid());
            path = fifo->path();
        } else if (kind == QLatin1String("empty")) {
            path.clear();
        }
        SerialLink link(createSerialPort([&](const QString &) { return path; }));
        QVERIFY(!link.open(QStringLiteral("x")));
        QVERIFY(!link.isOpen());
        QSignalSpy written(&link, &SerialLink::frameWritten);
        link.send(QByteArray("mc 1 02"));
        // The frame still counts as sent, as on a line whose cable is unplugged.
        QTRY_COMPARE(written.count(), 1);
        if (kind == QLatin1String("file")) {
            // A Windows port that opened keeps its handle when a configuration step fails, and the
            // frames are written to it: there a file named as the port takes them.
            if (QSysInfo::kernelType() == QLatin1String("winnt"))
                QSKIP("on Windows a file that opens as the port receives the frames");
            QFile f(path);
            QVERIFY(f.open(QIODevice::ReadOnly));
            QCOMPARE(f.readAll(), original);
        }
    }

    void busyDeviceIsNotShared()
    {
        PtyPair pty;
        auto first = createSerialPort([&](const QString &) { return pty.slavePath(); });
        QVERIFY(first->open(QStringLiteral("Com1")));
        if (!TestPlatform::secondPortOpenIsRefused())
            QSKIP("this system lets a second program open a port that is open (Wine's COM ports are plain files)");
        auto second = createSerialPort([&](const QString &) { return pty.slavePath(); });
        QVERIFY(!second->open(QStringLiteral("Com1")));
    }

    void openedOnce()
    {
        LinkOnPty l;
        QVERIFY(l.link->isOpen());
        PtyPair other;
        QVERIFY(l.link->open(other.slavePath())); // the first result stands; nothing is reopened
        l.link->send(QByteArray("x"));
        QCOMPARE(l.received(), QByteArray("x\r"));
    }
};

QTEST_GUILESS_MAIN(TestSerialLink)
#include "tst_seriallink.moc"
