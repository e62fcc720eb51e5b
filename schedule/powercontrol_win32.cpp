// Power-off on Windows: the shutdown privilege first, then ExitWindowsEx.
#include "powercontrol_win32.h"

#include <windows.h>

namespace {

// Only the NT family has tokens and privileges; the 9x family powers off without them.
bool systemHasPrivileges()
{
    OSVERSIONINFOA version{};
    version.dwOSVersionInfoSize = sizeof version;
    // Every system this program runs on today is NT; a failed query is taken as one too, since
    // trying the privilege step costs nothing where it is not needed.
    if (!::GetVersionExA(&version))
        return true;
    return version.dwPlatformId == VER_PLATFORM_WIN32_NT;
}

} // namespace

bool Win32PowerControl::enableShutdownPrivilege()
{
    HANDLE token = nullptr;
    if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, &token))
        return false;
    LUID shutdown{};
    if (!::LookupPrivilegeValueA(nullptr, "SeShutdownPrivilege", &shutdown)) {
        ::CloseHandle(token);
        return false;
    }
    TOKEN_PRIVILEGES enable{};
    enable.PrivilegeCount = 1;
    enable.Privileges[0].Luid = shutdown;
    enable.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
    // Room for the previous state of the one privilege changed; it is not looked at.
    static_assert(sizeof(TOKEN_PRIVILEGES) == 16);
    TOKEN_PRIVILEGES previous{};
    DWORD returnLength = 0;
    // The result is not examined: without the privilege the exit request fails on its own.
    ::AdjustTokenPrivileges(token, FALSE, &enable, sizeof previous, &previous, &returnLength);
    ::CloseHandle(token);
    return true;
}

bool Win32PowerControl::exitWindows(quint32 flags)
{
    if (systemHasPrivileges())
        enableShutdownPrivilege();
    constexpr DWORD kNoReason = 0;
    return ::ExitWindowsEx(flags, kNoReason) != 0;
}

std::unique_ptr<PowerControl> createPlatformPowerControl()
{
    return std::make_unique<Win32PowerControl>();
}
