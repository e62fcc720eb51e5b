/*
 * Asks Linux's /proc for the running program's path; the output streams need no work here.
 */
#include "launcher/launch.h"

#include <QFile>

#include <climits>
#include <unistd.h>

namespace Launch {

QString programFilePath()
{
    char path[PATH_MAX];
    // readlink() adds no terminating null, so the count n bounds the name.
    const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
    return n > 0 ? QFile::decodeName(QByteArray(path, n)) : QString();
}

void useParentConsole()
{
}

} // namespace Launch
