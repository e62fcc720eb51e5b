#pragma once

#include "powercontrol.h"

// The computer's power through ExitWindowsEx, after the process has enabled its shutdown privilege
// (Windows refuses a power-off from a process that has not, even for an administrator).
class Win32PowerControl final : public PowerControl
{
public:
    // Enables the privilege where the system has privileges (the NT family), then asks for the exit;
    // true when ExitWindowsEx accepted it. Never called by a test: under Wine too it ends the session.
    bool exitWindows(quint32 flags) override;

    // The privilege step alone: opens the process token, looks the privilege up and enables it.
    // False when the token or the privilege could not be had; the request goes on without it then.
    // Harmless on its own (it changes this process's token only), so tests may call it.
    static bool enableShutdownPrivilege();
};
