// Power-off through systemd-logind on the system D-Bus.
#include "powercontrol.h"

std::unique_ptr<PowerControl> createPlatformPowerControl()
{
    return nullptr; // filled in by the schedule work
}
