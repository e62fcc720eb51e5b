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

QStringList SettingsLocation::systemFolders(const std::function<QString(const char *name)> &variable)
{
    // The application data of all users, which an administrator fills.
    const QString base = variable("ProgramData");
    if (base.isEmpty() || !QDir::isAbsolutePath(base))
        return {};
    return {QDir::cleanPath(QDir(base).filePath(QStringLiteral("lg-remote")))};
}

QStringList SettingsLocation::installedProgramFolders()
{
    // Only where this build was configured to install: a zip unpacked anywhere is portable.
    return {QStringLiteral(LG_INSTALL_BINDIR)};
}
