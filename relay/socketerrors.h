#pragma once

#include <QAbstractSocket>
#include <QString>

// Socket failures as the user sees them.
//
// The numbers are those of Windows Sockets (10048 address in use, 10061 refused, ...) so that a
// box reads the same on every platform; the description beside the number is this platform's own
// wording of the same condition.
namespace SocketErrors {

inline constexpr int kAccessDenied = 10013;      // WSAEACCES
inline constexpr int kTooManyOpenFiles = 10024;  // WSAEMFILE
inline constexpr int kWouldBlock = 10035;        // WSAEWOULDBLOCK
inline constexpr int kInProgress = 10036;        // WSAEINPROGRESS
inline constexpr int kInvalidArgument = 10022;   // WSAEINVAL
inline constexpr int kMessageTooLong = 10040;    // WSAEMSGSIZE
inline constexpr int kFamilyNotSupported = 10047; // WSAEAFNOSUPPORT
inline constexpr int kAddressInUse = 10048;      // WSAEADDRINUSE
inline constexpr int kAddressNotAvailable = 10049; // WSAEADDRNOTAVAIL
inline constexpr int kNetworkDown = 10050;       // WSAENETDOWN
inline constexpr int kNetworkUnreachable = 10051; // WSAENETUNREACH
inline constexpr int kConnectionAborted = 10053; // WSAECONNABORTED
inline constexpr int kConnectionReset = 10054;   // WSAECONNRESET
inline constexpr int kNoBufferSpace = 10055;     // WSAENOBUFS
inline constexpr int kTimedOut = 10060;          // WSAETIMEDOUT
inline constexpr int kConnectionRefused = 10061; // WSAECONNREFUSED
inline constexpr int kHostUnreachable = 10065;   // WSAEHOSTUNREACH
inline constexpr int kHostNotFound = 11001;      // WSAHOST_NOT_FOUND
inline constexpr int kTryAgain = 11002;          // WSATRY_AGAIN

// The Windows Sockets number for a failure that Qt reports as `error` with `errorString`.
// Qt folds several conditions into NetworkError; its text tells them apart.
int fromQt(QAbstractSocket::SocketError error, const QString &errorString = {});

// The Windows Sockets number for a POSIX errno value (0 when there is none).
int fromErrno(int posixError);

// The POSIX errno value for a Windows Sockets number (0 when there is none).
int toErrno(int code);

// This platform's description of the condition, without a final full stop (socketerrors_posix.cpp,
// socketerrors_win32.cpp).
QString description(int code);

// A system's sentence as the box quotes it inside its own: trimmed, without its final full stop.
QString withoutFinalStop(QString text);

// "Windows socket error: <description> (<code>), on API '<api>'": an operation that failed at once.
QString callFailed(int code, const QString &api);

// "Asynchronous socket error <code>": a failure reported later by a notification.
QString asyncFailed(int code);

} // namespace SocketErrors
