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
