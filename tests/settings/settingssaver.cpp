// Saves two different sets of the ten settings to the Tv.ini it is given, one after the other,
// until it is killed: the other side of the settings test's kill during a save.
//   settingssaver <path>
#include "settings/profilefile.h"
#include "settings/settings.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    if (argc < 2)
        return 2;
    ProfileFile file(QString::fromLocal8Bit(argv[1]));
    Settings a;
    Settings b;
    b.left = -1200;
    b.top = 30000;
    b.setId = QStringLiteral("27");
    b.port = QStringLiteral("/dev/serial/by-id/usb-some-adapter-port0");
    b.network = true;
    b.networkColor = 0x123456;
    b.setupColor = 0x654321;
    b.timerColor = 0;
    b.serverAddress = QStringLiteral("tv-room.example");
    b.stayOnTop = true;
    // Told once the first save is done, so the killer knows the file exists.
    if (!a.write(file))
        return 1;
    std::puts("saved");
    std::fflush(stdout);
    for (unsigned i = 0;; ++i) {
        if (!(i % 2 ? a : b).write(file))
            return 1;
    }
}
