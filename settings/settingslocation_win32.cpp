#include "settings/settingslocation.h"

#include <QDir>

QString SettingsLocation::userFolder(const std::function<QString(const char *name)> &variable)
{
    // The user's local application data (not roaming: the serial port and the window's place
    // belong to this computer).
    const QString base = variable("LOCALAPPDATA");
    if (base.isEmpty() || !QDir::isAbsolutePath(base))
        return {};
    return QDir::cleanPath(QDir(base).filePath(QStringLiteral("lg-remote")));
}
