#include "tlg.h"

#include "schedule/powercontrol.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("LG"));
    QApplication::setApplicationDisplayName(QStringLiteral("LG"));

    // Only the real program may power the computer off; tests and benchmarks never install this.
    const std::unique_ptr<PowerControl> power = createPlatformPowerControl();
    PowerControl::install(power.get());

    TLG LG;
    LG.show();
    const int result = QApplication::exec();
    PowerControl::install(nullptr);
    return result;
}
