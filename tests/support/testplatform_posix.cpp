#include "testplatform.h"

#include <QDir>
#include <QFile>

#include <csignal>
#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace TestPlatform {

bool writesReadOnlyFiles()
{
    return ::geteuid() == 0;
}

bool secondPortOpenIsRefused()
{
    return true;
}

bool refusalIsReportedAfterConnect()
{
    return true;
}

void raiseDescriptorLimit()
{
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
        limit.rlim_cur = limit.rlim_max;
        ::setrlimit(RLIMIT_NOFILE, &limit);
    }
}

int threadCount()
{
    return QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size();
}

bool localSocketsArePaths()
{
    return true;
}

bool leaveStaleLocalSocket(const QString &path)
{
    const QByteArray native = QFile::encodeName(path);
    sockaddr_un address{};
    if (size_t(native.size()) >= sizeof address.sun_path)
        return false;
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, native.constData(), size_t(native.size()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    const bool bound = fd >= 0 && ::bind(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0;
    if (fd >= 0)
        ::close(fd);
    return bound;
}

bool sendSignal(qint64 pid, const QByteArray &name)
{
    const int number = name == "TERM" ? SIGTERM : name == "INT" ? SIGINT : name == "HUP" ? SIGHUP : 0;
    return number != 0 && ::kill(static_cast<pid_t>(pid), number) == 0;
}

QString socketErrorWords(int code)
{
    // The GNU C library's texts, written out: a test compares the program's box with them, so they
    // must not come from the code under test.
    switch (code) {
    case 10048: return QStringLiteral("Address already in use");
    case 10054: return QStringLiteral("Connection reset by peer");
    case 10060: return QStringLiteral("Connection timed out");
    case 10061: return QStringLiteral("Connection refused");
    case 11001: return QStringLiteral("Name or service not known");
    default: return QStringLiteral("(no text written out for %1)").arg(code);
    }
}

Fifo::Fifo(const QString &folder)
{
    const QString path = QDir(folder).filePath(QStringLiteral("fifo"));
    if (::mkfifo(QFile::encodeName(path).constData(), 0600) == 0)
        m_path = path;
}

Fifo::~Fifo()
{
    if (!m_path.isEmpty())
        QFile::remove(m_path);
}

} // namespace TestPlatform
