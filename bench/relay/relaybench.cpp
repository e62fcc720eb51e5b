// Relay benchmark, in one run:
//  1. latency: from a foreign client's connect() to the frame's carriage return on the server's
//     pty, for our Server (a WindowFixture window with "Server" clicked) and for
//     `socat TCP-LISTEN:<port>,reuseaddr,fork FILE:<pty slave>,raw`, measured alternately the same way;
//  2. burst: many clients, each sending one 7-byte command, against the pace of the line
//     (frame + 50 ms pause); every frame checked, peak memory growth sampled.
// All traffic is on 127.0.0.1; the window's serial port is a pseudo-terminal.
//
//   QT_QPA_PLATFORM=offscreen <build>/bench/bench_relay [runs=100] [burst clients=500]
#include "windowfixture.h"
#include "../stats.h"
#include "loopback.h"

#include "widgets/gradientcheckbox.h"
#include "widgets/gradientradiobutton.h"
#include "relay/relayapi.h"
#include "tvlink/seriallink.h"

#include <QApplication>
#include <QFile>
#include <QProcess>
#include <QTcpServer>

#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <mutex>
#include <netinet/in.h>
#include <poll.h>
#include <set>
#include <sys/resource.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

using Clock = std::chrono::steady_clock;

namespace {

double ms(Clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

long rssKiB()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    return 0;
}

int connectBlocking(quint16 port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr *>(&to), sizeof to) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

bool sendAll(int fd, const char *data, size_t size)
{
    size_t done = 0;
    while (done < size) {
        const ssize_t n = ::send(fd, data + done, size - done, MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

// One relay run: connect, send, close, then wait for the carriage return on the master side.
// Returns the milliseconds from connect() to the carriage return, or a negative value on failure.
// `frameMs` receives the milliseconds from the first byte of the frame to its carriage return.
double relayOnce(quint16 port, int master, const QByteArray &text, double &frameMs)
{
    const auto start = Clock::now();
    const int fd = connectBlocking(port);
    if (fd < 0)
        return -1;
    const bool ok = sendAll(fd, text.constData(), static_cast<size_t>(text.size()));
    ::close(fd);
    if (!ok)
        return -1;
    Clock::time_point first{};
    const auto deadline = start + std::chrono::seconds(5);
    char buffer[256];
    while (Clock::now() < deadline) {
        pollfd p{master, POLLIN, 0};
        if (::poll(&p, 1, 100) <= 0)
            continue;
        const ssize_t n = ::read(master, buffer, sizeof buffer);
        const auto now = Clock::now();
        if (n <= 0)
            continue;
        if (first == Clock::time_point{})
            first = now;
        if (std::find(buffer, buffer + n, '\r') != buffer + n) {
            frameMs = ms(now - first);
            return ms(now - start);
        }
    }
    return -1;
}

// Runs `work` on a thread while the main thread serves the event loop, until the work is done.
void whileServing(QApplication &app, const std::function<void()> &work)
{
    std::thread t([&] {
        work();
        QMetaObject::invokeMethod(&app, &QCoreApplication::quit, Qt::QueuedConnection);
    });
    app.exec();
    t.join();
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 100;
    const int burst = argc > 2 ? std::max(1, atoi(argv[2])) : 500;

    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) == 0) {
        limit.rlim_cur = limit.rlim_max;
        ::setrlimit(RLIMIT_NOFILE, &limit);
    }

    // Our server: the window as the program builds it, on a free port, "Server" clicked.
    const quint16 ourPort = freePort();
    WindowFixture fixture({}, ourPort);
    MainWindow &w = fixture.create();
    networkCheck(w)->click();
    serverRadio(w)->click();
    if (!relayServer(w) || !relayServer(w)->isListening()) {
        std::fprintf(stderr, "our server does not listen: %s\n", qPrintable(fixture.errors.join(u'\n')));
        return 1;
    }

    // The peer: socat forwarding each connection to its own pseudo-terminal.
    PtyPair socatPty;
    const quint16 socatPort = freePort();
    QProcess socat;
    socat.start(QStringLiteral("socat"), {QStringLiteral("TCP-LISTEN:%1,reuseaddr,fork").arg(socatPort),
                                          QStringLiteral("FILE:%1,raw").arg(socatPty.slavePath())});
    if (!socat.waitForStarted(5000)) {
        std::fprintf(stderr, "socat did not start\n");
        return 1;
    }
    for (int i = 0; i < 100; ++i) {
        const int fd = connectBlocking(socatPort);
        if (fd >= 0) {
            ::close(fd); // an empty connection writes nothing to the pty
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }

    // ---- 1. Latency, alternately ------------------------------------------------------------
    std::vector<double> ours, theirs, ourFrame, theirFrame;
    int failures = 0;
    const QByteArray command("mc 1 02");
    whileServing(app, [&] {
        for (int i = 0; i < runs; ++i) {
            double frame = 0;
            const double a = relayOnce(ourPort, fixture.pty.masterFd(), command, frame);
            if (a >= 0) {
                ours.push_back(a);
                ourFrame.push_back(frame);
            } else {
                ++failures;
            }
            // Past our server's 50 ms pause after the frame, so each run starts on a quiet line.
            std::this_thread::sleep_for(std::chrono::milliseconds(80));
            // socat adds nothing: its client sends the whole frame, so that the same eight bytes
            // reach the pty on both sides.
            const double b = relayOnce(socatPort, socatPty.masterFd(), command + '\r', frame);
            if (b >= 0) {
                theirs.push_back(b);
                theirFrame.push_back(frame);
            } else {
                ++failures;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    });
    socat.terminate();
    socat.waitForFinished(3000);

    if (ours.empty() || theirs.empty()) {
        std::fprintf(stderr, "no successful run (ours %zu, socat %zu)\n", ours.size(), theirs.size());
        return 1;
    }
    std::printf("relay latency, connect() to carriage return on the pty, %d runs each (ms)\n", runs);
    std::printf("  %-8s median %7.3f  p90 %7.3f  min %7.3f\n", "ours", median(ours), percentile(ours, 0.9),
                *std::min_element(ours.begin(), ours.end()));
    std::printf("  %-8s median %7.3f  p90 %7.3f  min %7.3f\n", "socat", median(theirs), percentile(theirs, 0.9),
                *std::min_element(theirs.begin(), theirs.end()));
    std::printf("  ratio ours/socat (medians) %.3f   failed runs %d\n", median(ours) / median(theirs), failures);
    std::printf("  frame on the pty, first byte to carriage return: ours %.3f ms, socat %.3f ms (medians)\n",
                median(ourFrame), median(theirFrame));

    // ---- 2. Burst ----------------------------------------------------------------------------
    // Each client sends its own 7-byte text, so a frame mixed from two clients would show.
    std::vector<QByteArray> texts;
    for (int i = 0; i < burst; ++i)
        texts.push_back(QByteArray("m") + QByteArray::number(i).rightJustified(6, '0'));

    auto runBurst = [&](const char *label) {
        std::mutex mutex;
        QByteArray line;
        std::vector<Clock::time_point> returns;
        std::atomic<bool> stop{false};
        std::thread television([&] {
            char buffer[65536];
            while (!stop) {
                pollfd p{fixture.pty.masterFd(), POLLIN, 0};
                if (::poll(&p, 1, 20) <= 0)
                    continue;
                const ssize_t n = ::read(fixture.pty.masterFd(), buffer, sizeof buffer);
                const auto now = Clock::now();
                std::lock_guard lock(mutex);
                for (ssize_t k = 0; k < n; ++k)
                    if (buffer[k] == '\r')
                        returns.push_back(now);
                if (n > 0)
                    line.append(buffer, n);
            }
        });
        const long rssBefore = rssKiB();
        std::atomic<long> rssPeak{rssBefore};
        std::thread sampler([&] {
            while (!stop) {
                rssPeak = std::max(rssPeak.load(), rssKiB());
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
        });
        std::set<QByteArray> written;
        const QMetaObject::Connection recorder = QObject::connect(
            &w.link(), &SerialLink::frameWritten, &w, [&](quint64, const QByteArray &text) { written.insert(text); });

        std::atomic<int> refused{0};
        const auto burstStart = Clock::now();
        whileServing(app, [&] {
            // Several clients at a time; each opens, sends its command and closes.
            constexpr int kOpeners = 8;
            std::vector<std::thread> openers;
            std::atomic<int> next{0};
            for (int t = 0; t < kOpeners; ++t) {
                openers.emplace_back([&] {
                    for (int i = next++; i < burst; i = next++) {
                        const int fd = connectBlocking(ourPort);
                        if (fd < 0 || !sendAll(fd, texts[i].constData(), 7))
                            ++refused;
                        if (fd >= 0)
                            ::close(fd);
                    }
                });
            }
            for (std::thread &t : openers)
                t.join();
            // Until every frame is out, or the line has been quiet for two seconds.
            auto lastSeen = Clock::now();
            size_t seen = 0;
            while (Clock::now() - lastSeen < std::chrono::seconds(2)) {
                {
                    std::lock_guard lock(mutex);
                    if (static_cast<int>(returns.size()) >= burst - refused)
                        break;
                    if (returns.size() != seen) {
                        seen = returns.size();
                        lastSeen = Clock::now();
                    }
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
        });
        stop = true;
        television.join();
        sampler.join();
        QObject::disconnect(recorder);

        const double total = returns.empty() ? 0 : ms(returns.back() - burstStart);
        QList<QByteArray> frames = line.split('\r');
        frames.removeLast();
        std::set<QByteArray> expected(texts.begin(), texts.end());
        int good = 0, mixed = 0;
        for (const QByteArray &f : frames) {
            if (expected.erase(f))
                ++good;
            else
                ++mixed;
        }
        int neverWritten = 0;
        for (const QByteArray &m : expected)
            neverWritten += written.count(m) ? 0 : 1;
        // The line's own pace: each frame as long as it takes on the pty, then the pause after it.
        const double frameMs = median(ourFrame);
        const double pace = burst * (frameMs + 50.0);
        std::printf("burst of %d clients, one 7-byte command each, %s\n", burst, label);
        std::printf("  frames on the line %lld: intact %d, mixed or unknown %d, missing %zu (never reached the server's "
                    "link: %d), clients refused %d\n",
                    static_cast<long long>(frames.size()), good, mixed, expected.size(), neverWritten, refused.load());
        std::printf("  total %.0f ms; line pace %d x (%.3f ms frame write + 50 ms) = %.0f ms: ratio %.4f\n", total,
                    burst, frameMs, pace, total / pace);
        std::printf("  (a real 9600-baud line adds 8.33 ms per 8-byte frame: %d x 58.33 ms = %.0f ms)\n", burst,
                    burst * (8 * 10 * 1000.0 / 9600 + 50.0));
        std::printf("  peak memory growth %.2f MiB (RSS %ld -> peak %ld KiB)\n", (rssPeak - rssBefore) / 1024.0,
                    rssBefore, rssPeak.load());
    };

    runBurst("backlog 128");
    std::printf("error boxes %lld\n", static_cast<long long>(fixture.errors.size()));
    return 0;
}
