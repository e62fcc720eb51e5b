// The Windows power-off backend's privilege step, on this process's own token. The exit request
// itself is never made here: under Wine too it would end the session.
#include "schedule/powercontrol_win32.h"

#include <QtTest>

#include <windows.h>

#include <vector>

namespace {

// Whether this process's token has the shutdown privilege enabled right now.
bool shutdownPrivilegeEnabled()
{
    HANDLE token = nullptr;
    if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token))
        return false;
    DWORD size = 0;
    ::GetTokenInformation(token, TokenPrivileges, nullptr, 0, &size);
    std::vector<char> buffer(size);
    bool enabled = false;
    LUID shutdown{};
    if (size > 0 && ::GetTokenInformation(token, TokenPrivileges, buffer.data(), size, &size)
        && ::LookupPrivilegeValueA(nullptr, "SeShutdownPrivilege", &shutdown)) {
        const auto *privileges = reinterpret_cast<const TOKEN_PRIVILEGES *>(buffer.data());
        for (DWORD i = 0; i < privileges->PrivilegeCount; ++i) {
            const LUID_AND_ATTRIBUTES &p = privileges->Privileges[i];
            if (p.Luid.LowPart == shutdown.LowPart && p.Luid.HighPart == shutdown.HighPart)
                enabled = (p.Attributes & SE_PRIVILEGE_ENABLED) != 0;
        }
    }
    ::CloseHandle(token);
    return enabled;
}

} // namespace

class TestPowerControlWin32 : public QObject
{
    Q_OBJECT
private slots:
    void privilegeIsEnabledForTheRequest()
    {
        QVERIFY(Win32PowerControl::enableShutdownPrivilege());
        QVERIFY(shutdownPrivilegeEnabled());
    }

    void platformBackendIsTheWin32One()
    {
        // What main() hands to the window on Windows. Only its type is looked at: a call would end
        // the session, under Wine too.
        const std::unique_ptr<PowerControl> control = createPlatformPowerControl();
        QVERIFY(control);
        QVERIFY(dynamic_cast<Win32PowerControl *>(control.get()));
    }
};

QTEST_GUILESS_MAIN(TestPowerControlWin32)
#include "tst_powercontrol_win32.moc"
