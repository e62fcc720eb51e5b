#pragma once

#include "powercontrol.h"

#include <QDBusConnection>

#include <functional>

// The computer's power through systemd-logind (org.freedesktop.login1.Manager on the system bus).
//
// Requests are non-interactive: logind and polkit decide whether this user may power off, so the
// token and privilege step that Windows needs first has no counterpart here. The exit flags map as
//   power-off (8) -> Manager.PowerOff(false)
//   reboot (2)    -> Manager.Reboot(false)
//   shutdown (1)  -> Manager.PowerOff(false)  (a halted machine left powered helps nobody here)
//   log-off (0)   -> Terminate() on this process's own session, found with Manager.GetSessionByPID
// checked in that order. "Force" (4) has no separate meaning: logind ends the sessions itself, and
// applications that object are not asked either way.
class LogindPowerControl final : public PowerControl
{
public:
    // The system bus, connected only when a request is made, so a program that never powers off
    // never talks to logind.
    LogindPowerControl();
    // A given bus; tests point it at a private dbus-daemon with a stand-in logind.
    explicit LogindPowerControl(const QDBusConnection &bus);

    // True when logind accepted the request (a reply that is not an error).
    bool exitWindows(quint32 flags) override;

    // Long enough for polkit to answer, short enough not to freeze the window for good.
    static constexpr int kCallTimeoutMs = 5000;

    static inline const QString kService = QStringLiteral("org.freedesktop.login1");
    static inline const QString kManagerPath = QStringLiteral("/org/freedesktop/login1");
    static inline const QString kManagerInterface = QStringLiteral("org.freedesktop.login1.Manager");
    static inline const QString kSessionInterface = QStringLiteral("org.freedesktop.login1.Session");

private:
    std::function<QDBusConnection()> m_bus;
};
