// The cost of the network port at the start of a frame: from the frame's purge to its first byte
// readable on a pseudo-terminal's master side, (a) with the serial port on the pty itself and (b)
// with the network port writing to `socat TCP-LISTEN:<port>,fork FILE:<pty slave>,raw`, which
// forwards to a pty of its own. Frames alternate between the two, each followed by the link's
// 50 ms pause; the network port's first frame (its connection) is reported apart.
//
//   <build>/bench/bench_networkport [frames=200]
#include "../stats.h"
#include "loopback.h"
#include "ptypair.h"

#include "tvlink/networkport.h"
#include "tvlink/serialport.h"

#include <QCoreApplication>
#include <QProcess>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <poll.h>
#include <thread>
#include <unistd.h>

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

namespace {

// Stamps the moment the first byte becomes readable on the master side, from a thread of its own.
class ArrivalWatch
{
public:
    explicit ArrivalWatch(int masterFd)
        : m_thread([this, masterFd] {
            char buffer[256];
            while (!m_stop) {
                pollfd p {masterFd, POLLIN, 0};
                if (::poll(&p, 1, 20) <= 0)
                    continue;
                Clock::rep expected = 0;
                m_first.compare_exchange_strong(expected, Clock::now().time_since_epoch().count());
                while (::read(masterFd, buffer, sizeof buffer) > 0) { }
            }
        })
    {
    }
    ~ArrivalWatch()
    {
        m_stop = true;
        m_thread.join();
    }
    void reset() { m_first = 0; }
    // Milliseconds from `start` to the first byte, or -1 when none came within two seconds.
    double since(Clock::time_point start)
    {
        const auto deadline = Clock::now() + 2s;
        while (m_first == 0 && Clock::now() < deadline)
            std::this_thread::sleep_for(50us);
        if (m_first == 0)
            return -1;
        const Clock::time_point first {Clock::duration {m_first.load()}};
        return std::chrono::duration<double, std::milli>(first - start).count();
    }

private:
    std::atomic<bool> m_stop {false};
    std::atomic<Clock::rep> m_first {0};
    std::thread m_thread;
};

// One frame as the link writes it; milliseconds to its first byte.
double frameToFirstByte(SerialPort &port, ArrivalWatch &watch, const QByteArray &text)
{
    watch.reset();
    const auto start = Clock::now();
    port.beginFrame(true);
    for (const char byte : text + '\r')
        port.writeByte(byte, 50ms);
    const double ms = watch.since(start);
    std::this_thread::sleep_for(50ms);
    return ms;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const int frames = argc > 1 ? std::max(1, std::atoi(argv[1])) : 200;

    PtyPair directPty;
    PtyPair socatPty;
    if (!directPty.isValid() || !socatPty.isValid()) {
        std::fprintf(stderr, "no pseudo-terminal\n");
        return 1;
    }
    const quint16 port = freePort();
    QProcess socat;
    socat.start(QStringLiteral("socat"),
        {QStringLiteral("TCP-LISTEN:%1,bind=127.0.0.1,reuseaddr,fork").arg(port),
            QStringLiteral("FILE:%1,raw,echo=0").arg(socatPty.slavePath())});
    if (!socat.waitForStarted(5000)) {
        std::fprintf(stderr, "socat did not start\n");
        return 1;
    }
    // Wait until socat listens; an empty connection writes nothing to the pty.
    for (int i = 0; i < 100; ++i) {
        const int fd = connectTo(port, Connect::Blocking);
        if (fd >= 0) {
            ::close(fd);
            break;
        }
        std::this_thread::sleep_for(50ms);
    }

    auto direct = createSerialPort([&](const QString &) { return directPty.slavePath(); });
    NetworkPort network;
    if (!direct->open(QStringLiteral("Com1")) || !network.open(QStringLiteral("tcp://127.0.0.1:%1").arg(port))) {
        std::fprintf(stderr, "a port did not open\n");
        return 1;
    }
    ArrivalWatch directWatch(directPty.masterFd());
    ArrivalWatch socatWatch(socatPty.masterFd());

    const QByteArray command("mc 1 02");
    const double connecting = frameToFirstByte(network, socatWatch, command);
    std::vector<double> ours, overNetwork;
    int lost = 0;
    for (int i = 0; i < frames; ++i) {
        const double a = frameToFirstByte(*direct, directWatch, command);
        const double b = frameToFirstByte(network, socatWatch, command);
        if (a < 0 || b < 0) {
            ++lost;
            continue;
        }
        ours.push_back(a);
        overNetwork.push_back(b);
    }
    socat.terminate();
    socat.waitForFinished(3000);
    if (ours.empty()) {
        std::fprintf(stderr, "no frame arrived\n");
        return 1;
    }

    const double extra = median(overNetwork) - median(ours);
    std::printf("frame start -> first byte on a pty, %zu frames each, alternately (ms)\n", ours.size());
    std::printf("  %-22s median %7.3f  p90 %7.3f  min %7.3f\n", "serial port on the pty", median(ours),
        percentile(ours, 0.9), percentile(ours, 0.0));
    std::printf("  %-22s median %7.3f  p90 %7.3f  min %7.3f\n", "network port + socat", median(overNetwork),
        percentile(overNetwork, 0.9), percentile(overNetwork, 0.0));
    std::printf("  first network frame, connection included: %.3f ms   frames lost: %d\n", connecting, lost);
    std::printf("  network port costs %.3f ms more at the median (goal: <= 1 ms)\n", extra);
    return extra <= 1.0 ? 0 : 3;
}
