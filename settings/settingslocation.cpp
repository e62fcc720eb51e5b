#include "settings/settingslocation.h"

#include "settings/settings.h"

#include <QDir>
#include <QFileInfo>

SettingsLocation SettingsLocation::choose(const Facts &f)
{
    const bool besideThere = f.exists(f.besidePath);
    const bool besideWritable = besideThere && f.isWritableFile(f.besidePath);
    const bool userThere = !f.userPath.isEmpty() && f.exists(f.userPath);
    const QString folder = QFileInfo(f.besidePath).absolutePath();

    SettingsLocation l;
    if (besideWritable || (!besideThere && !userThere && f.isWritableFolder(folder))) {
        // A portable copy, or a first run in a folder the user owns: as it always was.
        l.readPath = besideThere ? f.besidePath : QString();
        l.writePath = f.besidePath;
        l.fallbackPath = f.userPath;
    } else if (!f.userPath.isEmpty()) {
        // The user's own file; at first the administrator's defaults beside the program, if any.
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
    Facts f;
    f.besidePath = QFileInfo(exePath).absoluteDir().filePath(Settings::kFileName);
    if (!folder.isEmpty())
        f.userPath = QDir(folder).filePath(Settings::kFileName);
    f.exists = [](const QString &path) { return QFileInfo::exists(path); };
    f.isWritableFile = [](const QString &path) {
        const QFileInfo info(path);
        return info.isFile() && info.isWritable();
    };
    f.isWritableFolder = [](const QString &folder) {
        const QFileInfo info(folder);
        return info.isDir() && info.isWritable();
    };
    return choose(f);
}
