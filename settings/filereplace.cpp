/*
 * Builds the new contents in memory, writes them to a temporary file, flushes that and renames it
 * over the target. Links are resolved first, so the temporary file lies in the real file's folder,
 * where the rename needs no copying. The Platform functions supply the flush, the rename and the
 * process check.
 */
#include "settings/filereplace.h"

#include "settings/filereplace_platform.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace FileReplace {
namespace {

// Bounds the walk in resolvedTarget(): links that form a circle end it after 16 steps.
constexpr int kMaxLinks = 16;

// Temporary files of processes that no longer run: a crash's leftovers.
void removeLeftovers(const QString &target)
{
    const QFileInfo info(target);
    const QString prefix = info.fileName() + u'.';
    const QString suffix = QStringLiteral(".tmp");
    const QDir folder = info.absoluteDir();
    const QStringList candidates = folder.entryList({prefix + u'*' + suffix}, QDir::Files | QDir::Hidden | QDir::System);
    for (const QString &name : candidates) {
        bool isNumber = false;
        // For the target "a.ini", "a.ini.412.tmp" yields 412; "a.ini.old.tmp" does not convert, so
        // that file is kept.
        const qint64 pid = QStringView(name).mid(prefix.size(), name.size() - prefix.size() - suffix.size()).toLongLong(&isNumber);
        if (isNumber && pid > 0 && pid != QCoreApplication::applicationPid() && !Platform::isProcessRunning(pid))
            QFile::remove(folder.filePath(name));
    }
}

} // namespace

QString resolvedTarget(const QString &path)
{
    QString target = QFileInfo(path).absoluteFilePath();
    for (int i = 0; i < kMaxLinks; ++i) {
        const QFileInfo info(target);
        if (!info.isSymLink())
            break;
        // Followed even when it points nowhere yet: writing creates the file it names.
        target = info.symLinkTarget();
    }
    return target;
}

QString temporaryPathFor(const QString &target, qint64 processId)
{
    return QStringLiteral("%1.%2.tmp").arg(target).arg(processId);
}

bool replace(const QString &path, const std::function<std::optional<QByteArray>()> &make)
{
    const QString target = resolvedTarget(path);
    // Runs before anything on disk changes, so a make() that returns nothing leaves even the
    // leftovers in place.
    const std::optional<QByteArray> contents = make();
    if (!contents)
        return false;
    removeLeftovers(target);
    QFile temporary(temporaryPathFor(target, QCoreApplication::applicationPid()));
    if (!temporary.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    const QFileInfo old(target);
    // The order matters: flush() hands Qt's buffer to the system, and flushToDisk() can only push
    // out what the system already has.
    bool ok = temporary.write(*contents) == contents->size() && temporary.flush() && Platform::flushToDisk(temporary);
    // The file keeps who may read and write it.
    if (ok && old.exists())
        temporary.setPermissions(old.permissions());
    // Closed before the rename, because Windows refuses to move a file that QFile still holds
    // open.
    temporary.close();
    ok = ok && temporary.error() == QFileDevice::NoError && Platform::replaceFile(temporary.fileName(), target);
    if (!ok)
        QFile::remove(temporary.fileName());
    return ok;
}

} // namespace FileReplace
