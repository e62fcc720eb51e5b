/*
 * Wakes a polling thread through a pipe: raise() writes a byte, which makes the read end readable
 * until clear() drains it. A call made before the wait begins is therefore not lost.
 */
#include "wakeup.h"

#include "platform/pollwait.h"

#include <QDeadlineTimer>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

Wakeup::Wakeup()
{
    int ends[2];
    // Non-blocking at both ends: raise() must not stall on a full pipe, nor clear() on an empty
    // one.
    if (::pipe2(ends, O_NONBLOCK | O_CLOEXEC) == 0) {
        m_handle = ends[0];
        m_raiseHandle = ends[1];
    }
}

Wakeup::~Wakeup()
{
    if (m_handle >= 0)
        ::close(static_cast<int>(m_handle));
    if (m_raiseHandle >= 0)
        ::close(static_cast<int>(m_raiseHandle));
}

void Wakeup::raise()
{
    if (m_raiseHandle < 0)
        return;
    const char byte = 1;
    // A full pipe already holds a wake-up call: nothing is lost when this one does not fit.
    while (::write(static_cast<int>(m_raiseHandle), &byte, 1) < 0 && errno == EINTR) {
    }
}

void Wakeup::clear()
{
    if (m_handle < 0)
        return;
    char buffer[64];
    for (;;) {
        const ssize_t n = ::read(static_cast<int>(m_handle), buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        // A short read or an error ends the draining; after 70 calls the reads give 64, then 6.
        if (n < static_cast<ssize_t>(sizeof buffer))
            return;
    }
}

void Wakeup::wait(std::chrono::milliseconds timeout)
{
    if (m_handle < 0)
        return;
    pollUntil(static_cast<int>(m_handle), POLLIN, QDeadlineTimer(timeout));
    clear();
}
