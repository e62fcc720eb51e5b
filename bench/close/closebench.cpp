// How long the program takes to end once asked: SIGTERM (what a logout, a shutdown or `kill` sends;
// the window's own close runs the same steps) to the process's exit, with the closing frames and
// the settings' save in between. On a pty the frames go out at once; on a tcp:// port whose server
// never accepts (its backlog is full) every frame waits for a connection that does not come, and
// the close's bound (2 s) ends the wait, then the link is torn down without waiting for the
// connect in progress.
//
//   <build>/bench/bench_close [runs=10]
#include "loopback.h"
#include "ptypair.h"
#include "../stats.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <vector>

using Clock = std::chrono::steady_clock;

namespace {

// Milliseconds from the signal to the exit, or -1.
double closeTime(const QByteArray &port, PtyPair *pty)
{
    QTemporaryDir dir;
    const QString program = dir.filePath(QStringLiteral("lg-remote"));
    QFile::copy(QStringLiteral(LG_PROGRAM_FILE), program);
    QFile::copy(QStringLiteral(LG_WINDOW_MODULE_FILE), dir.filePath(QFileInfo(QStringLiteral(LG_WINDOW_MODULE_FILE)).fileName()));
    QFile ini(dir.filePath(QStringLiteral("Tv.ini")));
    ini.open(QIODevice::WriteOnly);
    ini.write("[RC]\r\nCB1=" + port + "\r\n");
    ini.close();
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.filePath(QStringLiteral("config")));
    process.setProcessEnvironment(env);
    process.start(program, {});
    if (!process.waitForStarted(5000))
        return -1;
    // Running with its port set up (a pty at 9600 baud), or at least a second into its run.
    const auto ready = Clock::now() + std::chrono::seconds(10);
    while (pty && pty->lineSettings().baud != 9600 && Clock::now() < ready)
        QThread::msleep(5);
    QThread::msleep(pty ? 300 : 1000);
    const auto asked = Clock::now();
    ::kill(static_cast<pid_t>(process.processId()), SIGTERM);
    if (!process.waitForFinished(10000))
        return -1;
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - asked).count();
    if (pty)
        pty->readAvailable();
    return ms;
}

} // namespace

int main(int argc, char *argv[])
{
    const int runs = argc > 1 ? std::atoi(argv[1]) : 10;
    PtyPair pty;
    // A listener whose backlog is full: further connection requests are dropped, as by a host
    // that is off.
    Loopback::Listener listener(0);
    std::vector<int> fillers;
    for (int i = 0; i < 2; ++i)
        fillers.push_back(Loopback::connectTo(listener.port(), Loopback::Connect::NoWait));
    Loopback::waitConnected(fillers.front(), std::chrono::milliseconds(5000));

    std::vector<double> onPty;
    std::vector<double> onHangingPort;
    for (int i = 0; i < runs; ++i) {
        onPty.push_back(closeTime(pty.slavePath().toLocal8Bit(), &pty));
        onHangingPort.push_back(closeTime(listener.address().toLatin1(), nullptr));
        if (onPty.back() < 0 || onHangingPort.back() < 0) {
            std::fprintf(stderr, "run %d: the program did not end\n", i);
            return 1;
        }
    }
    std::printf("SIGTERM to exit (%d runs each)\n", runs);
    std::printf("  pty                              median %8.1f ms   max %8.1f ms\n", median(onPty), percentile(onPty, 1.0));
    std::printf("  tcp:// port that never connects  median %8.1f ms   max %8.1f ms\n", median(onHangingPort),
                percentile(onHangingPort, 1.0));
    for (const int fd : fillers)
        Loopback::orderlyClose(fd);
    return 0;
}
