// The window module's entry points: everything the window needs, from QApplication to the close.
#include "app/handoverserver.h"
#include "app/mainwindow.h"
#include "app/sessionend.h"
#include "app/startup.h"
#include "app/windowmodule.h"

#include "handover/handover.h"
#include "remote/picturedecoder.h"
#include "schedule/powercontrol.h"
#include "tvlink/trafficlog.h"

#include "lgversion.h"

#include <QApplication>

#include <cstdio>
#include <memory>
#include <thread>

extern "C" Q_DECL_EXPORT const char *lgWindowModuleVersion()
{
    return LG_VERSION;
}

extern "C" Q_DECL_EXPORT int lgRunWindow(int argc, char **argv, const char *logFile)
{
    configureProcessMemory();
    // The font configuration and the remote picture need no display: a second thread prepares them
    // while QApplication connects to the window system, and the window finds both ready.
    std::jthread warmUp([] {
        prepareFontConfiguration();
        PictureDecoder::checkedRemotePicture();
    });
    QApplication app(argc, argv);
    // No display name: X11 would append it to every window title, and the channel entry puts the
    // bare channel number there.
    QApplication::setApplicationName(QStringLiteral("LG"));

    // Only the real program may power the computer off; tests and benchmarks hand in a fake.
    const std::unique_ptr<PowerControl> power = createPlatformPowerControl();
    MainWindowEnvironment environment;
    environment.powerControl = power.get();
    // Every frame and every byte from the television, for support.
    std::unique_ptr<TrafficLog> log;
    if (logFile) {
        log = std::make_unique<TrafficLog>(QString::fromLocal8Bit(logFile));
        if (!log->isOpen())
            std::fprintf(stderr, "lg-remote: cannot write the log %s: %s\n", logFile, qPrintable(log->errorText()));
        // Once each time it stops and starts again, from the thread that wrote: nobody waits on it.
        QObject::connect(log.get(), &TrafficLog::writingFailed, log.get(), [logFile](const QString &reason) {
            std::fprintf(stderr, "lg-remote: cannot write the log %s: %s\n", logFile, qPrintable(reason));
        }, Qt::DirectConnection);
        QObject::connect(log.get(), &TrafficLog::writingResumed, log.get(), [logFile] {
            std::fprintf(stderr, "lg-remote: the log %s is written again\n", logFile);
        }, Qt::DirectConnection);
        environment.trafficLog = log.get();
    }

    // The configuration is loaded once: Qt's first font lookup, in the window, comes after this.
    warmUp.join();
    MainWindow window(environment);
    // The command lines of this user hand their frames to this window, which holds the port.
    HandoverServer handover(window, Handover::serverName());
    QObject::connect(&window, &MainWindow::closing, &handover, &HandoverServer::shutDown);
    const auto handoverUnavailable = [&window](const QString &reason) {
        window.showNotice(QStringLiteral("handover"),
                          QStringLiteral("Command lines cannot reach this window: %1").arg(reason));
    };
    QObject::connect(&handover, &HandoverServer::unavailable, &window, handoverUnavailable);
    if (!handover.unavailableReason().isEmpty())
        handoverUnavailable(handover.unavailableReason());
    // A session that ends closes the window as a user would: nothing of the day is lost.
    SessionEnd sessionEnd;
    QObject::connect(&sessionEnd, &SessionEnd::endRequested, &window, &MainWindow::endSession);
    window.show();
    return QApplication::exec();
}
