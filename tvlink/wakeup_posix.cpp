#include "wakeup.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

Wakeup::Wakeup()
{
    int ends[2];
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
        if (n < static_cast<ssize_t>(sizeof buffer))
            return;
    }
}

void Wakeup::wait(std::chrono::milliseconds timeout)
{
    if (m_handle < 0)
        return;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    pollfd p{static_cast<int>(m_handle), POLLIN, 0};
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        const int n = ::poll(&p, 1, static_cast<int>(std::max<qint64>(0, std::min<qint64>(left.count(), 0x7fffffff))));
        if (n < 0 && errno == EINTR)
            continue;
        break;
    }
    clear();
}
