// The serial link on real pseudo-terminals: line settings, frame bytes, the link thread's queue,
// the pause, a line that stalls, and the link's end.
#include "loopback.h"
#include "ptypair.h"
#include "testplatform.h"

#include "tvlink/commands.h"
#include "tvlink/networkport.h"
#include "tvlink/seriallink.h"
#include "tvlink/trafficlog.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <mutex>
#include <optional>
#include <thread>

using namespace std::chrono_literals;

namespace {

// A port in memory that keeps every byte written with the moments its write began and ended,
// and the purge asked before each frame. Writes can be made slow (a line far slower than 9600 baud,
// where a frame in progress when the link ends can be seen), and a byte 'L' is lost as on a line
// that gives a byte up.
class FakePort final : public SerialPort
{
public:
    using Clock = std::chrono::steady_clock;
    struct Write
    {
        char value;
        Clock::time_point began;
        Clock::time_point ended;
    };
    struct Record
    {
        std::mutex mutex;
        std::vector<bool> dropUnsent;
        QByteArray line;
        std::vector<Write> writes;
    };
    explicit FakePort(std::shared_ptr<Record> record, std::chrono::milliseconds perByte = 0ms)
        : m_record(std::move(record))
        , m_perByte(perByte)
    {
    }
    bool open(const QString &) override { return true; }
    bool isOpen() const override { return true; }
    QString errorText() const override { return {}; }
    void beginFrame(bool dropUnsent) override
    {
        std::lock_guard lock(m_record->mutex);
        m_record->dropUnsent.push_back(dropUnsent);
    }
    bool writeByte(char byte, std::chrono::milliseconds) override
    {
        const auto began = Clock::now();
        if (m_perByte > 0ms)
            std::this_thread::sleep_for(m_perByte);
        if (byte == 'L')
            return false;
        std::lock_guard lock(m_record->mutex);
        m_record->line += byte;
        m_record->writes.push_back({byte, began, Clock::now()});
        return true;
    }
    QByteArray read(qsizetype) override { return {}; }
    void waitForInput(std::chrono::milliseconds timeout) override { std::this_thread::sleep_for(std::min(timeout, 5ms)); }
    void wake() override {}
    void stop() override {}

private:
    std::shared_ptr<Record> m_record;
    std::chrono::milliseconds m_perByte;
};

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
        // The television's answers are read as they come, and never echoed back to it.
        QVERIFY(line.rawInput);
        // Everything else stays as the device had it: the pty starts with ONLCR.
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
        l.link->send(Commands::power(tvId, true));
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

