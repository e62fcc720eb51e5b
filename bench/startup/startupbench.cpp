// Measures, for each program given, the time from starting the process to its first window being
// mapped on the X server, and the process's peak resident memory once the window is up. Programs
// run in turns (A, B, A, B, ...) so that both see the same machine state; prints medians and ratios.
//
//   bench_startup <runs> <program A> <program B> [name of B]   (DISPLAY must name a running X server)
#include <xcb/xcb.h>
#include "../stats.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

struct Sample
{
    double ms;
    long peakKiB;
};

long peakResidentKiB(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmHWM:", 0) == 0)
            return std::strtol(line.c_str() + 6, nullptr, 10);
    }
    return -1;
}

bool runOnce(xcb_connection_t *c, xcb_window_t root, const char *program, Sample &out)
{
    // Drain anything left from the previous run.
    while (xcb_generic_event_t *e = xcb_poll_for_event(c))
        free(e);
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        execl(program, program, static_cast<char *>(nullptr));
        _exit(127);
    }
    bool mapped = false;
    const auto deadline = start + std::chrono::seconds(20);
    while (!mapped && std::chrono::steady_clock::now() < deadline) {
        xcb_generic_event_t *e = xcb_poll_for_event(c);
        if (!e) {
            if (xcb_connection_has_error(c))
                break;
            std::this_thread::sleep_for(std::chrono::microseconds(100));
            continue;
        }
        if ((e->response_type & 0x7f) == XCB_MAP_NOTIFY)
            mapped = true;
        free(e);
    }
    const auto shown = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(std::chrono::milliseconds(500)); // let it settle, paint included
    out.ms = std::chrono::duration<double, std::milli>(shown - start).count();
    out.peakKiB = peakResidentKiB(pid);
    kill(pid, SIGKILL); // never the close sequence: nothing is sent, nothing is saved
    waitpid(pid, nullptr, 0);
    (void)root;
    return mapped;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 4 && argc != 5) {
        std::fprintf(stderr, "usage: %s <runs> <program A> <program B> [name of B]\n", argv[0]);
        return 2;
    }
    const char *nameB = argc == 5 ? argv[4] : "minimal";
    const int runs = std::atoi(argv[1]);
    xcb_connection_t *c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) {
        std::fprintf(stderr, "cannot connect to the X server (DISPLAY)\n");
        return 1;
    }
    xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(c, screen->root, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(c);

    std::vector<Sample> a, b;
    Sample s{};
    // One warm-up each: the first start of a program pays for a cold file cache.
    runOnce(c, screen->root, argv[2], s);
    runOnce(c, screen->root, argv[3], s);
    for (int i = 0; i < runs; ++i) {
        if (!runOnce(c, screen->root, argv[2], s)) {
            std::fprintf(stderr, "%s showed no window\n", argv[2]);
            return 1;
        }
        a.push_back(s);
        if (!runOnce(c, screen->root, argv[3], s)) {
            std::fprintf(stderr, "%s showed no window\n", argv[3]);
            return 1;
        }
        b.push_back(s);
    }
    auto col = [](const std::vector<Sample> &v, bool ms) {
        std::vector<double> out;
        for (const auto &x : v)
            out.push_back(ms ? x.ms : double(x.peakKiB));
        return out;
    };
    const double aMs = median(col(a, true)), bMs = median(col(b, true));
    const double aKiB = median(col(a, false)), bKiB = median(col(b, false));
    std::printf("runs: %d each, alternating\n", runs);
    std::printf("%-12s start-up to first window: median %.1f ms   peak RSS: median %.0f KiB\n", "program", aMs, aKiB);
    std::printf("%-12s start-up to first window: median %.1f ms   peak RSS: median %.0f KiB\n", nameB, bMs, bKiB);
    std::printf("ratio start-up %.2f (goal <= 1.5)   ratio peak memory %.2f (goal <= 1.3)\n", aMs / bMs, aKiB / bKiB);
    xcb_disconnect(c);
    return 0;
}
