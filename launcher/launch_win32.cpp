#include "launcher/launch.h"

#include <windows.h>

#include <cstdio>

namespace Launch {

QString programFilePath()
{
    wchar_t path[32768];
    const DWORD n = ::GetModuleFileNameW(nullptr, path, DWORD(std::size(path)));
    return n > 0 && n < std::size(path) ? QString::fromWCharArray(path, int(n)) : QString();
}

void useParentConsole()
{
    // A windowed program has no console; one started from a console may print into it. Output
    // that is redirected already (a script's pipe or file) is left as it is.
    if (::GetStdHandle(STD_OUTPUT_HANDLE) || !::AttachConsole(ATTACH_PARENT_PROCESS))
        return;
    std::freopen("CONOUT$", "w", stdout);
    std::freopen("CONOUT$", "w", stderr);
}

} // namespace Launch