    // The television's bytes are never echoed back to it by the terminal layer, as they would be
    // with a terminal's defaults, and do not change what the link writes.
    void receivedBytesAreNotEchoed()
    {
        LinkOnPty l;
        l.pty.writeFromTv("a 01 OK01x\r\n");
        QTest::qWait(20);
        l.link->send(QByteArray("mc 1 02"));
        QCOMPARE(l.received(), QByteArray("mc 1 02\r"));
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

    // The set needs 50 ms of silence after a frame's carriage return. Measured where the link
    // writes, the silence is exact: from the moment the carriage return was taken to the moment the
    // next frame's first byte is offered.
    void silenceBetweenFramesAtThePort()
    {
        auto record = std::make_shared<FakePort::Record>();
        SerialLink link(std::make_unique<FakePort>(record));
        link.open(QStringLiteral("fake"));
        link.send(Commands::closeKm(QStringLiteral("1")));
        link.send(Commands::closeKl(QStringLiteral("1")));
        QTRY_VERIFY_WITH_TIMEOUT(link.isIdle(), 5000);
        std::lock_guard lock(record->mutex);
        QCOMPARE(record->line, QByteArray("km 1 FF\rkl 1 FF\r"));
        const auto gap = std::chrono::duration_cast<std::chrono::microseconds>(record->writes[8].began
                                                                                - record->writes[7].ended);
        QVERIFY2(gap >= 50ms, qPrintable(QStringLiteral("%1 us between the frames").arg(gap.count())));
    }

    // The same silence seen from the far end of a real pseudo-terminal. Arrival times are taken by
    // a reader polling the line (under Wine, a broker relaying it), and a carriage return seen late
    // shortens the gap measured by that delay, which a loaded machine makes several milliseconds:
    // this catches frames sent back to back; the exact figure is the port's test above.
    void silenceBetweenFramesOnAPty()
    {
        LinkOnPty l;
        l.link->send(Commands::closeKm(QStringLiteral("1")));
        l.link->send(Commands::closeKl(QStringLiteral("1")));
        l.pty.readBytes(16, 3000ms);
        const auto &bytes = l.pty.timedBytes();
        QCOMPARE(bytes.size(), size_t(16));
        QCOMPARE(bytes[7].value, '\r');
        const auto gap = std::chrono::duration_cast<std::chrono::microseconds>(bytes[8].when - bytes[7].when);
        QVERIFY2(gap >= 35ms, qPrintable(QStringLiteral("%1 us between the frames").arg(gap.count())));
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
        QList<quint64> notSent;
        connect(l.link.get(), &SerialLink::outcome, this, [&](const FrameOutcome &o) {
            if (o.kind == FrameOutcome::Kind::NotSent)
                notSent << o.id;
        });
        const auto onLine = l.link->send(QByteArray("r0"), SerialLink::Origin::Relay);
        QTest::qWait(30); // the writer has taken the first frame
        const auto r1 = l.link->send(QByteArray("r1"), SerialLink::Origin::Relay);
        const auto local = l.link->send(QByteArray("km 1 FF"));
        const auto r2 = l.link->send(QByteArray("r2"), SerialLink::Origin::Relay);
        l.link->dropPending(SerialLink::Origin::Relay);
        QVERIFY(!l.link->isDone(onLine));
        QVERIFY(!l.link->isDone(local));
        l.pty.resumeLine();
        QTRY_VERIFY_WITH_TIMEOUT(l.link->isIdle(), 5000);
        QCOMPARE(empty.count(), 1);
        QCOMPARE(l.link->queuedBytes(), qint64(0));
        // The two that had not started are reported as not sent and never reach the line; the
        // local frame is not dropped with them.
        QVERIFY(notSent.contains(r1) && notSent.contains(r2) && !notSent.contains(local));
        QVERIFY(!l.received().contains("r1") && !l.received().contains("r2"));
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
        QVERIFY(!link.openResult().words.isEmpty());
        // (Windows calls a folder "access denied", which it also says of a port that is in use.)
        QVERIFY(link.openResult().kind == SerialLink::OpenResult::Kind::Failed
                || link.openResult().kind == SerialLink::OpenResult::Kind::Busy);
        QSignalSpy written(&link, &SerialLink::frameWritten);
        QSignalSpy outcomes(&link, &SerialLink::outcome);
        std::optional<FrameOutcome> own;
        const auto id = link.send(QByteArray("mc 1 02"), this, [&](const FrameOutcome &o) { own = o; });
        // The frame is reported as what it is: it went nowhere, to the sender and to every watcher.
        QTRY_VERIFY(own.has_value());
        QCOMPARE(own->id, id);
        QCOMPARE(own->kind, FrameOutcome::Kind::NotSent);
        QTRY_COMPARE(outcomes.count(), 1);
        QCOMPARE(outcomes.at(0).at(0).value<FrameOutcome>().kind, FrameOutcome::Kind::NotSent);
        QCOMPARE(written.count(), 0);
        QVERIFY(link.isIdle());
        if (kind == QLatin1String("file")) {
            // Never written over: a file is no serial port, on either platform.
            QFile f(path);
            QVERIFY(f.open(QIODevice::ReadOnly));
            QCOMPARE(f.readAll(), original);
        }
    }

    // The interface's promise on both platforms: a device that refuses its line settings stays
    // open with what it had, and takes the frames; the opening says it did not work, and why.
    void deviceThatRefusesItsSettingsStaysOpen()
    {
        PtyPair pty;
        SerialLink link(createSerialPortWithSettings([&](const QString &) { return pty.slavePath(); },
                                                     [](qintptr) { return false; }));
        QVERIFY(!link.open(QStringLiteral("Com1")));
        QCOMPARE(link.openResult().kind, SerialLink::OpenResult::Kind::SettingsRefused);
        QVERIFY(link.isOpen());
        QVERIFY2(link.openResult().words.contains(QLatin1String("line settings")), qPrintable(link.openResult().words));
        QSignalSpy written(&link, &SerialLink::frameWritten);
        link.send(QByteArray("mc 1 02"));
        QTRY_COMPARE(written.count(), 1);
        QCOMPARE(pty.readBytes(8, 3000ms), QByteArray("mc 1 02\r"));
    }

    // A USB adapter's stable name (/dev/serial/by-id/...) is a symbolic link: the device behind it
    // goes and a new one comes under the same name. The link takes it again by itself, frames asked
    // for meanwhile are reported not sent at once, and none of them reaches the new device later.
    void deviceThatGoesIsTakenAgainWhenItComesBack()
    {
        if (QSysInfo::productType() == QLatin1String("windows"))
            QSKIP("a symbolic link to a pseudo-terminal is POSIX's; Wine has no such device name");
        QTemporaryDir dir;
        const QString name = dir.filePath(QStringLiteral("usb-tv-if00"));
        auto first = std::make_unique<PtyPair>();
        QVERIFY(QFile::link(first->slavePath(), name));
        TrafficLog log(dir.filePath(QStringLiteral("line.log")));
        SerialLink link(createSerialPort());
        link.setTrafficLog(&log);
        link.setRecovery(true);
        QVERIFY(link.open(name));
        QSignalSpy lost(&link, &SerialLink::lineLost);
        QSignalSpy back(&link, &SerialLink::lineBack);
        link.send(QByteArray("mc 1 02"));
        QCOMPARE(first->readBytes(8, 3000ms), QByteArray("mc 1 02\r"));

        first.reset(); // pulled out
        QTRY_COMPARE_WITH_TIMEOUT(lost.count(), 1, 5000);
        QVERIFY(!link.isOpen());
        QVERIFY2(!link.openResult().words.isEmpty(), "the words say why");
        std::optional<FrameOutcome> during;
        link.send(QByteArray("mc 1 03"), this, [&](const FrameOutcome &o) { during = o; });
        QTRY_VERIFY_WITH_TIMEOUT(during.has_value(), 5000);
        QCOMPARE(during->kind, FrameOutcome::Kind::NotSent);

        PtyPair second; // put back, under the same name
        QFile::remove(name);
        QVERIFY(QFile::link(second.slavePath(), name));
        QTRY_COMPARE_WITH_TIMEOUT(back.count(), 1, 10000);
        QVERIFY(link.isOpen());
        QCOMPARE(lost.count(), 1);
        link.send(QByteArray("mc 1 04"));
        QCOMPARE(second.readUntilQuiet(300ms, 3000ms), QByteArray("mc 1 04\r"));
        // Support reads the opening, the loss with its reason, and the return.
        QFile logged(log.path());
        QVERIFY(logged.open(QIODevice::ReadOnly));
        const QByteArray text = logged.readAll();
        QVERIFY2(text.contains("# port ") && text.contains("# device lost: ") && text.contains("# device back"),
                 text.constData());
    }

    // The same for a network serial server that goes away and comes back: the frame that finds it
    // away is not sent, later ones are refused at once while it is away, and nothing of the outage
    // reaches it afterwards.
    void networkServerThatGoesIsTakenAgainWhenItComesBack()
    {
        const quint16 port = Loopback::freePort();
        auto server = std::make_unique<Loopback::Listener>(16, 0, port);
        QVERIFY(server->isValid());
        SerialLink link(createSerialPort());
        link.setRecovery(true);
        QVERIFY(link.open(server->address()));
        QSignalSpy lost(&link, &SerialLink::lineLost);
        QSignalSpy back(&link, &SerialLink::lineBack);
        link.send(QByteArray("ka 1 01"));
        const int first = server->accept();
        QVERIFY(first >= 0);
        QCOMPARE(Loopback::readBytes(first, 8), QByteArray("ka 1 01\r"));

        server.reset(); // the server stops: its connection and its port close
        QTRY_COMPARE_WITH_TIMEOUT(lost.count(), 1, 10000);
        QList<FrameOutcome::Kind> during;
        for (const char *text : {"kf 1 10", "kf 1 11", "kf 1 12"})
            link.send(QByteArray(text), this, [&](const FrameOutcome &o) { during << o.kind; });
        QTRY_COMPARE_WITH_TIMEOUT(during.size(), 3, 5000);
        QVERIFY(std::all_of(during.begin(), during.end(), [](auto k) { return k == FrameOutcome::Kind::NotSent; }));

        server = std::make_unique<Loopback::Listener>(16, 0, port);
        if (!server->isValid())
            QSKIP("the system keeps the port for a while after its server closed (Windows without SO_REUSEADDR)");
        QTRY_COMPARE_WITH_TIMEOUT(back.count(), 1, 10000);
        link.send(QByteArray("ka 1 00"));
        const int again = server->accept();
        QVERIFY(again >= 0);
        QCOMPARE(Loopback::readBytes(again, 100, 500ms), QByteArray("ka 1 00\r"));
    }

    // Without recovery (the command line's link) a device that has gone stays so and is not looked
    // for: frames are not sent, and nothing is reported as lost.
    void withoutRecoveryAGoneDeviceStaysGone()
    {
        auto pty = std::make_unique<PtyPair>();
        const QString path = pty->slavePath();
        SerialLink link(createSerialPort([&](const QString &) { return path; }));
        QVERIFY(link.open(QStringLiteral("Com1")));
        QSignalSpy lost(&link, &SerialLink::lineLost);
        pty.reset();
        std::optional<FrameOutcome> after;
        QTest::qWait(200);
        link.send(QByteArray("mc 1 02"), this, [&](const FrameOutcome &o) { after = o; });
        QTRY_VERIFY_WITH_TIMEOUT(after.has_value(), 5000);
        QVERIFY(after->kind == FrameOutcome::Kind::NotSent || after->kind == FrameOutcome::Kind::NoAnswer);
        QCOMPARE(lost.count(), 0);
    }

    // Unsent bytes are dropped only before a frame that follows one which gave a byte up: what a
    // frame written whole left in the driver is on its way to the set, never stale.
    void unsentBytesDroppedOnlyAfterALostByte()
    {
        auto record = std::make_shared<FakePort::Record>();
        SerialLink link(std::make_unique<FakePort>(record));
        link.open(QStringLiteral("fake"));
        for (const char *text : {"ka 1 01", "kaL1 02", "ka 1 03", "ka 1 04"})
            link.send(QByteArray(text));
        QTRY_VERIFY_WITH_TIMEOUT(link.isIdle(), 5000);
        std::lock_guard lock(record->mutex);
        QCOMPARE(record->dropUnsent, (std::vector<bool>{false, false, true, false}));
        QCOMPARE(record->line, QByteArray("ka 1 01\rka1 02\rka 1 03\rka 1 04\r"));
    }

    // A pseudo-terminal's reader that is slow (a bridge to a network serial server under load):
    // frames written back to back all reach it whole.
    void slowReaderOnAPtyGetsEveryFrameWhole()
    {
        LinkOnPty l;
        QByteArray expected;
        for (int i = 0; i < 20; ++i) {
            const QByteArray frame = QByteArray("kf 1 ") + QByteArray::number(i, 16).rightJustified(2, '0');
            l.link->send(frame);
            expected += frame + '\r';
        }
        QTest::qWait(300); // the reader looks away while the frames go out
        QCOMPARE(l.received(), expected);
    }

    // After the close's last frames nothing is taken: what is asked later never reaches the line
    // and says so.
    void closedQueueTakesNoMoreFrames()
    {
        LinkOnPty l;
        l.link->send(QByteArray("km 1 FF"));
        l.link->send(QByteArray("kl 1 FF"));
        l.link->closeQueue();
        std::optional<FrameOutcome> own;
        const auto late = l.link->send(QByteArray("mc 1 02"), this, [&](const FrameOutcome &o) { own = o; });
        QVERIFY(l.link->isDone(late));
        QVERIFY(!own); // posted, never inside send()
        QTRY_VERIFY(own.has_value());
        QCOMPARE(own->kind, FrameOutcome::Kind::NotSent);
        QCOMPARE(l.received(), QByteArray("km 1 FF\rkl 1 FF\r"));
    }

    // A frame on the line when the link ends is finished when it can be within a moment, and ended
    // with its carriage return when it cannot: never left without one, for the next program's
    // first frame to be joined to. Either way the end is quick.
    void frameOnTheLineWhenTheLinkEndsGetsItsCarriageReturn_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("finished");
        QTest::newRow("short frame, finished") << QByteArray("mc 1 02") << true;
        QTest::newRow("long frame, ended") << QByteArray(400, 'x') << false;
    }
    void frameOnTheLineWhenTheLinkEndsGetsItsCarriageReturn()
    {
        QFETCH(QByteArray, text);
        QFETCH(bool, finished);
        auto line = std::make_shared<FakePort::Record>();
        auto link = std::make_unique<SerialLink>(std::make_unique<FakePort>(line, 2ms));
        link->open(QStringLiteral("slow"));
        link->send(text);
        link->send(QByteArray("never"));
        const auto started = [&] {
            std::lock_guard lock(line->mutex);
            return !line->line.isEmpty();
        };
        QTRY_VERIFY(started());
        QElapsedTimer ending;
        ending.start();
        link.reset();
        QVERIFY2(ending.elapsed() < 500, qPrintable(QString::number(ending.elapsed())));
        std::lock_guard lock(line->mutex);
        QVERIFY(line->line.endsWith('\r'));
        QCOMPARE(line->line.count('\r'), 1);
        QCOMPARE(line->line == text + '\r', finished);
        QVERIFY(!line->line.contains("never"));
    }

