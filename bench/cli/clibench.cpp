// From process start to the first byte on the line: `lg-remote --send` beside a minimal Qt Core
// program that opens the same pty and writes one byte, in turns, so that both see the same machine.
// The time runs from just before the process is spawned to the moment the byte is readable on the
// pty's master side. The command line runs as a user's would: no window holds the port, so it
// looks for one (its socket is not there), reads Tv.ini, opens and sets up the port, writes.
// Then the hand-over: the window runs and holds the pty, and the command line hands its frame to
// it, started with the session's XDG_RUNTIME_DIR and without one (as from cron or a bare ssh), in
// turns; the window's own program and module run from a folder of their own.
//
//   <build>/bench/bench_cli [runs=100]
#include "ptypair.h"
#include "../stats.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <csignal>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <vector>

extern char **environ;

using Clock = std::chrono::steady_clock;

namespace {

// Milliseconds from the spawn to the first byte, or -1.
double firstByte(PtyPair &pty, std::vector<QByteArray> args, char **environment = environ)
{
    pty.readAvailable();
    std::vector<char *> argv;
    for (QByteArray &a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    // What the programs print (the command line's "no answer") is not the benchmark's.
    posix_spawn_file_actions_t quiet;
    ::posix_spawn_file_actions_init(&quiet);
    ::posix_spawn_file_actions_addopen(&quiet, 1, "/dev/null", O_WRONLY, 0);
    ::posix_spawn_file_actions_addopen(&quiet, 2, "/dev/null", O_WRONLY, 0);
    const auto start = Clock::now();
    pid_t pid = 0;
    const int spawned = ::posix_spawn(&pid, argv[0], &quiet, nullptr, argv.data(), environment);
    ::posix_spawn_file_actions_destroy(&quiet);
    if (spawned != 0)
        return -1;
    pollfd p{pty.masterFd(), POLLIN, 0};
    const int ready = ::poll(&p, 1, 5000);
    const auto arrived = Clock::now();
    int status = 0;
    ::waitpid(pid, &status, 0);
    pty.readAvailable();
    return ready > 0 ? std::chrono::duration<double, std::milli>(arrived - start).count() : -1;
}

// This process's environment with XDG_RUNTIME_DIR set to `runtime`, or without it when empty.
std::vector<QByteArray> environmentWith(const QByteArray &runtime)
{
    std::vector<QByteArray> out;
    for (char **e = environ; *e; ++e)
        if (!QByteArray(*e).startsWith("XDG_RUNTIME_DIR="))
            out.emplace_back(*e);
    if (!runtime.isEmpty())
        out.push_back("XDG_RUNTIME_DIR=" + runtime);
    return out;
}

std::vector<char *> pointers(std::vector<QByteArray> &strings)
{
    std::vector<char *> out;
    for (QByteArray &s : strings)
        out.push_back(s.data());
    out.push_back(nullptr);
    return out;
}

int handOver(int runs)
{
    PtyPair pty;
    const QByteArray device = pty.slavePath().toLocal8Bit();
    QTemporaryDir dir;
    const QString program = dir.filePath(QStringLiteral("lg-remote"));
    QFile::copy(QStringLiteral(LG_PROGRAM_FILE), program);
    QFile::copy(QStringLiteral(LG_WINDOW_MODULE_FILE),
                dir.filePath(QFileInfo(QStringLiteral(LG_WINDOW_MODULE_FILE)).fileName()));
    QFile ini(dir.filePath(QStringLiteral("Tv.ini")));
    ini.open(QIODevice::WriteOnly);
    ini.write("[RC]\r\nCB1=" + device + "\r\n");
    ini.close();
    std::vector<QByteArray> windowEnvironment = environmentWith(qgetenv("XDG_RUNTIME_DIR"));
    windowEnvironment.push_back("QT_QPA_PLATFORM=offscreen");
    windowEnvironment.push_back("XDG_CONFIG_HOME=" + dir.filePath(QStringLiteral("config")).toLocal8Bit());
    std::vector<char *> windowEnv = pointers(windowEnvironment);
    QByteArray programFile = program.toLocal8Bit();
    char *windowArgv[] = {programFile.data(), nullptr};
    pid_t window = 0;
    posix_spawn_file_actions_t quiet;
    ::posix_spawn_file_actions_init(&quiet);
    ::posix_spawn_file_actions_addopen(&quiet, 2, "/dev/null", O_WRONLY, 0);
    const int spawned = ::posix_spawn(&window, windowArgv[0], &quiet, nullptr, windowArgv, windowEnv.data());
    ::posix_spawn_file_actions_destroy(&quiet);
    if (spawned != 0)
        return 1;
    const auto ready = Clock::now() + std::chrono::seconds(10);
    while (pty.lineSettings().baud != 9600 && Clock::now() < ready)
        QThread::msleep(5);
    QThread::msleep(500);

    std::vector<QByteArray> withRuntime = environmentWith(qgetenv("XDG_RUNTIME_DIR").isEmpty()
                                                              ? QByteArray("/run/user/") + QByteArray::number(::getuid())
                                                              : qgetenv("XDG_RUNTIME_DIR"));
    std::vector<QByteArray> withoutRuntime = environmentWith({});
    std::vector<char *> with = pointers(withRuntime);
    std::vector<char *> without = pointers(withoutRuntime);
    std::vector<double> a, b, ratio;
    int status = 0;
    // Each frame is followed by the line's 50 ms of silence, which the window keeps: a pause longer
    // than that between the runs keeps it out of the figures.
    const auto afterTheSilence = [] { QThread::msleep(80); };
    for (int i = -3; i < runs; ++i) {
        const double x = firstByte(pty, {programFile, "--send", "mc 1 02", "--port", device, "--timeout", "1"}, with.data());
        afterTheSilence();
        const double y = firstByte(pty, {programFile, "--send", "mc 1 02", "--port", device, "--timeout", "1"}, without.data());
        afterTheSilence();
        if (x < 0 || y < 0) {
            std::fprintf(stderr, "hand-over round %d: no byte came\n", i);
            status = 1;
            break;
        }
        if (i < 0)
            continue;
        a.push_back(x);
        b.push_back(y);
        ratio.push_back(y / x);
    }
    ::kill(window, SIGTERM);
    ::waitpid(window, nullptr, 0);
    if (status)
        return status;
    std::printf("Through a running window: process start to the first byte on the pty (%d runs in turns)\n", runs);
    std::printf("  with XDG_RUNTIME_DIR      median %7.3f ms   p90 %7.3f ms\n", median(a), percentile(a, 0.9));
    std::printf("  without XDG_RUNTIME_DIR   median %7.3f ms   p90 %7.3f ms\n", median(b), percentile(b, 0.9));
    std::printf("  ratio, run by run         median %7.3f      (goal: at most 1.3)\n", median(ratio));
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    const int runs = argc > 1 ? std::atoi(argv[1]) : 100;
    PtyPair pty;
    const QByteArray device = pty.slavePath().toLocal8Bit();
    std::vector<double> cli;
    std::vector<double> minimal;
    std::vector<double> ratio;
    for (int i = -3; i < runs; ++i) { // three rounds to warm the caches, not counted
        const double a = firstByte(pty, {LG_PROGRAM_FILE, "--send", "mc 1 02", "--port", device, "--timeout", "1"});
        const double b = firstByte(pty, {LG_MINIMAL_FILE, device});
        if (a < 0 || b < 0) {
            std::fprintf(stderr, "round %d: no byte came\n", i);
            return 1;
        }
        if (i < 0)
            continue;
        cli.push_back(a);
        minimal.push_back(b);
        ratio.push_back(a / b);
    }
    std::printf("Process start to the first byte on the pty (%d runs in turns)\n", runs);
    std::printf("  lg-remote --send         median %7.3f ms   p90 %7.3f ms\n", median(cli), percentile(cli, 0.9));
    std::printf("  minimal Qt Core program  median %7.3f ms   p90 %7.3f ms\n", median(minimal), percentile(minimal, 0.9));
    std::printf("  ratio, run by run        median %7.3f      (goal: at most 1.3)\n", median(ratio));
    return handOver(runs);
}
