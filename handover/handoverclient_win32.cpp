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

// One read or write on the pipe, opened for overlapped use so that it can be given up: a window
// that takes the connection and never reads (hung, or stopped in a debugger) must not hold the
// command line, and a pipe takes a write only as fast as its server reads.
bool transfer(HANDLE pipe, bool writing, char *bytes, DWORD size, DWORD *done, std::chrono::milliseconds timeout)
{
    OVERLAPPED overlapped{};
    overlapped.hEvent = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (!overlapped.hEvent)
        return false;
    const BOOL started = writing ? ::WriteFile(pipe, bytes, size, nullptr, &overlapped)
                                 : ::ReadFile(pipe, bytes, size, nullptr, &overlapped);
    bool complete = started || ::GetLastError() == ERROR_IO_PENDING;
    if (complete && !started
        && ::WaitForSingleObject(overlapped.hEvent, DWORD(std::max<qint64>(0, timeout.count()))) != WAIT_OBJECT_0) {
        ::CancelIoEx(pipe, &overlapped);
        complete = false;
    }
    // Also after a cancel: the system is done with `overlapped` only once the result is taken.
    const BOOL result = ::GetOverlappedResult(pipe, &overlapped, done, TRUE);
    ::CloseHandle(overlapped.hEvent);
    return complete && result;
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
        HANDLE pipe = ::CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                    FILE_FLAG_OVERLAPPED, nullptr);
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
        // Every instance busy: the window is serving other command lines, or has not yet made its
        // next instance (it does so from its event loop); wait a moment for one. Short waits, each
        // bounded by the deadline, whatever the system makes of a wait's own time-out.
        if (Clock::now() >= deadline) {
            m_error = QStringLiteral("the window takes no connection on %1").arg(name);
            return Reach::Unreachable;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (!::WaitNamedPipeW(path.c_str(), DWORD(std::clamp<qint64>(left, 1, 20))))
            ::Sleep(DWORD(std::clamp<qint64>(left, 1, 5)));
    }
    if (Handover::pipeServerIsAnotherUser(native(m_handle))) {
        m_error = QStringLiteral("a program of another user holds its hand-over pipe %1").arg(name);
        return Reach::Foreign;
    }
    return Reach::Connected;
}

bool HandoverClient::send(const QByteArray &bytes, std::chrono::milliseconds timeout)
{
    QByteArray copy = bytes;
    DWORD written = 0;
    return transfer(native(m_handle), true, copy.data(), DWORD(copy.size()), &written, timeout)
           && written == DWORD(copy.size());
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
        // What is waiting is read at once; the bound is only for a pipe that fails meanwhile.
        if (!transfer(native(m_handle), false, chunk, std::min<DWORD>(waiting, sizeof chunk), &got,
                      std::chrono::seconds(1))
            || got == 0) {
            m_closed = true;
            return std::nullopt;
        }
        m_buffer.append(chunk, qsizetype(got));
    }
}
