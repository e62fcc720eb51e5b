/*
 * Flushes files, renames over existing ones and checks processes through Win32 calls, with no
 * state kept between them.
 */
#include "settings/filereplace_platform.h"

#include <QDir>
#include <QFile>

#include <io.h>

#include <windows.h>

namespace FileReplace::Platform {

bool flushToDisk(QFile &file)
{
    // QFile gives a C runtime descriptor, while FlushFileBuffers() needs the system handle behind
    // it.
    const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(file.handle()));
    return handle != INVALID_HANDLE_VALUE && FlushFileBuffers(handle);
}

bool replaceFile(const QString &from, const QString &to)
{
    const std::wstring source = QDir::toNativeSeparators(from).toStdWString();
    const std::wstring target = QDir::toNativeSeparators(to).toStdWString();
    return MoveFileExW(source.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
}

bool isProcessRunning(qint64 pid)
{
    HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(pid));
    if (!process)
        return GetLastError() == ERROR_ACCESS_DENIED; // there, but another user's
    // A process object outlives its process while someone holds a handle to it, so a successful
    // open is not enough; the exit code decides.
    DWORD code = 0;
    const bool running = GetExitCodeProcess(process, &code) && code == STILL_ACTIVE;
    CloseHandle(process);
    return running;
}

} // namespace FileReplace::Platform
