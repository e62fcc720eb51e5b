/*
 * Translates socket failures between Qt's error enum, POSIX errno values and Windows Sockets
 * numbers, and wraps such a number in the two message texts. One table serves both errno
 * directions, so a row added there reaches toErrno() and fromErrno() alike. callFailed() also
 * takes in description(), which on POSIX goes back through toErrno(): a number without a row reads
 * "Unknown error" there, apart from the two name lookup codes.
 */
#include "socketerrors.h"

#include <cerrno>

namespace SocketErrors {
namespace {

struct Pair
{
    int code;
    int posixError;
};

// Windows Sockets numbers and the POSIX conditions they stand for.
constexpr Pair kErrnoTable[] = {
    {kAccessDenied, EACCES},
    {kTooManyOpenFiles, EMFILE},
    {kWouldBlock, EWOULDBLOCK},
    {kInProgress, EINPROGRESS},
    {kInvalidArgument, EINVAL},
    {kMessageTooLong, EMSGSIZE},
    {kFamilyNotSupported, EAFNOSUPPORT},
    {kAddressInUse, EADDRINUSE},
    {kAddressNotAvailable, EADDRNOTAVAIL},
    {kNetworkDown, ENETDOWN},
    {kNetworkUnreachable, ENETUNREACH},
    {kConnectionAborted, ECONNABORTED},
    {kConnectionReset, ECONNRESET},
    {kNoBufferSpace, ENOBUFS},
    {kTimedOut, ETIMEDOUT},
    {kConnectionRefused, ECONNREFUSED},
    {kHostUnreachable, EHOSTUNREACH},
};

} // namespace

// Trimming comes first because a system text may end in a line break, which would hide the full
// stop. Only one stop goes: "Wait..." becomes "Wait..".
QString withoutFinalStop(QString text)
{
    text = text.trimmed();
    if (text.endsWith(u'.'))
        text.chop(1);
    return text;
}

// kHostNotFound and kTryAgain have no row and give 0; the POSIX description() handles them before
// it calls this.
int toErrno(int code)
{
    for (const Pair &p : kErrnoTable) {
        if (p.code == code)
            return p.posixError;
    }
    return 0;
}

// The trip back is not exact: EPIPE becomes 10054, which toErrno() turns into ECONNRESET.
int fromErrno(int posixError)
{
    // A few POSIX conditions have no Windows number of their own but mean the same thing.
    switch (posixError) {
    case ENFILE:
        return kTooManyOpenFiles;
    case ENOMEM:
        return kNoBufferSpace;
    case EPERM:
        return kAccessDenied;
    case EPIPE:
        return kConnectionReset;
    default:
        break;
    }
    for (const Pair &p : kErrnoTable) {
        if (p.posixError == posixError)
            return p.code;
    }
    return 0;
}

// Unlike the errno functions this never returns 0: an error without a case of its own becomes
// kNetworkDown.
int fromQt(QAbstractSocket::SocketError error, const QString &errorString)
{
    switch (error) {
    case QAbstractSocket::ConnectionRefusedError:
        return kConnectionRefused;
    case QAbstractSocket::RemoteHostClosedError:
        return kConnectionReset;
    case QAbstractSocket::HostNotFoundError:
        return kHostNotFound;
    case QAbstractSocket::SocketAccessError:
        return kAccessDenied;
    case QAbstractSocket::SocketResourceError:
        return kTooManyOpenFiles;
    case QAbstractSocket::SocketTimeoutError:
        return kTimedOut;
    case QAbstractSocket::DatagramTooLargeError:
        return kMessageTooLong;
    case QAbstractSocket::AddressInUseError:
        return kAddressInUse;
    case QAbstractSocket::SocketAddressNotAvailableError:
        return kAddressNotAvailable;
    case QAbstractSocket::UnsupportedSocketOperationError:
        return kFamilyNotSupported;
    case QAbstractSocket::UnfinishedSocketOperationError:
        return kInProgress;
    case QAbstractSocket::TemporaryError:
        return kWouldBlock;
    case QAbstractSocket::OperationError:
        return kInvalidArgument;
    // The first matching text wins. With the default empty errorString none matches, and the
    // result is 10050.
    case QAbstractSocket::NetworkError:
        // Qt's own (untranslated) texts for the conditions it files under NetworkError.
        if (errorString.contains(QLatin1String("timed out"), Qt::CaseInsensitive))
            return kTimedOut;
        if (errorString.contains(QLatin1String("Host unreachable"), Qt::CaseInsensitive))
            return kHostUnreachable;
        if (errorString.contains(QLatin1String("Network unreachable"), Qt::CaseInsensitive))
            return kNetworkUnreachable;
        if (errorString.contains(QLatin1String("reset"), Qt::CaseInsensitive))
            return kConnectionReset;
        return kNetworkDown;
    default:
        return kNetworkDown;
    }
}

QString callFailed(int code, const QString &api)
{
    // The three-argument arg() fills all places in one pass, so a "%1" inside the description or
    // the API name stays as it is. It takes strings only, hence QString::number().
    return QStringLiteral("Windows socket error: %1 (%2), on API '%3'").arg(description(code), QString::number(code), api);
}

QString asyncFailed(int code)
{
    return QStringLiteral("Asynchronous socket error %1").arg(code);
}

} // namespace SocketErrors
