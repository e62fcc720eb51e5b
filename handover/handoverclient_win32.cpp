#include "handover/handoverclient.h"

#include "handover/handover_win32.h"

#include <windows.h>

#include <algorithm>

namespace {

using Clock = std::chrono::steady_clock;

HANDLE native(qintptr handle)
{
    return reinterpret_cast<HANDLE>(handle);
}

} // namespace

HandoverClient::~HandoverClient()
{
    if (m_handle != -1)
        ::CloseHandle(native(m_handle));
}

HandoverClient::Reach HandoverClient::connectTo(const QString &name, std::chrono::milliseconds timeout)
{
    const std::wstring path = Handover::pipePath(name).toStdWString();
    const auto deadline = Clock::now() + timeout;
    for (;;) {
        HANDLE pipe = ::CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        if (pipe != INVALID_HANDLE_VALUE) {
            m_handle = reinterpret_cast<qintptr>(pipe);
            break;
        }
        const DWORD error = ::GetLastError();
        // A pipe of that name that this user may not open is another user's.
        if (error == ERROR_ACCESS_DENIED) {
            m_error = QStringLiteral("a program of another user holds its hand-over pipe %1").arg(name);
            return Reach::Foreign;
        }
        if (error != ERROR_PIPE_BUSY)
            return Reach::NoWindow;
        // Every instance busy: the window is serving other command lines; wait a moment for one.
        if (Clock::now() >= deadline) {
            m_error = QStringLiteral("the window takes no connection on %1").arg(name);
            return Reach::Unreachable;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        ::WaitNamedPipeW(path.c_str(), DWORD(std::max<qint64>(1, left)));
    }
    if (Handover::pipeServerIsAnotherUser(native(m_handle))) {
        m_error = QStringLiteral("a program of another user holds its hand-over pipe %1").arg(name);
        return Reach::Foreign;
    }
    return Reach::Connected;
}

bool HandoverClient::send(const QByteArray &bytes, std::chrono::milliseconds)
{
    // The window reads as soon as it can; a request is far smaller than the pipe's buffer.
    DWORD written = 0;
    return ::WriteFile(native(m_handle), bytes.constData(), DWORD(bytes.size()), &written, nullptr)
           && written == DWORD(bytes.size());
}

std::optional<QByteArray> HandoverClient::readLine(std::chrono::milliseconds timeout, qsizetype maxLength)
{
    const auto deadline = Clock::now() + timeout;
    for (;;) {
        if (auto line = takeLine())
            return line;
        if (m_closed || m_buffer.size() > maxLength)
            return std::nullopt;
        // A synchronous pipe read would not time out: only what is there is read.
        DWORD waiting = 0;
        if (!::PeekNamedPipe(native(m_handle), nullptr, 0, nullptr, &waiting, nullptr)) {
            m_closed = true;
            return std::nullopt;
        }
        if (waiting == 0) {
            if (Clock::now() >= deadline)
                return std::nullopt;
            ::Sleep(2);
            continue;
        }
        char chunk[1024];
        DWORD got = 0;
        if (!::ReadFile(native(m_handle), chunk, std::min<DWORD>(waiting, sizeof chunk), &got, nullptr) || got == 0) {
            m_closed = true;
            return std::nullopt;
        }
        m_buffer.append(chunk, qsizetype(got));
    }
}
