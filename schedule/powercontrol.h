#pragma once

#include <QtGlobal>

#include <memory>

// Exit flags as the Windows API numbers them; the schedule asks for kForce | kPowerOff.
namespace ExitFlags {
constexpr quint32 kLogOff = 0;
constexpr quint32 kShutdown = 1;
constexpr quint32 kReboot = 2;
constexpr quint32 kForce = 4;
constexpr quint32 kPowerOff = 8;
} // namespace ExitFlags

// The operating system's power-off. Only the program's main() makes the platform's backend and
// hands it to the window; tests and benchmarks hand in a fake, or nothing, which refuses.
class PowerControl
{
public:
    virtual ~PowerControl() = default;
    // Asks the system to end the session or power off; true when the request was accepted.
    virtual bool exitWindows(quint32 flags) = 0;
};

// The platform backend (logind over the system D-Bus on Linux, the Windows API on Windows).
std::unique_ptr<PowerControl> createPlatformPowerControl();
