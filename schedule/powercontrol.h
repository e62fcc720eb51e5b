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

// The operating system's power-off. The program installs the platform backend in main();
// everything else (tests, benchmarks) installs a fake or nothing, and the default refuses.
class PowerControl
{
public:
    virtual ~PowerControl() = default;
    // Asks the system to end the session or power off; true when the request was accepted.
    virtual bool exitWindows(quint32 flags) = 0;

    // The control that ShutdownComputer uses. Never null: without an installed one, every request
    // is refused.
    static PowerControl &current();
    // Installs `control` (not owned; nullptr restores the refusing default).
    static void install(PowerControl *control);
};

// The platform backend (logind over the system D-Bus on Linux).
std::unique_ptr<PowerControl> createPlatformPowerControl();

// Requests the power-off with `flags` through the installed control; true when it was accepted.
bool ShutdownComputer(quint32 flags);
