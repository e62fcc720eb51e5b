#include "testplatform.h"

#include <windows.h>

#include <tlhelp32.h>

namespace TestPlatform {

bool writesReadOnlyFiles()
{
    return false;
}

void raiseDescriptorLimit()
{
}

int threadCount()
{
    const HANDLE snapshot = ::CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    if (snapshot == INVALID_HANDLE_VALUE)
        return -1;
    const DWORD self = ::GetCurrentProcessId();
    int count = 0;
    THREADENTRY32 entry{};
    entry.dwSize = sizeof entry;
    for (BOOL more = ::Thread32First(snapshot, &entry); more; more = ::Thread32Next(snapshot, &entry)) {
        if (entry.th32OwnerProcessID == self)
            ++count;
    }
    ::CloseHandle(snapshot);
    return count;
}

QString socketErrorWords(int code)
{
    // The message table's sentence as the box quotes it: trimmed and without its full stop. Wine has
    // no sentence for some numbers; the box then says so in words of its own.
    wchar_t buffer[512] = {};
    const DWORD length = ::FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                                          static_cast<DWORD>(code), 0, buffer, 512, nullptr);
    QString text = QString::fromWCharArray(buffer, static_cast<qsizetype>(length)).trimmed();
    if (text.endsWith(u'.'))
        text.chop(1);
    return text.isEmpty() ? QStringLiteral("Unknown error") : text;
}

} // namespace TestPlatform
