// From process start to the first byte on the line: `lg-remote --send` beside a minimal Qt Core
// program that opens the same pty and writes one byte, in turns, so that both see the same machine.
// The time runs from just before the process is spawned to the moment the byte is readable on the
// pty's master side. The command line runs as a user's would: no window holds the port, so it
// looks for one (its socket is not there), reads Tv.ini, opens and sets up the port, writes.
//
//   <build>/bench/bench_cli [runs=100]
#include "ptypair.h"
#include "../stats.h"

#include <QByteArray>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <vector>

extern char **environ;

using Clock = std::chrono::steady_clock;

namespace {

// Milliseconds from the spawn to the first byte, or -1.
double firstByte(PtyPair &pty, std::vector<QByteArray> args)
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
    const int spawned = ::posix_spawn(&pid, argv[0], &quiet, nullptr, argv.data(), environ);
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
    return 0;
}
