#pragma once

#include <QByteArrayView>
#include <QDeadlineTimer>
#include <QtGlobal>

// Writes that wait for room, bounded by a deadline. POSIX: any descriptor (a socket, a terminal, a
// pipe); Windows: a socket.
//
// The deadline bounds the waits for room between attempts, never the first attempt: with a
// deadline that has already passed, what fits now is still written. It holds for a non-blocking
// descriptor, and on POSIX for every socket (each attempt is made without blocking); a blocking
// descriptor of another kind waits as long as the system makes it. A socket whose peer has gone
// never raises SIGPIPE; interruptions by signals are retried.
enum class WriteResult {
    Written, // every byte was taken
    TimedOut, // the descriptor stands, but took the rest of the bytes not within the deadline
    Failed, // the descriptor refused (the connection is gone, the device reported an error)
};

// Writes all of `bytes` to `handle` (a file descriptor on POSIX, a SOCKET on Windows). After
// TimedOut or Failed some leading part of `bytes` may have been taken.
WriteResult writeAll(qintptr handle, QByteArrayView bytes, const QDeadlineTimer &deadline);

enum class WaitResult {
    Ready, // room to write, or something to report that the next call on the descriptor tells
    TimedOut,
    Failed, // the wait itself failed, or (Windows) the socket reports a failed connection
};

// The wait that writeAll() makes between attempts; also the wait for a connection in progress,
// which stands (or has failed) once the socket is writable.
WaitResult waitWritable(qintptr handle, const QDeadlineTimer &deadline);
