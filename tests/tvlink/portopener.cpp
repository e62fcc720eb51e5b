// Opens a serial port in a process of its own, as another program or another user would:
//
//   portopener open PATH [--ordinary-user]   opens and closes it again; exit status 0 opened,
//                                            2 busy, 1 anything else (the reason on standard output)
//   portopener hold PATH                     opens it, says "held" on standard output and keeps it
//                                            until the process is ended
#include "testplatform.h"

#include "tvlink/serialport.h"

#include <QCoreApplication>
#include <QThread>

#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() < 3 || (args[1] != QLatin1String("open") && args[1] != QLatin1String("hold")))
        return 64;
    if (args.contains(QStringLiteral("--ordinary-user")) && !TestPlatform::becomeOrdinaryUser()) {
        std::printf("cannot become an ordinary user\n");
        return 1;
    }
    const QString path = args[2];
    auto port = createSerialPort([path](const QString &) { return path; });
    port->open(QStringLiteral("Com1"));
    if (!port->isOpen()) {
        std::printf("%s\n", qPrintable(port->errorText()));
        return port->wasBusy() ? 2 : 1;
    }
    if (args[1] == QLatin1String("open"))
        return 0;
    std::printf("held\n");
    std::fflush(stdout);
    for (;;)
        QThread::sleep(1);
}
