#include "tlg.h"

#include "schedule/powercontrol.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    // No display name: X11 would append it to every window title, and the channel entry puts the
    // bare channel number there.
    QApplication::setApplicationName(QStringLiteral("LG"));

    // Only the real program may power the computer off; tests and benchmarks never install this.
    const std::unique_ptr<PowerControl> power = createPlatformPowerControl();
    PowerControl::install(power.get());

    TLG LG;
    LG.show();
    const int result = QApplication::exec();
    PowerControl::install(nullptr);
    return result;
}
