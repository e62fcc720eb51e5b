#include "settings/settingslocation.h"

#include "settings/settings.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

SettingsLocation SettingsLocation::choose(const Facts &f)
{
    const bool besideThere = f.exists(f.besidePath);
    const bool userThere = !f.userPath.isEmpty() && f.exists(f.userPath);

    SettingsLocation l;
    if (f.installed) {
        // Nothing under the prefix, whoever runs it: the user's own file, at first the
        // administrator's defaults.
        l.writePath = f.userPath;
        if (userThere) {
            l.readPath = f.userPath;
            return l;
        }
        for (const QString &defaults : f.defaultsPaths) {
            if (f.exists(defaults)) {
                l.readPath = defaults;
                return l;
            }
        }
        l.readPath = besideThere ? f.besidePath : QString();
        return l;
    }

    const bool besideWritable = besideThere && f.isWritableFile(f.besidePath);
    const QString folder = QFileInfo(f.besidePath).absolutePath();
    if (besideWritable || (!besideThere && !userThere && f.isWritableFolder(folder))) {
        // A portable copy, or a first run in a folder the user owns: as it always was.
        l.readPath = besideThere ? f.besidePath : QString();
        l.writePath = f.besidePath;
        l.fallbackPath = f.userPath;
    } else if (!f.userPath.isEmpty()) {
        // The user's own file; at first the read-only one beside the program, if any.
        l.readPath = userThere ? f.userPath : (besideThere ? f.besidePath : QString());
        l.writePath = f.userPath;
    } else {
        // No home to keep settings in: the program folder is all there is, writable or not.
        l.readPath = besideThere ? f.besidePath : QString();
        l.writePath = f.besidePath;
    }
    return l;
}

SettingsLocation SettingsLocation::forProgram(const QString &exePath)
{
    return forProgram(exePath, userFolder([](const char *name) { return qEnvironmentVariable(name); }));
}

SettingsLocation SettingsLocation::forProgram(const QString &exePath, const QString &folder)
{
    return choose(onDisk(exePath, folder));
}

SettingsLocation::Facts SettingsLocation::onDisk(const QString &exePath, const QString &folder)
{
    Facts f;
    f.besidePath = QFileInfo(exePath).absoluteDir().filePath(Settings::kFileName);
    if (!folder.isEmpty())
        f.userPath = QDir(folder).filePath(Settings::kFileName);
    f.installed = isInstalled(exePath, installedProgramFolders());
    const QStringList system = systemFolders([](const char *name) { return qEnvironmentVariable(name); });
    for (const QString &systemFolder : system)
        f.defaultsPaths.append(QDir(systemFolder).filePath(Settings::kFileName));
    f.exists = [](const QString &path) { return QFileInfo::exists(path); };
    f.isWritableFile = [](const QString &path) {
        const QFileInfo info(path);
        return info.isFile() && info.isWritable();
    };
    f.isWritableFolder = [](const QString &folder) {
        const QFileInfo info(folder);
        return info.isDir() && info.isWritable();
    };
    return f;
}

bool SettingsLocation::isInstalled(const QString &exePath, const QStringList &programFolders)
{
    // Canonical paths on both sides: /bin is /usr/bin on a merged system, a prefix may be a link,
    // and Windows spells a folder in any letter case.
    const QString folder = QFileInfo(QFileInfo(exePath).absolutePath()).canonicalFilePath();
    if (folder.isEmpty())
        return false;
    // Where a program lands is the user's choice on Windows (any folder, any drive): only the
    // installer knows it installed this copy.
    if (QFileInfo(QDir(folder).filePath(QLatin1String(kInstallerMark))).isFile())
        return true;
    return std::any_of(programFolders.begin(), programFolders.end(), [&](const QString &candidate) {
        const QString canonical = QFileInfo(candidate).canonicalFilePath();
        return !canonical.isEmpty() && QFileInfo(canonical) == QFileInfo(folder);
    });
}
