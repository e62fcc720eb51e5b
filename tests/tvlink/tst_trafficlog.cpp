// The traffic log as support reads it: events of the port beside the bytes, and a file that never
// lies: a log that cannot be written says so once and takes up again by itself, its lines are whole,
// and its size stays bounded when the folder refuses the rotation.
#include "testplatform.h"

#include "tvlink/trafficlog.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

namespace {

QByteArrayList linesOf(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QByteArrayList lines = f.readAll().split('\n');
    // The last line ends in a line feed like the others: nothing after it.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    else
        lines.append("(a line cut short)");
    return lines;
}

// A line less its time: "> mc 1 02\r".
QByteArray body(const QByteArray &line)
{
    // 2026-12-17T07:21:35.123+01:00 > ...
    if (line.size() < 30 || line[10] != 'T' || line[19] != '.')
        return "(no time) " + line;
    return line.mid(line.indexOf(' ') + 1);
}

QByteArrayList bodiesOf(const QString &path)
{
    QByteArrayList bodies;
    for (const QByteArray &line : linesOf(path))
        bodies << body(line);
    return bodies;
}

// A file that takes the rest of a small file system.
bool fillUp(const QString &folder)
{
    QFile filler(QDir(folder).filePath(QStringLiteral("filler")));
    if (!filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return false;
    const QByteArray block(4096, 'f');
    for (int i = 0; i < 100000; ++i) {
        if (filler.write(block) < block.size())
            return true;
    }
    return false;
}

} // namespace

class TestTrafficLog : public QObject
{
    Q_OBJECT

private slots:
    void eventsBesideTheBytes()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("line.log"));
        TrafficLog log(path);
        QVERIFY(log.isOpen());
        QCOMPARE(log.errorText(), QString());
        log.note(QStringLiteral("port /dev/pts/7 opened"));
        log.write(TrafficLog::Direction::Sent, "mc 1 02\r");
        log.write(TrafficLog::Direction::Received, "c 01 OK02x");
        // An event is one line, whatever its words hold.
        log.note(QStringLiteral("device lost: Input/output error\nagain"));
        QCOMPARE(bodiesOf(path), (QByteArrayList{"# port /dev/pts/7 opened", "> mc 1 02\\r", "< c 01 OK02x",
                                                 "# device lost: Input/output error\\nagain"}));
    }

    // Every write fails for want of space: said once, not once a line, and nothing claims otherwise.
    void fullDeviceSaysSoOnce()
    {
        const QString full = TestPlatform::fullDevicePath();
        if (full.isEmpty())
            QSKIP("no device that is always full here");
        TrafficLog log(full);
        QSignalSpy failed(&log, &TrafficLog::writingFailed);
        QSignalSpy resumed(&log, &TrafficLog::writingResumed);
        for (int i = 0; i < 5; ++i) {
            log.write(TrafficLog::Direction::Sent, "mc 1 02\r");
            log.note(QStringLiteral("port opened"));
        }
        QCOMPARE(failed.count(), 1);
        QVERIFY(!failed.first().first().toString().isEmpty());
        QCOMPARE(log.errorText(), failed.first().first().toString());
        QVERIFY(!log.isOpen());
        QCOMPARE(resumed.count(), 0);
    }

    // A disk that fills up and gets room again: the log stops with whole lines, says so once, and
    // takes up again by itself with a line that counts what it could not write.
    void fullFileSystemThenRoomAgain()
    {
        TestPlatform::ScratchFileSystem fs(64 * 1024);
        if (!fs.isValid())
            QSKIP(qPrintable(QStringLiteral("no small file system to fill: %1").arg(fs.whyNot())));
        const QString path = QDir(fs.path()).filePath(QStringLiteral("line.log"));
        TrafficLog log(path);
        QSignalSpy failed(&log, &TrafficLog::writingFailed);
        QSignalSpy resumed(&log, &TrafficLog::writingResumed);
        log.note(QStringLiteral("port opened"));
        QVERIFY(fillUp(fs.path()));
        // The file's last block may still have room for a few lines.
        int written = 0;
        for (; written < 1000 && failed.isEmpty(); ++written)
            log.write(TrafficLog::Direction::Sent, "mc 1 02\r");
        QCOMPARE(failed.count(), 1);
        QVERIFY(!log.isOpen());
        for (int i = 0; i < 3; ++i)
            log.write(TrafficLog::Direction::Received, "c 01 OK02x");
        QCOMPARE(failed.count(), 1);
        QByteArrayList expected{"# port opened"};
        for (int i = 1; i < written; ++i)
            expected << "> mc 1 02\\r";
        QCOMPARE(bodiesOf(path), expected);

        QVERIFY(QFile::remove(QDir(fs.path()).filePath(QStringLiteral("filler"))));
        log.write(TrafficLog::Direction::Sent, "ka 1 ff\r");
        QCOMPARE(resumed.count(), 1);
        QVERIFY(log.isOpen());
        QCOMPARE(log.errorText(), QString());
        const QByteArrayList bodies = bodiesOf(path);
        QCOMPARE(bodies.size(), expected.size() + 2);
        QVERIFY2(bodies[bodies.size() - 2].startsWith("# 4 line(s) could not be logged: "), bodies[bodies.size() - 2]);
        QCOMPARE(bodies.last(), QByteArray("> ka 1 ff\\r"));
    }

    // A log whose file cannot be made (its folder refuses) writes as soon as the folder lets it.
    void readOnlyFolderThenWritable()
    {
        TestPlatform::ScratchFileSystem fs(1024 * 1024);
        if (!fs.isValid())
            QSKIP(qPrintable(QStringLiteral("no folder that refuses root: %1").arg(fs.whyNot())));
        const QString path = QDir(fs.path()).filePath(QStringLiteral("line.log"));
        QVERIFY(fs.setReadOnly(true));
        TrafficLog log(path);
        QSignalSpy failed(&log, &TrafficLog::writingFailed);
        QSignalSpy resumed(&log, &TrafficLog::writingResumed);
        QVERIFY(!log.isOpen());
        QVERIFY(!log.errorText().isEmpty());
        log.note(QStringLiteral("port opened"));
        // Already said: the window asks isOpen() at the start.
        QCOMPARE(failed.count(), 0);
        QVERIFY(fs.setReadOnly(false));
        log.write(TrafficLog::Direction::Sent, "mc 1 02\r");
        QCOMPARE(resumed.count(), 1);
        QCOMPARE(bodiesOf(path).size(), 2);
        QVERIFY(bodiesOf(path).first().startsWith("# 1 line(s) could not be logged: "));
        QCOMPARE(bodiesOf(path).last(), QByteArray("> mc 1 02\\r"));
    }

    // The folder refuses the rotation's rename while the file itself stays writable: the file starts
    // again from empty with a line that says why, never past the bound; once the folder lets it,
    // FILE.1 is made again as usual.
    void refusedRenameKeepsTheBound()
    {
        TestPlatform::ScratchFileSystem fs(8 * 1024 * 1024);
        if (!fs.isValid())
            QSKIP(qPrintable(QStringLiteral("no folder that refuses root: %1").arg(fs.whyNot())));
        const QString path = QDir(fs.path()).filePath(QStringLiteral("line.log"));
        const QString old = path + QStringLiteral(".1");
        TrafficLog log(path);
        QSignalSpy failed(&log, &TrafficLog::writingFailed);
        QVERIFY(log.isOpen());
        QVERIFY(fs.setReadOnly(true));
        const QByteArray burst(3000, 'z');
        qint64 largest = 0;
        int restarts = 0;
        for (int i = 0; i < 1200; ++i) {
            const qint64 before = QFileInfo(path).size();
            log.write(TrafficLog::Direction::Received, burst);
            const qint64 after = QFileInfo(path).size();
            largest = std::max(largest, after);
            if (after < before) {
                ++restarts;
                const QByteArrayList bodies = bodiesOf(path);
                QCOMPARE(bodies.size(), 2);
                QVERIFY2(bodies.first().startsWith("# log started again from empty: line.log could not be renamed to "
                                                   "line.log.1 ("),
                         bodies.first());
                QVERIFY(bodies.last().startsWith("< zzz"));
            }
        }
        // The bound, plus at most the line that says why.
        QVERIFY2(largest <= TrafficLog::kMaxBytes + 300, qPrintable(QString::number(largest)));
        QVERIFY(restarts >= 3);
        QVERIFY(!QFileInfo::exists(old));
        QCOMPARE(failed.count(), 0);
        QVERIFY(log.isOpen());

        QVERIFY(fs.setReadOnly(false));
        for (int i = 0; i < 400; ++i)
            log.write(TrafficLog::Direction::Received, burst);
        QVERIFY(QFileInfo::exists(old));
        QVERIFY(QFileInfo(path).size() <= TrafficLog::kMaxBytes);
        QVERIFY(QFileInfo(old).size() <= TrafficLog::kMaxBytes + 300);
    }
};

QTEST_GUILESS_MAIN(TestTrafficLog)
#include "tst_trafficlog.moc"
