// The description of a socket failure in the system's own words, in the user's language.
#include "socketerrors.h"

#include <windows.h>

namespace SocketErrors {

QString description(int code)
{
    wchar_t *text = nullptr;
    // Language 0: the user's language, falling back as the system does.
    const DWORD length = ::FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM
                                              | FORMAT_MESSAGE_IGNORE_INSERTS,
                                          nullptr, static_cast<DWORD>(code), 0, reinterpret_cast<wchar_t *>(&text), 0,
                                          nullptr);
    QString result;
    if (length > 0 && text)
        result = withoutFinalStop(QString::fromWCharArray(text, static_cast<qsizetype>(length)));
    ::LocalFree(text);
    // A system without a text for the number (Wine lacks several) still gets a readable box.
    return result.isEmpty() ? QStringLiteral("Unknown error") : result;
}

} // namespace SocketErrors
