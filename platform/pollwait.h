#pragma once

#include <QDeadlineTimer>

#include <poll.h>

// poll() bounded by a deadline (POSIX only).
//
// A signal that interrupts the wait does not end it: the wait goes on for the time that is left,
// so no caller ever sees EINTR. A deadline that has already passed still looks once, without
// waiting, so what is ready now is reported.
//
// Returns poll's result: the number of entries with events (their revents filled in), 0 once the
// deadline has passed with none, or -1 for any error other than an interruption (errno says which).
int pollUntil(pollfd *fds, nfds_t count, const QDeadlineTimer &deadline);

// The same for one descriptor and the events asked for.
int pollUntil(int fd, short events, const QDeadlineTimer &deadline);
