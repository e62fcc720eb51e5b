// Relay benchmark, in one run:
//  1. latency: from a foreign client's connect() to the frame's carriage return on the server's
//     pty, for our Server (a WindowFixture window with "Server" clicked) and for
//     `socat TCP-LISTEN:<port>,reuseaddr,fork FILE:<pty slave>,raw`, measured alternately the same way;
//  2. burst: many clients, each sending one 7-byte command, against the pace of the line
//     (frame + 50 ms pause); every frame checked, peak memory growth sampled;
//  3. slow senders: as many connections as the server holds, less one for each of the client's
//     commands, each sending one byte a second, while one more client sends a command every two
//     seconds: that client's latency to its frame's carriage return on the pty, against one frame
//     per active connection plus one second, and the peak memory growth;
//  4. hostile peers, peak memory growth each: 2,000 idle connections begun at once; 1,000
//     connections begun at once, each sending a byte every 0.4 s once it stands; one client sending
//     50 MB as fast as it can;
//  5. a flood of short connections: another process (this program, started with --flood) opens
//     1,000 connections a second for 15 s, each sending its own 7-byte command and closing; the
//     server's peak memory growth and descriptors, its CPU time per frame written, every frame
//     checked, and how long a new client's command takes to reach the line once the flood stops.
//  6. idle peers: 100 connections from one host that send nothing and stay open, then one more
//     client: from its connect() to its frame's carriage return on the pty (five rounds).
//  7. a client's light: a client window (Client mode) against a server on a thread of its own that
//     answers each command at once; from the answer line written to the client's light showing it.
//  8. slow senders past the bound: 100 connections each sending one byte a second, more than the
//     server holds, while one more client sends a command every two seconds: that client's latency
//     to its frame's carriage return, against one frame of each other held connection plus one
//     second.
// All traffic is on 127.0.0.1; the window's serial port is a pseudo-terminal.
//
//   QT_QPA_PLATFORM=offscreen <build>/bench/bench_relay [runs=100] [burst clients=500] [sections=12345678]
#include "windowfixture.h"
#include "../memory.h"
#include "../stats.h"
#include "loopback.h"
#include "platform/writeall.h"

#include "widgets/gradientcheckbox.h"
#include "widgets/gradientradiobutton.h"
#include "widgets/signallight.h"
#include "relay/relayapi.h"
#include "remote/keytable.h"
#include "tvlink/seriallink.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTcpServer>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <functional>
#include <map>
#include <mutex>
#include <netinet/in.h>
#include <poll.h>
#include <set>
#include <sys/epoll.h>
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
    return writeAll(fd, QByteArrayView(data, qsizetype(size)), QDeadlineTimer(QDeadlineTimer::Forever))
           == WriteResult::Written;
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

// The flood's own text for attempt `n`: seven bytes, like a command, and unique, so that a frame
// mixed from two connections or cut short would show.
QByteArray floodText(int n)
{
    return QByteArray("f") + QByteArray::number(n).rightJustified(6, '0');
}

void raiseDescriptorLimit()
{
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) == 0) {
        limit.rlim_cur = limit.rlim_max;
        ::setrlimit(RLIMIT_NOFILE, &limit);
    }
}

