// The hand-over pipe's name on Windows: one per user; the window makes it open to its user alone.
#include "handover/handover.h"

#include <windows.h>

namespace Handover {

QString serverName(bool)
{
    wchar_t user[257] = {};
    DWORD size = 257;
    if (!::GetUserNameW(user, &size))
        return {};
    return QStringLiteral("lg-remote-handover-") + QString::fromWCharArray(user);
}

} // namespace Handover
