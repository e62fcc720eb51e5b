// Ten sets on one line, each answering its own Set ID 0.15 s after a frame's carriage return, on a
// thread of their own as real sets are; the window asks their state in rotation ("Check all", again
// whenever a round ends), one question at a time.
//
// - A click's frame, from the mouse release to its first byte on the line, beside one question's
//   line time (its bytes at 9600 baud and the 50 ms pause): a click waits for one question at most.
// - A round of the whole roster: its time beside the line time of its questions plus each set's
//   answer delay (a silent set costs its answer time-out instead).
// - The window's memory with the ten sets beside it without a roster.
//
//   <build>/bench/bench_sets [clicks=200]
#include "../memory.h"
#include "../stats.h"
#include "../volumeupclick.h"
#include "windowfixture.h"

#include "app/setswindow.h"
#include "tvlink/setroster.h"
#include "widgets/picturecontrol.h"

#include <QApplication>
#include <QFile>
#include <QMouseEvent>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

namespace {

constexpr int kSets = 10;
constexpr auto kAnswerDelay = 150ms;

// The sets: every frame read off the line with the time its first byte came; each set answers its
// own ID after the delay, with the state it holds.
class Line
{
public:
    explicit Line(PtyPair &pty)
        : m_pty(pty)
        , m_thread([this] { run(); })
    {
    }
    ~Line()
    {
        m_stop = true;
        m_thread.join();
    }

    struct Frame
    {
        QByteArray text;
        Clock::time_point firstByte;
    };
    std::vector<Frame> frames()
    {
        std::lock_guard lock(m_mutex);
        return m_frames;
    }

private:
    void run()
    {
        QByteArray partial;
        Clock::time_point first;
        std::deque<std::pair<Clock::time_point, QByteArray>> due;
        while (!m_stop) {
            const QByteArray b = m_pty.readBytes(1, 5ms);
            const auto now = Clock::now();
            while (!due.empty() && due.front().first <= now) {
                m_pty.writeFromTv(due.front().second);
                due.pop_front();
            }
            // Bytes come as the line delivers them, several at a time.
            for (const char c : b) {
                if (partial.isEmpty())
                    first = now;
                if (c != '\r') {
                    partial += c;
                    continue;
                }
                const QList<QByteArray> fields = partial.split(' ');
                {
                    std::lock_guard lock(m_mutex);
                    m_frames.push_back({partial, first});
                }
                bool ok = false;
                const int id = fields.size() >= 3 ? fields[1].toInt(&ok, 16) : 0;
                if (ok && id >= 1 && id <= kSets) {
                    QByteArray data = fields[2].toLower();
                    if (data == "ff") {
                        const QByteArray command = partial.left(2);
                        data = command == "ka" ? "01" : command == "kf" ? "0a" : command == "ke" ? "01" : "90";
                    }
                    due.emplace_back(
                        now + kAnswerDelay, QByteArray(1, partial[1]) + ' ' + fields[1] + " OK" + data + 'x');
                }
                partial.clear();
            }
        }
    }

    PtyPair &m_pty;
    std::atomic<bool> m_stop = false;
    std::mutex m_mutex;
    std::vector<Frame> m_frames;
    std::thread m_thread;
};

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const int clicks = argc > 1 ? std::atoi(argv[1]) : 200;

    // One set first, for the memory a set adds: the others join, and a round asks them all.
    WindowFixture fixture;
    fixture.writeIni("[RC]\r\nEd1=01\r\nSets=1\r\n");
    MainWindow &w = fixture.create();
    auto *sets = w.findChild<SetsWindow *>(QStringLiteral("m_setsWindow"));
    if (!sets) {
        std::fprintf(stderr, "the roster did not load\n");
        return 1;
    }
    Line line(fixture.pty);
    const auto round = [&] {
        const auto start = Clock::now();
        sets->checkAll();
        while (sets->rotation().isBusy() && Clock::now() - start < 60s)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    };
    round();
    const long oneSet = rssKiB();
    for (int id = 2; id <= kSets; ++id)
        sets->addSet(id, QStringLiteral("Set number %1").arg(id));
    const double roundMs = round();
    round();
    const long allSets = rssKiB();
    const double questionLineMs = std::chrono::duration<double, std::milli>(SerialLink::lineTime(8)).count();
    const double roundBound
        = kSets * 4 * (questionLineMs + std::chrono::duration<double, std::milli>(kAnswerDelay).count());
    // Two sets of the roster that are not on the line: each costs its answer time-out and one
    // question's line time, not a round's.
    constexpr int kAbsent = 2;
    for (int id = kSets + 1; id <= kSets + kAbsent; ++id)
        sets->addSet(id, QStringLiteral("Absent %1").arg(id));
    const double withAbsentMs = round();
    const double withAbsentBound = roundBound
        + kAbsent * (questionLineMs + std::chrono::duration<double, std::milli>(w.link().answerTimeout()).count());
    for (int id = kSets + 1; id <= kSets + kAbsent; ++id)
        sets->removeSet(id);

    // Clicks while the rotation goes on.
    std::vector<double> toLine;
    for (int i = 0; i < clicks; ++i) {
        if (!sets->rotation().isBusy())
            sets->checkAll();
        // Anywhere in a question's time.
        const auto wait = Clock::now() + std::chrono::milliseconds(40 + i % 37);
        while (Clock::now() < wait)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
        const size_t seen = line.frames().size();
        const auto released = Clock::now();
        clickVolumeUp(w);
        std::optional<Clock::time_point> first;
        const auto deadline = Clock::now() + 3s;
        while (!first && Clock::now() < deadline) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
            const auto frames = line.frames();
            for (size_t k = seen; k < frames.size(); ++k) {
                if (frames[k].text.startsWith("mc 01 02"))
                    first = frames[k].firstByte;
            }
        }
        if (!first) {
            std::fprintf(stderr, "click %d: the frame did not come\n", i);
            return 1;
        }
        toLine.push_back(std::chrono::duration<double, std::milli>(*first - released).count());
    }

    std::printf("Ten sets on one line, state asked in rotation (%d clicks, offscreen)\n", clicks);
    std::printf("  click to first byte: median %.3f ms   p99 %.3f ms   max %.3f ms\n", median(toLine),
        percentile(toLine, 0.99), percentile(toLine, 1.0));
    std::printf("  one question's line time: %.3f ms\n", questionLineMs);
    std::printf("  a round of %d sets (%d questions): %.0f ms; line time and answer delays: %.0f ms\n", kSets,
        kSets * 4, roundMs, roundBound);
    std::printf("  the same with %d absent sets: %.0f ms; line time, answer delays and their time-outs: %.0f ms\n",
        kAbsent, withAbsentMs, withAbsentBound);
    std::printf("  memory: %+ld KiB for %d more sets (%.1f KiB per set)\n", allSets - oneSet, kSets - 1,
        double(allSets - oneSet) / (kSets - 1));
    return 0;
}
