// Recovery from the field's ordinary faults, in one run:
//  1. a device that goes and comes back: a USB adapter's name (a symbolic link to a pseudo-terminal)
//     removed with its pty and made again to a new one, while a user clicks every 50 ms; from the
//     moment the name is back to the first click's frame whole on the new pty (median, p90, worst
//     of <returns>), and the process's memory before and after all of them;
//  2. relay peers that connect and reset, over and over, with the error box open: the window as a
//     relay server (the real box, never closed), memory after the first 1,000 resets and after
//     <resets> in all.
// Memory is the resident set (VmRSS); all traffic is on 127.0.0.1.
//
//   QT_QPA_PLATFORM=offscreen <build>/bench/bench_recovery [returns=100] [resets=20000]
#include "loopback.h"
#include "ptypair.h"
#include "windowfixture.h"
#include "../memory.h"
#include "../stats.h"

#include "relay/relayapi.h"
#include "tvlink/seriallink.h"
#include "widgets/errorbox.h"
#include "widgets/gradientcheckbox.h"
#include "widgets/gradientradiobutton.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

namespace {

double ms(Clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

int deviceReturns(int returns)
{
    QTemporaryDir dir;
    const QString name = dir.filePath(QStringLiteral("usb-tv-if00"));
    auto pty = std::make_unique<PtyPair>();
    QFile::link(pty->slavePath(), name);
    SerialLink link(createSerialPort());
    link.setRecovery(true);
    if (!link.open(name)) {
        std::fprintf(stderr, "the link does not open %s\n", qPrintable(name));
        return 1;
    }
    // The user's clicks: one every 50 ms, whatever the line's state.
    QTimer clicks;
    clicks.setInterval(50);
    QObject::connect(&clicks, &QTimer::timeout, &link, [&] { link.send(QByteArray("mc 1 02")); });
    clicks.start();

    std::vector<double> times;
    long before = 0;
    for (int i = 0; i <= returns; ++i) {
        pty.reset(); // pulled out
        QFile::remove(name);
        if (!QTest::qWaitFor([&] { return !link.isOpen(); }, 5000)) {
            std::fprintf(stderr, "the loss was not seen\n");
            return 1;
        }
        QTest::qWait(100);
        pty = std::make_unique<PtyPair>(); // put back, under the same name
        const auto back = Clock::now();
        QFile::link(pty->slavePath(), name);
        QByteArray seen;
        const bool came = QTest::qWaitFor(
            [&] {
                seen += pty->readAvailable();
                return seen.contains("mc 1 02\r");
            },
            10000);
        if (!came) {
            std::fprintf(stderr, "no frame within 10 s of the device's return\n");
            return 1;
        }
        // The first round warms up what a first loss makes once (the log's words, the timers).
        if (i == 0)
            before = rssKiB();
        else
            times.push_back(ms(Clock::now() - back));
    }
    clicks.stop();
    const long after = rssKiB();
    std::printf("device back to the first click's frame on it: median %.0f ms, p90 %.0f ms, worst %.0f ms "
                "over %d returns (goal: at most 2000 ms)\n",
                median(times), percentile(times, 0.9), percentile(times, 1.0), returns);
    std::printf("memory over %d losses and returns: %+ld KiB (%ld -> %ld KiB; goal: within 1024 KiB)\n", returns,
                after - before, before, after);
    return 0;
}

int peerResets(int resets)
{
    const quint16 port = Loopback::freePort();
    WindowFixture fixture({}, port);
    MainWindow &w = fixture.create();
    networkCheck(w)->click();
    serverRadio(w)->click();
    if (!relayServer(w) || !relayServer(w)->isListening()) {
        std::fprintf(stderr, "the server does not listen: %s\n", qPrintable(fixture.errors.join(u'\n')));
        return 1;
    }
    // The real box: it opens at the first reset and stays open, nobody being there to close it.
    ErrorBox::setPresenter({});
    long warm = 0;
    constexpr int kWarmUp = 1000;
    constexpr int kAtOnce = 50;
    for (int done = 0; done < resets;) {
        std::vector<int> fds;
        for (int i = 0; i < kAtOnce && done + int(fds.size()) < resets; ++i)
            fds.push_back(Loopback::connectTo(port));
        if (!QTest::qWaitFor([&] { return relayServer(w)->connectionCount() >= int(fds.size()); }, 5000)) {
            std::fprintf(stderr, "the server did not take %zu connections within 5 s\n", fds.size());
            return 1;
        }
        for (int fd : fds)
            Loopback::resetClose(fd);
        if (!QTest::qWaitFor([&] { return relayServer(w)->connectionCount() == 0; }, 5000)) {
            std::fprintf(stderr, "the server still held connections 5 s after their resets\n");
            return 1;
        }
        done += int(fds.size());
        if (warm == 0 && done >= kWarmUp) {
            QTest::qWait(200);
            warm = rssKiB();
        }
    }
    QTest::qWait(200);
    const long after = rssKiB();
    std::printf("memory over %d peer resets with the box open: %+ld KiB from the first %d to the last "
                "(%ld -> %ld KiB; goal: within 1024 KiB); the box open: %s\n",
                resets, after - warm, kWarmUp, warm, after, ErrorBox::isOpen() ? "yes" : "no");
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const int returns = argc > 1 ? std::max(1, atoi(argv[1])) : 100;
    const int resets = argc > 2 ? std::max(2000, atoi(argv[2])) : 20000;
    if (const int status = deviceReturns(returns))
        return status;
    return peerResets(resets);
}
