// The system helpers on POSIX, on real descriptors: a wait that signals interrupt goes on for the
// time that is left, a deadline that has passed still looks once without waiting, and a write that
// finds no room waits for the reader, on a socket and on a terminal alike.
#include "platform/pollwait.h"
#include "platform/writeall.h"

#include <QtTest>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <pthread.h>
#include <pty.h>
#include <signal.h>
#include <sys/socket.h>
#include <termios.h>
#include <thread>
#include <unistd.h>
#include <utility>

using namespace std::chrono_literals;

namespace {

std::atomic<int> g_signals{0};

void countSignal(int)
{
    g_signals.fetch_add(1);
}

// While `active`, interrupts whatever system call the constructing thread sits in, every few
// milliseconds, until stopped.
class Interrupter
{
public:
    explicit Interrupter(bool active)
    {
        if (!active)
            return;
        m_thread = std::thread([this, target = ::pthread_self()] {
            while (!m_stop.load()) {
                ::pthread_kill(target, SIGUSR1);
                std::this_thread::sleep_for(2ms);
            }
        });
    }
    ~Interrupter() { stop(); }

    void stop()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
    }

private:
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

QDeadlineTimer deadlineIn(int ms)
{
    return ms < 0 ? QDeadlineTimer(QDeadlineTimer::Forever) : QDeadlineTimer(std::chrono::milliseconds(ms));
}

// Waits (bounded) until the waiting thread has been interrupted a few times.
void awaitInterruptions(int from)
{
    for (int i = 0; i < 5000 && g_signals.load() < from + 5; ++i)
        std::this_thread::sleep_for(1ms);
}

void setNonBlocking(int fd)
{
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
}

// Writes until the descriptor has stayed full for a while: a terminal's bytes move on in the
// background, so the first refusal does not yet mean full. Returns how many bytes went in.
qsizetype fill(int fd)
{
    const QByteArray chunk(256, 'f');
    qsizetype written = 0;
    for (int refused = 0; refused < 10;) {
        const ssize_t n = ::write(fd, chunk.constData(), chunk.size());
        if (n > 0) {
            written += n;
            refused = 0;
        } else {
            ++refused;
            std::this_thread::sleep_for(2ms);
        }
    }
    return written;
}

// Reads `count` bytes from `fd`, giving up when nothing comes for ten seconds.
QByteArray readCount(int fd, qsizetype count)
{
    QByteArray bytes;
    char buffer[4096];
    while (bytes.size() < count) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 10000) <= 0)
            break;
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n > 0)
            bytes.append(buffer, n);
        else if (n == 0 || errno != EINTR)
            break;
    }
    return bytes;
}

enum class Kind { Socket, Terminal };
enum class Reader {
    Reads, // the reader reads everything, once the write has had to wait
    Never,
    Closed, // the reading end is gone before the write
};

// Two connected descriptors: the writing end (non-blocking, as every port's is) and the reading end.
struct DescriptorPair
{
    int writer = -1;
    int reader = -1;

    explicit DescriptorPair(Kind kind)
    {
        if (kind == Kind::Socket) {
            int ends[2];
            if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0)
                return;
            writer = ends[0];
            reader = ends[1];
            const int small = 4096;
            ::setsockopt(writer, SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
        } else {
            // The program writes to the device's end of a terminal and the television reads the
            // other: here the slave is written and the master read.
            int master = -1;
            int slave = -1;
            if (::openpty(&master, &slave, nullptr, nullptr, nullptr) != 0)
                return;
            termios tio{};
            ::tcgetattr(slave, &tio);
            ::cfmakeraw(&tio);
            ::tcsetattr(slave, TCSANOW, &tio);
            writer = slave;
            reader = master;
        }
        setNonBlocking(writer);
    }
    ~DescriptorPair()
    {
        closeReader();
        if (writer >= 0)
            ::close(writer);
    }
    void closeReader()
    {
        if (reader >= 0)
            ::close(std::exchange(reader, -1));
    }
};

} // namespace

Q_DECLARE_METATYPE(Kind)
Q_DECLARE_METATYPE(Reader)
Q_DECLARE_METATYPE(WriteResult)

class PlatformCallsTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // No SA_RESTART: every blocking call that the signal meets fails with EINTR.
        struct sigaction action{};
        action.sa_handler = countSignal;
        sigemptyset(&action.sa_mask);
        QCOMPARE(::sigaction(SIGUSR1, &action, nullptr), 0);
        // A write to a socket whose peer has gone must survive the signal's default action, which
        // ends the process (a shell or a test runner may have left it ignored).
        ::signal(SIGPIPE, SIG_DFL);
    }

    void pollUntilDeadline_data()
    {
        QTest::addColumn<bool>("readyBefore");
        QTest::addColumn<int>("deadlineMs"); // -1: no deadline
        QTest::addColumn<bool>("interrupted");
        QTest::addColumn<bool>("readyLater");
        QTest::addColumn<int>("expected");

        QTest::newRow("deadline past, ready: looks once and reports it") << true << 0 << false << false << 1;
        QTest::newRow("deadline past, nothing ready: no wait") << false << 0 << false << false << 0;
        QTest::newRow("interrupted, then ready") << false << 10000 << true << true << 1;
        QTest::newRow("interrupted until the deadline passes") << false << 200 << true << false << 0;
        QTest::newRow("no deadline, interrupted, then ready") << false << -1 << true << true << 1;
    }

    void pollUntilDeadline()
    {
        QFETCH(bool, readyBefore);
        QFETCH(int, deadlineMs);
        QFETCH(bool, interrupted);
        QFETCH(bool, readyLater);
        QFETCH(int, expected);

        int ends[2];
        QCOMPARE(::pipe2(ends, O_NONBLOCK | O_CLOEXEC), 0);
        if (readyBefore)
            QCOMPARE(::write(ends[1], "r", 1), ssize_t(1));
        const QDeadlineTimer deadline = deadlineIn(deadlineMs);
        const int signalsBefore = g_signals.load();
        Interrupter interrupter(interrupted);
        std::thread writer;
        if (readyLater) {
            writer = std::thread([&] {
                awaitInterruptions(signalsBefore);
                [[maybe_unused]] const ssize_t n = ::write(ends[1], "r", 1);
            });
        }

        pollfd p{ends[0], POLLIN, 0};
        const int result = pollUntil(&p, 1, deadline);
        const int error = errno;
        interrupter.stop();
        if (writer.joinable())
            writer.join();
        ::close(ends[0]);
        ::close(ends[1]);

        QVERIFY2(result >= 0, qPrintable(QString::fromLocal8Bit(strerror(error))));
        QCOMPARE(result, expected);
        if (result == 0)
            QVERIFY2(deadline.hasExpired(), "the wait ended before its deadline");
        else
            QVERIFY(p.revents & POLLIN);
        if (interrupted)
            QVERIFY(g_signals.load() > signalsBefore);
    }

    void writeAllBytes_data()
    {
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<bool>("full");
        QTest::addColumn<Reader>("reader");
        QTest::addColumn<int>("deadlineMs"); // -1: no deadline
        QTest::addColumn<bool>("interrupted");
        QTest::addColumn<WriteResult>("expected");

        for (const Kind kind : {Kind::Socket, Kind::Terminal}) {
            const QByteArray name = kind == Kind::Socket ? "socket: " : "terminal: ";
            QTest::newRow(name + "room, deadline past: written without a wait")
                << kind << false << Reader::Reads << 0 << false << WriteResult::Written;
            QTest::newRow(name + "full, deadline past: no wait")
                << kind << true << Reader::Never << 0 << false << WriteResult::TimedOut;
            QTest::newRow(name + "full, nobody reads: the deadline ends the wait")
                << kind << true << Reader::Never << 100 << false << WriteResult::TimedOut;
            QTest::newRow(name + "full, then drained: waits and writes the rest")
                << kind << true << Reader::Reads << 10000 << false << WriteResult::Written;
            QTest::newRow(name + "full, interrupted, then drained")
                << kind << true << Reader::Reads << 10000 << true << WriteResult::Written;
            QTest::newRow(name + "full, no deadline, interrupted, then drained")
                << kind << true << Reader::Reads << -1 << true << WriteResult::Written;
        }
        // The process survives: no SIGPIPE.
        QTest::newRow("socket: peer gone") << Kind::Socket << false << Reader::Closed << 10000 << false
                                           << WriteResult::Failed;
    }

    void writeAllBytes()
    {
        QFETCH(Kind, kind);
        QFETCH(bool, full);
        QFETCH(Reader, reader);
        QFETCH(int, deadlineMs);
        QFETCH(bool, interrupted);
        QFETCH(WriteResult, expected);

        DescriptorPair pair(kind);
        QVERIFY(pair.writer >= 0 && pair.reader >= 0);
        const qsizetype filled = full ? fill(pair.writer) : 0;
        if (reader == Reader::Closed)
            pair.closeReader();
        // More than any buffer on the way takes, so a full descriptor cannot take it all at once.
        QByteArray payload(full ? 64 * 1024 : 100, Qt::Uninitialized);
        for (qsizetype i = 0; i < payload.size(); ++i)
            payload[i] = char('a' + i % 26);

        const QDeadlineTimer deadline = deadlineIn(deadlineMs);
        const int signalsBefore = g_signals.load();
        Interrupter interrupter(interrupted);
        QByteArray received;
        std::thread drain;
        if (reader == Reader::Reads) {
            drain = std::thread([&] {
                // Full descriptors are drained only once the write has had to wait.
                if (interrupted)
                    awaitInterruptions(signalsBefore);
                else if (full)
                    std::this_thread::sleep_for(50ms);
                received = readCount(pair.reader, filled + payload.size());
            });
        }

        const WriteResult result = writeAll(pair.writer, payload, deadline);
        interrupter.stop();
        if (result != WriteResult::Written && drain.joinable())
            pair.closeReader(); // ends the drain's wait for bytes that never come
        if (drain.joinable())
            drain.join();

        QCOMPARE(result, expected);
        if (result == WriteResult::TimedOut && deadlineMs != 0)
            QVERIFY2(deadline.hasExpired(), "gave up before the deadline");
        if (reader == Reader::Reads && result == WriteResult::Written) {
            QCOMPARE(received.size(), filled + payload.size());
            QCOMPARE(received.right(payload.size()), payload);
        }
        if (interrupted)
            QVERIFY(g_signals.load() > signalsBefore);
    }
};

QTEST_GUILESS_MAIN(PlatformCallsTest)
#include "tst_platformcalls.moc"
