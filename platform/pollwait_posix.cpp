/*
 * Repeats poll() until it ends with something other than an interruption.
 */
#include "pollwait.h"

#include "deadline.h"

#include <cerrno>

int pollUntil(pollfd *fds, nfds_t count, const QDeadlineTimer &deadline)
{
    for (;;) {
        // The time left is worked out anew each round, so repeated signals cannot stretch the
        // wait.
        const int n = ::poll(fds, count, Deadline::waitMilliseconds(deadline));
        if (n >= 0 || errno != EINTR)
            return n;
    }
}

int pollUntil(int fd, short events, const QDeadlineTimer &deadline)
{
    pollfd p{fd, events, 0};
    return pollUntil(&p, 1, deadline);
}
