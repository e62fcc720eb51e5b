// Serial frame latency: purges, then "mc 1 02" and CR one byte per write, on a pseudo-terminal.
// Timed from just before the purges to the first byte seen on the pty's master side, and to the
// return of the last write. On Windows the pty is the Wine runner's (tests/wine/ptybroker.cpp), which
// stamps each byte with the time it read it off the pty: both builds time the same moment.
//
//   <build>/bench/bench_serialframe [frames=200] [report file]
#include "ptypair.h"
#include "../stats.h"

#include "tvlink/serialport.h"

#include <QCoreApplication>
#include <QFile>

#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const int frames = argc > 1 ? std::max(1, std::atoi(argv[1])) : 200;
    PtyPair pty;
    if (!pty.isValid()) {
        std::fprintf(stderr, "no pseudo-terminal\n");
        return 1;
    }
    auto port = createSerialPort([&pty](const QString &) { return pty.slavePath(); });
    if (!port->open(QStringLiteral("Com1"))) {
        std::fprintf(stderr, "cannot open %s\n", qPrintable(pty.slavePath()));
        return 1;
    }
    const QByteArray frame = QByteArray("mc 1 02") + '\r';
    std::vector<double> firstByte, written;
    int lost = 0;
    for (int i = 0; i < frames; ++i) {
        pty.readUntilQuiet(5ms, 100ms);
        pty.clearTimed();
        // The television's side reads on a thread of its own, so each byte is seen as it arrives.
        QByteArray received;
        std::thread reader([&] { received = pty.readBytes(frame.size(), 2000ms); });
        std::this_thread::sleep_for(5ms);
        const auto start = Clock::now();
        port->beginFrame(true);
        for (char byte : frame)
            lost += port->writeByte(byte, 50ms) ? 0 : 1;
        const auto done = Clock::now();
        reader.join();
        if (received != frame || pty.timedBytes().empty()) {
            std::fprintf(stderr, "frame %d did not arrive whole\n", i);
            return 1;
        }
        firstByte.push_back(std::chrono::duration<double, std::milli>(pty.timedBytes().front().when - start).count());
        written.push_back(std::chrono::duration<double, std::milli>(done - start).count());
    }
    const QByteArray report = QStringLiteral("serial frame, %1 frames of %2 bytes (%3 lost): first byte median %4 ms "
                                             "(p90 %5), whole frame written median %6 ms (p90 %7)\n")
                                  .arg(frames)
                                  .arg(frame.size())
                                  .arg(lost)
                                  .arg(median(firstByte), 0, 'f', 3)
                                  .arg(percentile(firstByte, 0.9), 0, 'f', 3)
                                  .arg(median(written), 0, 'f', 3)
                                  .arg(percentile(written, 0.9), 0, 'f', 3)
                                  .toUtf8();
    std::fputs(report.constData(), stdout);
    if (argc > 2) {
        // Under Wine a program's redirected standard output may never arrive: the report goes to a
        // file as well.
        QFile file(QString::fromLocal8Bit(argv[2]));
        if (file.open(QIODevice::WriteOnly))
            file.write(report);
    }
    return 0;
}