// The flooding process: `rate` connection attempts a second for `seconds`, each a non-blocking
// connect() that sends its text as soon as the connection stands and closes. An attempt that has
// not connected when the flood ends is abandoned (closed); the kernel stops retrying it. Prints
// "attempts sent failed abandoned" on its standard output.
int runFlooder(quint16 port, int rate, int seconds)
{
    raiseDescriptorLimit();
    const int epoll = ::epoll_create1(EPOLL_CLOEXEC);
    std::map<int, int> pending; // descriptor -> attempt
    int attempts = 0, sent = 0, failed = 0;
    const auto start = Clock::now();
    const auto end = start + std::chrono::seconds(seconds);
    epoll_event events[256];
    for (auto now = Clock::now(); now < end; now = Clock::now()) {
        const long due = static_cast<long>(ms(now - start) * rate / 1000.0);
        while (attempts < due) {
            const int fd = connectTo(port, Connect::NoWait);
            if (fd < 0) {
                ++failed;
                ++attempts;
                continue;
            }
            epoll_event e{};
            e.events = EPOLLOUT;
            e.data.fd = fd;
            ::epoll_ctl(epoll, EPOLL_CTL_ADD, fd, &e);
            pending.emplace(fd, attempts++);
        }
        const int n = ::epoll_wait(epoll, events, 256, 1);
        for (int i = 0; i < n; ++i) {
            const int fd = events[i].data.fd;
            int error = 0;
            socklen_t length = sizeof error;
            ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length);
            const QByteArray text = floodText(pending[fd]);
            if (error == 0 && sendAll(fd, text.constData(), static_cast<size_t>(text.size())))
                ++sent;
            else
                ++failed;
            ::epoll_ctl(epoll, EPOLL_CTL_DEL, fd, nullptr);
            ::close(fd);
            pending.erase(fd);
        }
    }
    for (const auto &[fd, attempt] : pending)
        ::close(fd);
    std::printf("%d %d %d %zu\n", attempts, sent, failed, pending.size());
    return 0;
}

// Open descriptors of this process, the one that lists them left out.
int descriptorCount()
{
    DIR *dir = ::opendir("/proc/self/fd");
    if (!dir)
        return -1;
    int count = 0;
    while (const dirent *entry = ::readdir(dir))
        count += entry->d_name[0] != '.';
    ::closedir(dir);
    return count - 1;
}

// CPU time of this process so far, every thread, user and system.
double cpuMs()
{
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000.0
        + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1000.0;
}

