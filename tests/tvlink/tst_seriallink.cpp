// The serial link on real pseudo-terminals: line settings, frame bytes, queueing and the pause.
#include "ptypair.h"

#include "tvlink/commands.h"
#include "tvlink/seriallink.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <termios.h>

using namespace std::chrono_literals;

namespace {

// A link whose pump reads the television's side, so byte arrival times are seen as they happen.
struct LinkOnPty
{
    PtyPair pty;
    std::function<void()> inPump;
    std::unique_ptr<SerialLink> link;
    int pumps = 0;

    LinkOnPty()
    {
        link = std::make_unique<SerialLink>(createSerialPort([this](const QString &) { return pty.slavePath(); }), [this] {
            ++pumps;
            pty.readAvailable();
            if (inPump) {
                auto once = std::move(inPump);
                inPump = nullptr;
                once();
            }
        });
        link->open(QStringLiteral("Com1"));
    }

    QByteArray received()
    {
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
        QCOMPARE(defaultDevicePath(name), path);
    }

    void lineSettingsAfterOpen()
    {
        LinkOnPty l;
        QVERIFY(l.pty.isValid());
        QVERIFY(l.link->isOpen());
        termios tio{};
        QCOMPARE(::tcgetattr(l.pty.masterFd(), &tio), 0);
        QCOMPARE(cfgetospeed(&tio), speed_t(B9600));
        QCOMPARE(cfgetispeed(&tio), speed_t(B9600));
        QCOMPARE(tio.c_cflag & CSIZE, tcflag_t(CS8));
        QCOMPARE(tio.c_cflag & PARENB, tcflag_t(0));
        QCOMPARE(tio.c_cflag & CSTOPB, tcflag_t(0));
        QCOMPARE(tio.c_oflag & OPOST, tcflag_t(0));
        // Everything else stays as the device had it: the pty starts with ONLCR and echo.
        QVERIFY(tio.c_oflag & ONLCR);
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
        l.link->SendCommand(Commands::powerOn(tvId));
        QCOMPARE(l.received(), bytes);
    }

    void emptyTextIsCarriageReturnAlone()
    {
        LinkOnPty l;
        l.link->SendCommand(QByteArray());
        QCOMPARE(l.received(), QByteArray("\r"));
        QCOMPARE(l.pumps, 1);
    }

    void bytesGoOutUntranslated()
    {
        LinkOnPty l;
        const QByteArray raw("a\nb\r\0\xff\x80", 7);
        l.link->SendCommand(raw);
        QCOMPARE(l.received(), raw + '\r');
        QCOMPARE(l.pumps, raw.size() + 1);
    }

    void receivedBytesAreDroppedBeforeAFrame()
    {
        LinkOnPty l;
        l.pty.writeFromTv("a OK01x");
        QTest::qWait(20);
        l.link->SendCommand(QByteArray("mc 1 02"));
        QCOMPARE(l.received(), QByteArray("mc 1 02\r"));
        // The link never reads: the television's bytes are still gone, purged.
        char buf[16];
        QVERIFY(::read(l.pty.masterFd(), buf, sizeof buf) <= 0);
    }

    void frameRequestedInsideThePumpWaitsItsTurn()
    {
        LinkOnPty l;
        std::vector<QByteArray> written;
        connect(l.link.get(), &SerialLink::frameWritten, this, [&](const QByteArray &f) { written.push_back(f); });
        int framesAtRequest = -1;
        // While "mc 1 02" is being written, two more frames are asked for from inside the pump.
        l.inPump = [&] {
            l.link->SendCommand(QByteArray("mc 1 03"));
            l.link->SendCommand(QByteArray("ka 1 00"));
            framesAtRequest = l.link->queuedFrames();
            QCOMPARE(l.link->queuedBytes(), qint64(16));
        };
        l.link->SendCommand(QByteArray("mc 1 02"));
        QCOMPARE(framesAtRequest, 2);
        QCOMPARE(l.link->queuedFrames(), 0);
        QCOMPARE(l.link->queuedBytes(), qint64(0));
        QCOMPARE(l.received(), QByteArray("mc 1 02\rmc 1 03\rka 1 00\r"));
        QCOMPARE(written.size(), size_t(3));
        QVERIFY(!l.link->isBusy());
    }

    void silenceBetweenFrames()
    {
        LinkOnPty l;
        l.link->SendCommand(Commands::closeKm(QStringLiteral("1")));
        l.link->SendCommand(Commands::closeKl(QStringLiteral("1")));
        l.received();
        const auto &bytes = l.pty.timedBytes();
        QCOMPARE(bytes.size(), size_t(16));
        QCOMPARE(bytes[7].value, '\r');
        // The pump reads the pty right after each byte, so arrival times are write times (a late
        // read can only shorten the measured gap).
        QVERIFY(bytes[8].when - bytes[7].when >= 50ms);
    }

    void actionWaitsForEarlierFrames()
    {
        LinkOnPty l;
        QByteArray onLineWhenRun;
        l.inPump = [&] {
            l.link->SendCommand(QByteArray("ka 1 00"));
            l.link->whenIdle([&] { onLineWhenRun = l.received(); });
        };
        l.link->SendCommand(QByteArray("ka 1 01"));
        QCOMPARE(onLineWhenRun, QByteArray("ka 1 01\rka 1 00\r"));

        bool ranAtOnce = false;
        l.link->whenIdle([&] { ranAtOnce = true; });
        QVERIFY(ranAtOnce);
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
        const QByteArray original("keep this text");
        if (kind == QLatin1String("directory")) {
            QDir().mkpath(path);
        } else if (kind == QLatin1String("file")) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(original);
        } else if (kind == QLatin1String("fifo")) {
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        } else if (kind == QLatin1String("empty")) {
            path.clear();
        }
        int pumps = 0;
        SerialLink link(createSerialPort([&](const QString &) { return path; }), [&] { ++pumps; });
        QVERIFY(!link.open(QStringLiteral("x")));
        QVERIFY(!link.isOpen());
        link.SendCommand(QByteArray("mc 1 02"));
        QCOMPARE(pumps, 8); // the frame is still paced as if it went out
        if (kind == QLatin1String("file")) {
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
        auto second = createSerialPort([&](const QString &) { return pty.slavePath(); });
        QVERIFY(!second->open(QStringLiteral("Com1")));
    }

    void openedOnce()
    {
        LinkOnPty l;
        QVERIFY(l.link->isOpen());
        PtyPair other;
        QVERIFY(l.link->open(other.slavePath())); // the first result stands; nothing is reopened
        l.link->SendCommand(QByteArray("x"));
        QCOMPARE(l.received(), QByteArray("x\r"));
    }
};

QTEST_GUILESS_MAIN(TestSerialLink)
#include "tst_seriallink.moc"
