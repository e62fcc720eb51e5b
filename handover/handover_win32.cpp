// The hand-over pipe on Windows: one name per user, made of the user's security identifier, so
// that every process of the user finds the same one whatever its environment. The window makes the
// pipe open to its user alone; a name that another user took first is told apart by the pipe's
// server.
#include "handover/handover.h"
#include "handover/handover_win32.h"

#include <sddl.h>

#include <memory>

namespace Handover {

namespace {

// The token user's security identifier of `process`, as text; empty when it cannot be read.
QString userOf(HANDLE process)
{
    HANDLE token = nullptr;
    if (!::OpenProcessToken(process, TOKEN_QUERY, &token))
        return {};
    DWORD size = 0;
    ::GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    auto buffer = std::make_unique<char[]>(size ? size : 1);
    QString text;
    if (size && ::GetTokenInformation(token, TokenUser, buffer.get(), size, &size)) {
        wchar_t *sid = nullptr;
        if (::ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER *>(buffer.get())->User.Sid, &sid)) {
            text = QString::fromWCharArray(sid);
            ::LocalFree(sid);
        }
    }
    ::CloseHandle(token);
    return text;
}

} // namespace

QString serverName()
{
    const QString user = userOf(::GetCurrentProcess());
    return user.isEmpty() ? QString() : QStringLiteral("lg-remote-handover-") + user;
}

QStringList olderServerNames()
{
    // Older versions named the pipe after the user's name.
    wchar_t user[257] = {};
    DWORD size = 257;
    if (!::GetUserNameW(user, &size))
        return {};
    return {QStringLiteral("lg-remote-handover-") + QString::fromWCharArray(user)};
}

QString pipePath(const QString &name)
{
    return QStringLiteral("\\\\.\\pipe\\") + name;
}

bool pipeServerIsAnotherUser(HANDLE pipe)
{
    ULONG pid = 0;
    if (!::GetNamedPipeServerProcessId(pipe, &pid))
        return false;
    HANDLE process = ::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
    if (!process)
        return ::GetLastError() == ERROR_ACCESS_DENIED;
    const QString server = userOf(process);
    ::CloseHandle(process);
    return !server.isEmpty() && server != userOf(::GetCurrentProcess());
}

} // namespace Handover
