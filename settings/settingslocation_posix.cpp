#include "settings/settingslocation.h"

#include <QDir>

QString SettingsLocation::userFolder(const std::function<QString(const char *name)> &variable)
{
    // The XDG rules: a relative or empty XDG_CONFIG_HOME is ignored, and the default is
    // $HOME/.config. Without a home (unset, or not an absolute path) there is no user folder.
    QString base = variable("XDG_CONFIG_HOME");
    if (base.isEmpty() || !QDir::isAbsolutePath(base)) {
        const QString home = variable("HOME");
        if (home.isEmpty() || !QDir::isAbsolutePath(home))
            return {};
        base = QDir(home).filePath(QStringLiteral(".config"));
    }
    return QDir::cleanPath(QDir(base).filePath(QStringLiteral("lg-remote")));
}

QStringList SettingsLocation::systemFolders(const std::function<QString(const char *name)> &variable)
{
    // The XDG rules: a colon-separated list, the first the most important, relative entries
    // ignored; unset or empty means /etc/xdg.
    const QStringList listed = variable("XDG_CONFIG_DIRS").split(QLatin1Char(':'), Qt::SkipEmptyParts);
    QStringList folders;
    for (const QString &base : listed) {
        if (QDir::isAbsolutePath(base))
            folders.append(QDir::cleanPath(QDir(base).filePath(QStringLiteral("lg-remote"))));
    }
    if (listed.isEmpty())
        folders.append(QStringLiteral("/etc/xdg/lg-remote"));
    folders.removeDuplicates();
    return folders;
}

QStringList SettingsLocation::installedProgramFolders()
{
    // A package installs under /usr, a local build's "make install" under /usr/local, and the
    // build may have been configured for somewhere else.
    return {QStringLiteral(LG_INSTALL_BINDIR), QStringLiteral("/usr/bin"), QStringLiteral("/usr/local/bin")};
}
