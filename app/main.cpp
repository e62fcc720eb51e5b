#include "app/mainwindow.h"
#include "app/sessionend.h"
#include "app/startup.h"

#include "remote/picturedecoder.h"
#include "schedule/powercontrol.h"
#include "settings/settingslocation.h"
#include "tvlink/trafficlog.h"

#include <QApplication>
#include <QDir>

#include <cstdio>
#include <cstring>
#include <thread>

int main(int argc, char *argv[])
{
    // For support: where this copy keeps its settings, without opening a window.
    if (argc == 2 && std::strcmp(argv[1], "--settings-path") == 0) {
        QCoreApplication core(argc, argv);
        const SettingsLocation where = SettingsLocation::forProgram(QCoreApplication::applicationFilePath());
        std::printf("%s\n", qPrintable(QDir::toNativeSeparators(where.writePath)));
        return std::fflush(stdout) == 0 ? 0 : 1;
    }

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
    // --log FILE: every frame and every byte from the television, for support.
    std::unique_ptr<TrafficLog> log;
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--log") == 0) {
            log = std::make_unique<TrafficLog>(QString::fromLocal8Bit(argv[i + 1]));
            if (!log->isOpen())
                std::fprintf(stderr, "lg-remote: cannot write the log %s: %s\n", argv[i + 1], qPrintable(log->errorText()));
            environment.trafficLog = log.get();
        }
    }

    // The configuration is loaded once: Qt's first font lookup, in the window, comes after this.
    warmUp.join();
    MainWindow window(environment);
    // A session that ends closes the window as a user would: nothing of the day is lost.
    SessionEnd sessionEnd;
    QObject::connect(&sessionEnd, &SessionEnd::endRequested, &window, &MainWindow::endSession);
    window.show();
    return QApplication::exec();
}
