// A program of another user, for the hand-over's tests: run as "nobody" by a test that is root.
//   handoverpeer listen NAME         takes the name first and listens on it (prints "listening")
//   handoverpeer send NAME PORT      hands a frame for PORT to whoever listens under NAME and
//                                    prints what came of it: "<reach> <first line or closed>"
#include "handover/handover.h"
#include "handover/handoverclient.h"
#include "handover/handoverlistener.h"

#include <QCoreApplication>

#include <cstdio>

using namespace std::chrono_literals;

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() >= 3 && args[1] == QLatin1String("listen")) {
        HandoverListener listener;
        if (!listener.listen(args[2])) {
            std::printf("not listening: %s\n", qPrintable(listener.errorText()));
            return 1;
        }
        std::printf("listening\n");
        std::fflush(stdout);
        return app.exec();
    }
    if (args.size() >= 4 && args[1] == QLatin1String("send")) {
        HandoverClient client;
        const int reach = int(client.connectTo(args[2], 2000ms));
        client.send(Handover::encode({args[3], 1000ms, {"ka 1 01"}}), 2000ms);
        const auto line = client.readLine(5000ms);
        std::printf("%d %s\n", reach, line ? line->trimmed().constData() : client.isClosed() ? "closed" : "nothing");
        return 0;
    }
    return 64;
}