    // Ending the link while a network port waits for its name lookup or its connection does not
    // wait for them.
    void endingTheLinkDuringAConnectIsQuick_data()
    {
        QTest::addColumn<bool>("lookup");
        QTest::newRow("name lookup") << true;
        QTest::newRow("connect") << false;
    }
    void endingTheLinkDuringAConnectIsQuick()
    {
        QFETCH(bool, lookup);
        // A name server that never answers, or a listener whose backlog is full.
        Loopback::Listener listener(0);
        std::vector<int> fillers;
        for (int i = 0; i < 2; ++i)
            fillers.push_back(Loopback::connectTo(listener.port(), Loopback::Connect::NoWait));
        QVERIFY(Loopback::waitConnected(fillers.front(), 5000ms));
        auto neverAnswers = [](const QByteArray &, quint16) {
            std::this_thread::sleep_for(3s);
            return std::vector<NetSocket::Endpoint>{};
        };
        auto link = std::make_unique<SerialLink>(lookup ? std::make_unique<NetworkPort>(neverAnswers)
                                                        : std::make_unique<NetworkPort>());
        QVERIFY(link->open(lookup ? QStringLiteral("tcp://tv.example:4001") : listener.address()));
        link->send(QByteArray("mc 1 02"));
        QTest::qWait(200); // the frame waits for its connection
        QElapsedTimer ending;
        ending.start();
        link.reset();
        QVERIFY2(ending.elapsed() < 500, qPrintable(QString::number(ending.elapsed())));
        for (const int fd : fillers)
            Loopback::orderlyClose(fd);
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
