// Click latency: a left press and release on a key of the remote picture (QMouseEvent through
// QApplication::sendEvent, as the window system would deliver them), timed from just before the
// release is sent to the moment the first byte of the frame is readable on the pty's master side.
// Beside it, in turns with the clicks, the same for a keyboard key of the "R.C." page (a QKeyEvent
// to the focused channel field, the arrows, Enter, +, -, F1..F4, ...): timed from the key press.
// The window is a WindowFixture: every port name maps to a pseudo-terminal, power-off is a fake.
// On Windows the pty is the Wine runner's (tests/wine/ptybroker.cpp), which stamps each byte with the
// time it read it off the pty, so both builds time the same moment.
//
//   <build>/bench/bench_click [clicks=200] [report file | network]
// With "network" the same clicks follow through a network serial port: the port text
// tcp://127.0.0.1:<port>, where socat listens and writes to a pty of its own (Linux).
//   bench/click/run.sh [clicks]   both builds, the Windows one under Wine, side by side
#include "windowfixture.h"
#include "../stats.h"

#include "widgets/picturecontrol.h"
#include "loopback.h"
#include "remote/keytable.h"

#include <QApplication>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QProcess>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <thread>
#include <vector>

using Clock = std::chrono::steady_clock;

namespace {

void send(QWidget *w, QEvent::Type type, QPoint pos, Qt::MouseButton button, Qt::MouseButtons held)
{
    QMouseEvent e(type, QPointF(pos), w->mapToGlobal(QPointF(pos)), button, held, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

void click(MainWindow &w, const KeyTable::Key &key, QEvent::Type type)
{
    const QPoint at((key.xLow + key.xHigh) / 2, (key.yLow + key.yHigh) / 2);
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    send(remotePicture(w), type, at, button, type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton);
}

void keyboard(MainWindow &w, const KeyTable::Key &key, QEvent::Type type)
{
    QKeyEvent e(type, key.keyboard[0], Qt::NoModifier);
    QApplication::sendEvent(channelDigits(w), &e);
}

// The keys that a keyboard key presses.
std::vector<const KeyTable::Key *> keyboardKeys()
{
    std::vector<const KeyTable::Key *> keys;
    for (const KeyTable::Key &key : KeyTable::kKeys) {
        if (key.keyboard[0] != 0)
            keys.push_back(&key);
    }
    return keys;
}

struct Times
{
    std::vector<double> clicks;
    std::vector<double> keys;
};

// Clicks the keys one after the other and times each from the release to the first byte readable
// on `pty`; with `keys`, a keyboard key after each click, timed from its press. Empty when a byte
// did not come.
Times clickTimes(MainWindow &w, PtyPair &pty, int clicks, bool keys = false)
{
    // The master side is watched by a thread of its own, which alone uses the pair while it runs,
    // so the arrival time is taken when the byte becomes readable, not when the event loop next runs.
    std::atomic<Clock::rep> firstByte{0};
    std::atomic<bool> stop{false};
    std::thread reader([&] {
        while (!stop) {
            pty.clearTimed();
            if (pty.readBytes(1, std::chrono::milliseconds(20)).isEmpty())
                continue;
            Clock::rep expected = 0;
            const Clock::time_point first = pty.timedBytes().front().when;
            firstByte.compare_exchange_strong(expected, first.time_since_epoch().count());
        }
    });

    // One press: `before` the events that lead up to it, `timed` the one that sends the frame.
    const auto once = [&](const std::function<void()> &before, const std::function<void()> &timed) {
        before();
        firstByte = 0;
        const auto t0 = Clock::now();
        timed();
        // The handler has queued its frame and returned; the link's own thread writes it.
        const auto deadline = Clock::now() + std::chrono::seconds(3);
        while (firstByte == 0 && Clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        if (firstByte == 0)
            return -1.0;
        const Clock::time_point t1{Clock::duration{firstByte.load()}};
        // Each press starts on a quiet line: its frame written and the pause after it over.
        while (!w.link().isIdle() && Clock::now() < deadline)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        std::this_thread::sleep_for(std::chrono::milliseconds(60));
        return std::chrono::duration<double, std::milli>(t1 - t0).count();
    };

    const std::vector<const KeyTable::Key *> typed = keyboardKeys();
    Times times;
    for (int i = 0; i < clicks; ++i) {
        const auto &key = KeyTable::kKeys[static_cast<size_t>(i) % KeyTable::kKeys.size()];
        const double clicked = once(
            [&] {
                click(w, key, QEvent::MouseMove);
                click(w, key, QEvent::MouseButtonPress);
            },
            [&] { click(w, key, QEvent::MouseButtonRelease); });
        const auto &other = *typed[static_cast<size_t>(i) % typed.size()];
        const double pressed = !keys ? 0.0 : once([] {}, [&] { keyboard(w, other, QEvent::KeyPress); });
        if (keys)
            keyboard(w, other, QEvent::KeyRelease);
        if (clicked < 0 || pressed < 0) {
            std::fprintf(stderr, "%s %d: no byte arrived\n", clicked < 0 ? "click" : "key", i);
            times = {};
            break;
        }
        times.clicks.push_back(clicked);
        if (keys)
            times.keys.push_back(pressed);
    }
    stop = true;
    reader.join();
    return times;
}

// The same clicks with the port text tcp://127.0.0.1:<port>, where socat listens and writes to a pty
// of its own: a network serial server on this machine.
std::vector<double> clickTimesThroughSocat(int clicks)
{
    PtyPair tv;
    const quint16 port = Loopback::freePort();
    QProcess socat;
    socat.start(QStringLiteral("socat"), {QStringLiteral("TCP-LISTEN:%1,bind=127.0.0.1,reuseaddr,fork").arg(port),
                                          QStringLiteral("FILE:%1,raw,echo=0").arg(tv.slavePath())});
    if (!socat.waitForStarted(5000)) {
        std::fprintf(stderr, "socat did not start (Debian package socat)\n");
        return {};
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    WindowFixture fixture(QStringLiteral("[RC]\r\nCB1=tcp://127.0.0.1:%1\r\n").arg(port).toLatin1());
    MainWindow &w = fixture.create();
    // The first frame also connects; that is not what a click costs afterwards.
    w.link().send(QByteArray("warm-up"));
    tv.readUntilQuiet(std::chrono::milliseconds(300), std::chrono::milliseconds(3000));
    const std::vector<double> ms = clickTimes(w, tv, clicks).clicks;
    socat.terminate();
    socat.waitForFinished(3000);
    return ms;
}

QByteArray line(const char *label, const std::vector<double> &ms)
{
    char text[200];
    std::snprintf(text, sizeof text, "  %smedian %.3f ms   p90 %.3f ms   min %.3f ms   max %.3f ms", label,
                  percentile(ms, 0.5), percentile(ms, 0.9), percentile(ms, 0.0), percentile(ms, 1.0));
    return text;
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
#ifdef Q_OS_WIN
        // The Windows SDK is built without FreeType, and Qt's offscreen platform needs it; the
        // minimal platform with the system's own fonts draws into memory the same way.
        qputenv("QT_QPA_PLATFORM", "minimal:enable_fonts");
#else
        qputenv("QT_QPA_PLATFORM", "offscreen");
#endif
    }
    QApplication app(argc, argv);
    const int clicks = argc > 1 ? std::max(1, std::atoi(argv[1])) : 200;
    const bool network = argc > 2 && std::strcmp(argv[2], "network") == 0;

    Times direct;
    {
        WindowFixture fixture;
        MainWindow &w = fixture.create();
        if (!fixture.pty.isValid()) {
            std::fprintf(stderr, "no pseudo-terminal\n");
            return 1;
        }
        direct = clickTimes(w, fixture.pty, clicks, true);
    }
    if (direct.clicks.empty())
        return 1;
    const double keyCost = percentile(direct.keys, 0.5) - percentile(direct.clicks, 0.5);
    char keyLine[160];
    std::snprintf(keyLine, sizeof keyLine,
                  "  a key costs %+.3f ms at the median beside a click (goal: at most +0.1 ms)\n", keyCost);
    QByteArray report = QByteArray("click -> first byte on the pty, ") + QByteArray::number(clicks)
                        + " clicks over the 42 keys\n" + line("", direct.clicks) + "   (goal: median <= 2 ms)\n"
                        + "keyboard key -> first byte on the pty, " + QByteArray::number(clicks)
                        + " presses over the keys that have one, in turns with the clicks\n" + line("", direct.keys)
                        + "\n" + keyLine;
    if (network) {
        const std::vector<double> viaNetwork = clickTimesThroughSocat(clicks);
        if (viaNetwork.empty()) {
            report += "  tcp:// port: no byte came through socat\n";
        } else {
            char cost[160];
            std::snprintf(cost, sizeof cost, "  the network port costs %+.3f ms at the median (goal: at most +1 ms)\n",
                          percentile(viaNetwork, 0.5) - percentile(direct.clicks, 0.5));
            report += "through a tcp:// port to socat, which writes to a pty\n" + line("", viaNetwork) + "\n" + cost;
        }
    }
    std::fputs(report.constData(), stdout);
    if (argc > 2 && !network) {
        // Under Wine a program's redirected standard output may never arrive: the report goes to a
        // file as well.
        QFile file(QString::fromLocal8Bit(argv[2]));
        if (file.open(QIODevice::WriteOnly))
            file.write(report);
    }
    return percentile(direct.clicks, 0.5) <= 2.0 && keyCost <= 0.1 ? 0 : 3;
}