// CPU time of the calling thread so far.
double threadCpuMs()
{
    rusage usage{};
    ::getrusage(RUSAGE_THREAD, &usage);
    return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000.0
        + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1000.0;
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
    // The flood runs in a process of its own, so that its sockets count neither in the server's
    // descriptors nor in its memory.
    if (argc == 5 && std::strcmp(argv[1], "--flood") == 0)
        return runFlooder(static_cast<quint16>(atoi(argv[2])), atoi(argv[3]), atoi(argv[4]));

    QApplication app(argc, argv);
    const QByteArray sections = argc > 3 ? QByteArray(argv[3]) : QByteArray("12345678");
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 100;
    const int burst = argc > 2 ? std::max(1, atoi(argv[2])) : 500;

    raiseDescriptorLimit();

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

    if (sections.contains('2'))
        runBurst(qPrintable(QStringLiteral("backlog %1, %2 held").arg(RelayServerApi::kBacklog).arg(RelayServerApi::kMaxConnections)));

    // ---- 3. Slow senders and one more client --------------------------------------------------
    // A television that reads all the time and notes when each carriage return came, and what
    // the frame before it was.
    struct Television
    {
        explicit Television(int master)
            : m_master(master)
            , m_thread([this] { run(); })
        {
        }
        ~Television() { finish(); }
        // Stops reading; returns the processor time the reading took.
        double finish()
        {
            stop = true;
            if (m_thread.joinable())
                m_thread.join();
            return m_cpuMs;
        }
        std::vector<std::pair<QByteArray, Clock::time_point>> frames()
        {
            std::lock_guard lock(mutex);
            return m_frames;
        }
        std::atomic<bool> stop{false};
        std::mutex mutex;

    private:
        void run()
        {
            const double cpuBefore = threadCpuMs();
            QByteArray partial;
            char buffer[65536];
            while (!stop) {
                pollfd p{m_master, POLLIN, 0};
                if (::poll(&p, 1, 20) <= 0)
                    continue;
                const ssize_t n = ::read(m_master, buffer, sizeof buffer);
                const auto now = Clock::now();
                std::lock_guard lock(mutex);
                for (ssize_t k = 0; k < n; ++k) {
                    if (buffer[k] == '\r') {
                        m_frames.emplace_back(partial, now);
                        partial.clear();
                    } else if (partial.size() < 64) {
                        partial.append(buffer[k]);
                    }
                }
            }
            m_cpuMs = threadCpuMs() - cpuBefore;
        }
        int m_master;
        double m_cpuMs = 0;
        std::vector<std::pair<QByteArray, Clock::time_point>> m_frames;
        std::thread m_thread;
    };

    // Peak resident memory while `work` runs, in KiB above what it was before.
    const auto peakGrowth = [](const std::function<void()> &work) {
        const long before = rssKiB();
        std::atomic<long> peak{before};
        std::atomic<bool> done{false};
        std::thread sampler([&] {
            while (!done) {
                peak = std::max(peak.load(), rssKiB());
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
        });
        work();
        done = true;
        sampler.join();
        return peak.load() - before;
    };
    // Every connection of the server closed, the link's queue empty: the next section starts clean.
    const auto settle = [&] {
        relayServer(w)->close();
        relayServer(w)->open();
        QElapsedTimer t;
        t.start();
        while ((!w.link().isIdle() || relayServer(w)->connectionCount() > 0) && t.elapsed() < 60000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        fixture.pty.readAvailable();
    };

    // `slowCount` connections each sending a byte a second, then one more client sending a command
    // every two seconds: each command's latency to its carriage return on the pty, and the peak
    // memory growth. Past the held-connection bound the slow ones that make way for newcomers are
    // dropped, as the server drops them; their peers do not come back.
    const auto slowSendersAndOneClient = [&](int slowCount, int commands, long &growth) {
        std::vector<double> waits;
        whileServing(app, [&] {
            Television tv(fixture.pty.masterFd());
            growth = peakGrowth([&] {
                std::atomic<bool> stop{false};
                std::vector<std::thread> slow;
                for (int t = 0; t < 4; ++t) {
                    slow.emplace_back([&, t] {
                        std::vector<int> fds;
                        for (int i = t; i < slowCount; i += 4)
                            fds.push_back(connectBlocking(ourPort));
                        // One byte a second on each connection, spread over the second.
                        while (!stop) {
                            for (int fd : fds) {
                                if (stop)
                                    break;
                                if (fd >= 0)
                                    ::send(fd, "s", 1, MSG_NOSIGNAL);
                                std::this_thread::sleep_for(std::chrono::milliseconds(1000 * 4 / slowCount));
                            }
                        }
                        for (int fd : fds)
                            ::close(fd);
                    });
                }
                std::this_thread::sleep_for(std::chrono::seconds(12)); // every connection busy
                std::vector<std::pair<QByteArray, Clock::time_point>> sent;
                for (int i = 0; i < commands; ++i) {
                    const QByteArray text = QByteArray("mc 1 ") + QByteArray::number(10 + i);
                    const auto at = Clock::now();
                    const int fd = connectBlocking(ourPort);
                    if (fd >= 0) {
                        sendAll(fd, text.constData(), static_cast<size_t>(text.size()));
                        ::close(fd);
                    }
                    sent.emplace_back(text, at);
                    std::this_thread::sleep_for(std::chrono::seconds(2));
                }
                // Until the last command is out (at most a minute more).
                const auto deadline = Clock::now() + std::chrono::seconds(60);
                while (Clock::now() < deadline) {
                    const auto frames = tv.frames();
                    if (std::any_of(frames.begin(), frames.end(), [&](const auto &f) { return f.first == sent.back().first; }))
                        break;
                    std::this_thread::sleep_for(std::chrono::milliseconds(50));
                }
                const auto frames = tv.frames();
                for (const auto &[text, at] : sent) {
                    const auto it = std::find_if(frames.begin(), frames.end(), [&](const auto &f) { return f.first == text; });
                    if (it != frames.end())
                        waits.push_back(ms(it->second - at));
                }
                stop = true;
                for (std::thread &t : slow)
                    t.join();
            });
        });
        return waits;
    };
    // The client's latencies against what the goal allows: one frame of each of `held` other
    // connections, as long as it takes on the line (the bytes one connection gathers between its
    // turns: about as many as seconds in a turn), and one second.
    const auto reportSlow = [](const std::vector<double> &waits, int commands, int held) {
        if (waits.empty()) {
            std::printf("  no command of the client came through\n");
            return;
        }
        const double turn = held * SerialLink::lineTime(0).count() / 1000.0;
        const double bytesPerTurn = std::ceil(turn / 1000.0);
        const double goal = held * SerialLink::lineTime(static_cast<qint64>(bytesPerTurn)).count() / 1000.0 + 1000.0;
        const double worst = *std::max_element(waits.begin(), waits.end());
        std::printf("  client's commands out %zu of %d: latency to the carriage return median %.0f ms, worst %.0f ms\n",
                    waits.size(), commands, median(waits), worst);
        std::printf("  goal: worst <= %d frames of %.0f bytes at 9600 baud and 50 ms each, plus 1 s = %.0f ms: %s\n", held,
                    bytesPerTurn, goal, worst <= goal ? "met" : "NOT met");
    };

    if (sections.contains('3')) {
        settle();
        // The server holds the slow connections and every command of the client at once: past its
        // bound a command would wait for one of them to go (section 8).
        constexpr int kCommands = 10;
        constexpr int kSlow = RelayServerApi::kMaxConnections - kCommands;
        long growth = 0;
        const std::vector<double> waits = slowSendersAndOneClient(kSlow, kCommands, growth);
        std::printf("%d connections sending a byte a second, one more client sending a command every 2 s\n", kSlow);
        reportSlow(waits, kCommands, kSlow);
        std::printf("  peak memory growth %.2f MiB (goal < 20 MiB)\n", growth / 1024.0);
    }

    // ---- 4. Hostile peers: memory --------------------------------------------------------------
    if (sections.contains('4')) {
        settle();
        long idle = 0;
        whileServing(app, [&] {
            idle = peakGrowth([&] {
                std::vector<int> fds;
                for (int i = 0; i < 2000; ++i)
                    fds.push_back(connectTo(ourPort, Connect::NoWait));
                std::this_thread::sleep_for(std::chrono::seconds(3));
                for (int fd : fds)
                    ::close(fd);
            });
        });
        std::printf("2,000 idle connections begun at once: peak memory growth %.2f MiB\n", idle / 1024.0);

        settle();
        long slowGrowth = 0;
        whileServing(app, [&] {
            Television tv(fixture.pty.masterFd());
            slowGrowth = peakGrowth([&] {
                std::atomic<bool> stop{false};
                std::vector<std::thread> senders;
                for (int t = 0; t < 4; ++t) {
                    senders.emplace_back([&, t] {
                        std::vector<int> fds;
                        for (int i = t; i < 1000; i += 4)
                            fds.push_back(connectTo(ourPort, Connect::NoWait));
                        const auto end = Clock::now() + std::chrono::seconds(20);
                        while (Clock::now() < end) {
                            for (int fd : fds)
                                if (fd >= 0)
                                    ::send(fd, "b", 1, MSG_NOSIGNAL | MSG_DONTWAIT);
                            std::this_thread::sleep_for(std::chrono::milliseconds(400));
                        }
                        for (int fd : fds)
                            ::close(fd);
                    });
                }
                for (std::thread &t : senders)
                    t.join();
            });
        });
        std::printf("1,000 connections begun at once, sending a byte every 0.4 s for 20 s: peak memory growth %.2f MiB\n",
                    slowGrowth / 1024.0);

        settle();
        long bulk = 0;
        whileServing(app, [&] {
            Television tv(fixture.pty.masterFd());
            bulk = peakGrowth([&] {
                const QByteArray chunk(1024 * 1024, 'z');
                const int fd = connectBlocking(ourPort);
                std::atomic<bool> done{false};
                std::thread sender([&] {
                    for (int i = 0; i < 50 && fd >= 0 && !done; ++i)
                        if (!sendAll(fd, chunk.constData(), static_cast<size_t>(chunk.size())))
                            break;
                });
                std::this_thread::sleep_for(std::chrono::seconds(15));
                done = true;
                ::shutdown(fd, SHUT_RDWR); // the sender, held back by the line, gives up
                sender.join();
                ::close(fd);
            });
        });
        std::printf("one client sending 50 MB as fast as it can, for 15 s: peak memory growth %.2f MiB\n", bulk / 1024.0);
    }
    // ---- 5. A flood of short connections --------------------------------------------------------
    if (sections.contains('5')) {
        settle();
        constexpr int kRate = 1000;
        constexpr int kSeconds = 15;
        // How long the new client is waited for once the flood has stopped.
        constexpr int kNewcomerWait = 60;
        const QByteArray newcomer("mc 1 41");
        const QByteArray floodCommand = QFile::encodeName(QCoreApplication::applicationFilePath()) + " --flood "
            + QByteArray::number(ourPort) + ' ' + QByteArray::number(kRate) + ' ' + QByteArray::number(kSeconds);
        const qsizetype errorsBefore = fixture.errors.size();
        // The server's connections, sampled on the thread that owns them.
        int heldPeak = 0;
        QTimer held;
        QObject::connect(
            &held, &QTimer::timeout, &app, [&] { heldPeak = std::max(heldPeak, relayServer(w)->connectionCount()); });
        held.start(50);

        const long rssBefore = rssKiB();
        const int fdBefore = descriptorCount();
        std::atomic<long> rssPeak{rssBefore};
        std::atomic<int> fdPeak{fdBefore};
        std::atomic<double> watchersCpu{0};
        int attempts = 0, sent = 0, failed = 0, abandoned = 0;
        double newcomerMs = -1, serverCpu = 0;
        std::vector<std::pair<QByteArray, Clock::time_point>> frames;
        Clock::time_point floodStart, floodEnd;
        whileServing(app, [&] {
            std::atomic<bool> done{false};
            // What the benchmark's own threads spend is not the server's: each counts its own.
            std::thread sampler([&] {
                const double before = threadCpuMs();
                while (!done) {
                    rssPeak = std::max(rssPeak.load(), rssKiB());
                    fdPeak = std::max(fdPeak.load(), descriptorCount());
                    std::this_thread::sleep_for(std::chrono::milliseconds(50));
                }
                watchersCpu = watchersCpu + threadCpuMs() - before;
            });
            const double cpuBefore = cpuMs();
            const double ownBefore = threadCpuMs();
            {
                Television tv(fixture.pty.masterFd());
                floodStart = Clock::now();
                if (FILE *flooder = ::popen(floodCommand.constData(), "r")) {
                    if (std::fscanf(flooder, "%d %d %d %d", &attempts, &sent, &failed, &abandoned) != 4)
                        std::fprintf(stderr, "the flooding process said nothing\n");
                    ::pclose(flooder);
                }
                floodEnd = Clock::now();
                const auto deadline = floodEnd + std::chrono::seconds(kNewcomerWait);
                const int fd = connectTo(ourPort, Connect::NoWait);
                const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
                const bool connected = fd >= 0 && Loopback::waitConnected(fd, wait);
                if (connected)
                    sendAll(fd, newcomer.constData(), static_cast<size_t>(newcomer.size()));
                if (fd >= 0)
                    ::close(fd);
                if (connected) {
                    while (Clock::now() < deadline) {
                        const auto seen = tv.frames();
                        const auto it = std::find_if(
                            seen.begin(), seen.end(), [&](const auto &f) { return f.first == newcomer; });
                        if (it != seen.end()) {
                            newcomerMs = ms(it->second - floodEnd);
                            break;
                        }
                        std::this_thread::sleep_for(std::chrono::milliseconds(20));
                    }
                }
                frames = tv.frames();
                watchersCpu = watchersCpu + tv.finish();
            }
            done = true;
            sampler.join();
            serverCpu = cpuMs() - cpuBefore - watchersCpu - (threadCpuMs() - ownBefore);
        });
        held.stop();
        // The flood's leftovers are not waited for.
        relayServer(w)->close();

        int intact = 0, duplicated = 0, broken = 0;
        QByteArrayList brokenTexts;
        std::set<QByteArray> seenTexts;
        for (const auto &[text, at] : frames) {
            const bool floodFrame = text.size() == 7 && text.startsWith('f') && text.mid(1).toInt() < attempts;
            if (!floodFrame && text != newcomer) {
                ++broken;
                brokenTexts.append(text.toPercentEncoding());
            } else if (!seenTexts.insert(text).second)
                ++duplicated;
            else
                ++intact;
        }
        const long growth = rssPeak - rssBefore;
        std::printf("flood: %d connections a second for %d s (%d attempts: %d sent their command, %d failed, "
                    "%d not connected when the flood ended)\n",
            kRate, kSeconds, attempts, sent, failed, abandoned);
        std::printf("  connections held by the server at most %d; descriptors at most %d (before %d; goal < 1024)\n",
            heldPeak, fdPeak.load(), fdBefore);
        std::printf("  peak memory growth %.2f MiB (goal < 20 MiB)\n", growth / 1024.0);
        std::printf("  frames on the line by the end %zu: intact %d, twice %d, mixed or cut %d\n", frames.size(),
            intact, duplicated, broken);
        if (broken > 0)
            std::printf("  mixed or cut: %s\n", brokenTexts.join(' ').left(400).constData());
        std::printf("  server CPU %.0f ms for %zu frames: %.3f ms a frame (goal <= 1 ms)\n", serverCpu, frames.size(),
            frames.empty() ? 0.0 : serverCpu / frames.size());
        if (newcomerMs >= 0)
            std::printf("  a new client's command on the line %.0f ms after the flood stopped (goal <= 21000 ms)\n",
                newcomerMs);
        else
            std::printf("  a new client's command NOT on the line within %d s after the flood stopped (goal 21 s)\n",
                kNewcomerWait);
        std::printf("  error boxes during the flood %lld: %s\n",
            static_cast<long long>(fixture.errors.size() - errorsBefore),
            qPrintable(fixture.errors.mid(errorsBefore).join(QStringLiteral(" | "))));
    }
    // ---- 6. Idle peers and one more client ---------------------------------------------------------
    if (sections.contains('6')) {
        constexpr int kIdle = 100;
        constexpr int kRounds = 5;
        std::vector<double> waits;
        int lost = 0;
        for (int round = 0; round < kRounds; ++round) {
            settle();
            whileServing(app, [&] {
                Television tv(fixture.pty.masterFd());
                std::vector<int> idle;
                for (int i = 0; i < kIdle; ++i)
                    idle.push_back(connectTo(ourPort, Connect::NoWait));
                for (int fd : idle)
                    if (fd >= 0)
                        Loopback::waitConnected(fd, std::chrono::seconds(5));
                // The idle ones held as the server takes them (well inside its idle time).
                std::this_thread::sleep_for(std::chrono::milliseconds(300));
                const QByteArray text = QByteArray("mc 1 ") + QByteArray::number(20 + round);
                const auto at = Clock::now();
                const int fd = connectBlocking(ourPort);
                if (fd >= 0) {
                    sendAll(fd, text.constData(), static_cast<size_t>(text.size()));
                    ::close(fd);
                }
                const auto deadline = at + std::chrono::seconds(30);
                bool seen = false;
                while (!seen && Clock::now() < deadline) {
                    const auto frames = tv.frames();
                    const auto it = std::find_if(frames.begin(), frames.end(), [&](const auto &f) { return f.first == text; });
                    if (it != frames.end()) {
                        waits.push_back(ms(it->second - at));
                        seen = true;
                    } else {
                        std::this_thread::sleep_for(std::chrono::milliseconds(5));
                    }
                }
                lost += seen ? 0 : 1;
                for (int idleFd : idle)
                    if (idleFd >= 0)
                        ::close(idleFd);
            });
        }
        std::printf("%d idle connections from one host held open, then one more client (%d rounds)\n", kIdle, kRounds);
        if (waits.empty())
            std::printf("  no frame of the client came through\n");
        else
            std::printf("  connect() to carriage return: median %.0f ms, worst %.0f ms, lost %d (goal <= 2000 ms)\n",
                median(waits), *std::max_element(waits.begin(), waits.end()), lost);
    }
    if (sections.contains('7')) {
        // A server on a thread of its own that answers each command at once and notes when its line
        // went out; on loopback that is when it reaches the client.
        const quint16 replyPort = freePort();
        const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
        const int on = 1;
        ::setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        sockaddr_in at{};
        at.sin_family = AF_INET;
        at.sin_port = htons(replyPort);
        at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::bind(listener, reinterpret_cast<sockaddr *>(&at), sizeof at) != 0 || ::listen(listener, 16) != 0) {
            std::fprintf(stderr, "the answering server does not listen\n");
            return 1;
        }
        std::atomic<bool> stop{false};
        std::atomic<Clock::rep> replied{0};
        std::thread answering([&] {
            const QByteArray line = "LGR1 answered c 01 OK02x\r\n";
            while (!stop) {
                pollfd p{listener, POLLIN, 0};
                if (::poll(&p, 1, 20) <= 0)
                    continue;
                const int fd = ::accept(listener, nullptr, nullptr);
                if (fd < 0)
                    continue;
                QByteArray frame;
                char buffer[64];
                while (frame.size() < 7) {
                    const ssize_t n = ::read(fd, buffer, sizeof buffer);
                    if (n <= 0)
                        break;
                    frame.append(buffer, n);
                }
                replied = Clock::now().time_since_epoch().count();
                sendAll(fd, line.constData(), static_cast<size_t>(line.size()));
                // Until the client closes, as it does once it has read the line.
                while (::read(fd, buffer, sizeof buffer) > 0) {
                }
                ::close(fd);
            }
        });

        WindowFixture clientFixture({}, replyPort);
        MainWindow &client = clientFixture.create();
        networkCheck(client)->click();
        clientRadio(client)->click();
        auto *light = client.findChild<SignalLight *>(QStringLiteral("m_outcomeLight"));
        const KeyTable::Key *volumeUp = nullptr;
        for (const KeyTable::Key &key : KeyTable::kKeys) {
            if (key.code == std::string_view(" 02"))
                volumeUp = &key;
        }
        std::vector<double> shown;
        int missed = 0;
        for (int i = 0; i < runs && light && volumeUp; ++i) {
            Clock::time_point lit{};
            const QMetaObject::Connection watch =
                QObject::connect(light, &SignalLight::stateChanged, &client, [&](SignalLight::State state) {
                    if (state == SignalLight::State::Answered)
                        lit = Clock::now();
                });
            replied = 0;
            remotePage(client)->pressKey(*volumeUp);
            QElapsedTimer waited;
            waited.start();
            while (lit == Clock::time_point{} && waited.elapsed() < 5000)
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
            QObject::disconnect(watch);
            if (lit == Clock::time_point{} || replied == 0) {
                ++missed;
                continue;
            }
            shown.push_back(ms(lit - Clock::time_point(Clock::duration(replied.load()))));
            // The light shows idle-to-outcome changes only: back to waiting with the next key.
            while (relayClient(client)->attempts() > 0 && waited.elapsed() < 5000)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        }
        stop = true;
        answering.join();
        ::close(listener);
        std::printf("a client's light after the server's answer reaches it, %zu keys\n", shown.size());
        if (shown.empty())
            std::printf("  no answer came through (missed %d)\n", missed);
        else
            std::printf("  answer line written to the light shown: median %.3f ms, p90 %.3f ms, missed %d (goal <= 5 ms "
                        "median)\n",
                        median(shown), percentile(shown, 0.9), missed);
    }
    // ---- 8. Slow senders past the bound ------------------------------------------------------
    if (sections.contains('8')) {
        settle();
        // More slow peers than the server holds: those beyond the bound wait in the backlog, and
        // each newcomer is taken in place of the longest held that can make way, the client's
        // commands too.
        constexpr int kCommands = 5;
        constexpr int kSlow = 100;
        long growth = 0;
        const std::vector<double> waits = slowSendersAndOneClient(kSlow, kCommands, growth);
        std::printf("%d connections sending a byte a second (the server holds %d), one more client sending a command "
                    "every 2 s\n",
                    kSlow, RelayServerApi::kMaxConnections);
        // The goal is one frame of each other held connection, as with the bound not yet reached.
        reportSlow(waits, kCommands, RelayServerApi::kMaxConnections - 1);
        std::printf("  peak memory growth %.2f MiB (goal < 20 MiB)\n", growth / 1024.0);
    }
    std::printf("error boxes %lld\n", static_cast<long long>(fixture.errors.size()));
    return 0;
}
