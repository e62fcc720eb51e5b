/*
 * Wakes a waiting thread through one event that serves both sides, so m_raiseHandle stays -1 here.
 */
#include "wakeup.h"

#include <windows.h>

#include <algorithm>

Wakeup::Wakeup()
{
    // Auto-reset: a wait that returns takes the call with it.
    if (HANDLE event = ::CreateEventW(nullptr, FALSE, FALSE, nullptr))
        m_handle = reinterpret_cast<qintptr>(event);
}

Wakeup::~Wakeup()
{
    if (m_handle != -1)
        ::CloseHandle(reinterpret_cast<HANDLE>(m_handle));
}

void Wakeup::raise()
{
    if (m_handle != -1)
        ::SetEvent(reinterpret_cast<HANDLE>(m_handle));
}

void Wakeup::clear()
{
    if (m_handle != -1)
        ::ResetEvent(reinterpret_cast<HANDLE>(m_handle));
}

void Wakeup::wait(std::chrono::milliseconds timeout)
{
    // The upper bound stays below INFINITE (0xFFFFFFFF), so a long timeout still ends. The wait
    // itself resets the event, so clear() is not needed.
    if (m_handle != -1)
        ::WaitForSingleObject(reinterpret_cast<HANDLE>(m_handle), DWORD(std::clamp<qint64>(timeout.count(), 0, 0x7fffffff)));
}
