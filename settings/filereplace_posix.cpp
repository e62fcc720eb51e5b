#include "settings/filereplace_platform.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace FileReplace::Platform {

bool flushToDisk(QFile &file)
{
    return ::fsync(file.handle()) == 0;
}

bool replaceFile(const QString &from, const QString &to)
{
    if (std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) != 0)
        return false;
    // The rename itself is in the folder's entry: flushed too, so a power cut cannot undo it.
    const int folder = ::open(QFile::encodeName(QFileInfo(to).absolutePath()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        ::fsync(folder);
        ::close(folder);
    }
    return true;
}

bool isProcessRunning(qint64 pid)
{
    // Signal 0 asks only whether the process is there; one of another user is there too.
    return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

} // namespace FileReplace::Platform
