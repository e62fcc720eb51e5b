// The set's answer to the window: a key is clicked, the frame read off the pty's master side, the
// answer written back as a television would ("c 01 OK02x"), and the time taken from just after the
// answer's last byte was written to the moment the light on the remote picture shows it.
//
// Then what a state question costs a key: a question ("ka 1 ff", as "Show TV state" sends them) is
// queued just before each click, and the click's frame is timed from the release to its first byte
// on the line, beside the same clicks without a question. The question may be on the line already
// and the key waits for it: at most one question's line time (its bytes at 9600 baud and the 50 ms
// pause).
//
//   <build>/bench/bench_answer [rounds=200]
#include "windowfixture.h"
#include "../stats.h"
#include "../volumeupclick.h"

#include "widgets/picturecontrol.h"
#include "widgets/signallight.h"

#include <QApplication>
#include <QMouseEvent>

#include <atomic>
#include <chrono>
#include <string>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

namespace {


void settle(MainWindow &w)
{
    const auto deadline = Clock::now() + 3s;
    while (!w.link().isIdle() && Clock::now() < deadline)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    std::this_thread::sleep_for(60ms);
    QCoreApplication::processEvents();
}

void report(const char *what, const std::vector<double> &ms)
{
    std::printf("  %-44s median %7.3f ms   p90 %7.3f ms   max %7.3f ms\n", what, median(ms), percentile(ms, 0.9),
                percentile(ms, 1.0));
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 200;
    WindowFixture fixture;
    MainWindow &w = fixture.create();
    auto *light = w.findChild<SignalLight *>(QStringLiteral("m_outcomeLight"));
    Clock::time_point lit;
    QObject::connect(light, &SignalLight::stateChanged, light, [&](SignalLight::State s) {
        if (s == SignalLight::State::Answered)
            lit = Clock::now();
    });

    std::vector<double> toLight;
    for (int i = 0; i < rounds; ++i) {
        clickVolumeUp(w);
        if (fixture.pty.readBytes(8, 3s) != "mc 1 02\r") {
            std::fprintf(stderr, "round %d: the frame did not come\n", i);
            return 1;
        }
        lit = {};
        fixture.pty.writeFromTv("c 01 OK02x");
        const auto answered = Clock::now();
        while (lit == Clock::time_point{} && Clock::now() - answered < 3s)
            QCoreApplication::processEvents(QEventLoop::AllEvents);
        if (lit == Clock::time_point{}) {
            std::fprintf(stderr, "round %d: the light stayed dark\n", i);
            return 1;
        }
        toLight.push_back(std::chrono::duration<double, std::milli>(lit - answered).count());
        settle(w);
    }

    // The same with the set on a thread of its own, as a real set is: the window's event loop runs
    // meanwhile, and the set answers at once, 50 ms or 200 ms after the frame's carriage return
    // (within and after the link's 50 ms of silence).
    std::vector<std::pair<int, std::vector<double>>> byDelay;
    for (const int delayMs : {0, 50, 200}) {
        std::vector<double> ms;
        for (int i = 0; i < rounds / 4 + 1; ++i) {
            lit = {};
            std::atomic<bool> heard = false;
            std::atomic<Clock::rep> answeredAt = 0;
            std::thread set([&] {
                if (fixture.pty.readBytes(8, 3s) != "mc 1 02\r")
                    return;
                std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
                fixture.pty.writeFromTv("c 01 OK02x");
                answeredAt = Clock::now().time_since_epoch().count();
                heard = true;
            });
            clickVolumeUp(w);
            const auto start = Clock::now();
            while ((!heard || lit == Clock::time_point{}) && Clock::now() - start < 3s)
                QCoreApplication::processEvents(QEventLoop::AllEvents);
            set.join();
            if (lit == Clock::time_point{} || !heard) {
                std::fprintf(stderr, "delay %d ms, round %d: the light stayed dark\n", delayMs, i);
                return 1;
            }
            const Clock::time_point answered{Clock::duration(answeredAt.load())};
            ms.push_back(std::chrono::duration<double, std::milli>(lit - answered).count());
            settle(w);
        }
        byDelay.emplace_back(delayMs, std::move(ms));
    }

    // Clicks after a question, and without one: release to the first byte of the click's frame.
    // Both frames are answered, so that the question's letter is free again for the next round.
    std::vector<double> plain;
    std::vector<double> afterQuestion;
    for (int i = 0; i < rounds; ++i) {
        const bool question = i % 2 == 1;
        fixture.pty.readAvailable();
        fixture.pty.clearTimed();
        if (question)
            w.link().send(QByteArray("ka 1 ff"), SerialLink::Origin::Question);
        std::this_thread::sleep_for(std::chrono::milliseconds(i % 11)); // anywhere in the question's time
        const auto released = Clock::now();
        clickVolumeUp(w);
        const QByteArray expected = question ? QByteArray("mc 1 02\rka 1 ff\r") : QByteArray("mc 1 02\r");
        QByteArray line;
        const auto deadline = Clock::now() + 3s;
        while (line.size() < expected.size() && Clock::now() < deadline)
            line += fixture.pty.readBytes(int(expected.size() - line.size()), 100ms);
        const qsizetype at = line.indexOf("mc");
        if (at < 0) {
            std::fprintf(stderr, "round %d: the click's frame did not come\n", i);
            return 1;
        }
        const Clock::time_point first = fixture.pty.timedBytes()[size_t(at)].when;
        (question ? afterQuestion : plain).push_back(std::chrono::duration<double, std::milli>(first - released).count());
        fixture.pty.writeFromTv(question ? "c 01 OK02xa 01 OK01x" : "c 01 OK02x");
        settle(w);
    }

    std::printf("The set's answer to the window (%d rounds, offscreen)\n", rounds);
    report("answer's last byte to the light", toLight);
    for (const auto &[delayMs, ms] : byDelay) {
        const std::string what = "the same, set on a thread, answer after " + std::to_string(delayMs) + " ms";
        report(what.c_str(), ms);
    }
    report("click to first byte, no question", plain);
    report("click to first byte, a question just queued", afterQuestion);
    const double questionLineTime = std::chrono::duration<double, std::milli>(SerialLink::lineTime(7)).count();
    std::printf("  one question's line time: %.3f ms\n", questionLineTime);
    return 0;
}
