// The description of a socket failure in the C library's words.
#include "socketerrors.h"

#include <cstring>
#include <netdb.h>

namespace SocketErrors {

QString description(int code)
{
    if (code == kHostNotFound)
        return withoutFinalStop(QString::fromLocal8Bit(::gai_strerror(EAI_NONAME)));
    if (code == kTryAgain)
        return withoutFinalStop(QString::fromLocal8Bit(::gai_strerror(EAI_AGAIN)));
    if (const int posixError = toErrno(code))
        return withoutFinalStop(QString::fromLocal8Bit(std::strerror(posixError)));
    return QStringLiteral("Unknown error");
}

} // namespace SocketErrors
