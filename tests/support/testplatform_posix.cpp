#include "testplatform.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <fcntl.h>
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

DescriptorShortage::DescriptorShortage()
{
    rlimit limit{};
    const int source = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (source < 0)
        return;
    m_fillers.push_back(source);
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0)
        return;
    // The highest number in use bounds the new limit; the numbers free below it are filled.
    int highest = -1;
    for (const QString &name :
        QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot))
        highest = std::max(highest, name.toInt());
    m_savedLimit = limit.rlim_cur;
    limit.rlim_cur = static_cast<rlim_t>(highest + 1);
    if (::setrlimit(RLIMIT_NOFILE, &limit) != 0)
        return;
    for (int fd = ::fcntl(source, F_DUPFD_CLOEXEC, 0); fd >= 0; fd = ::fcntl(source, F_DUPFD_CLOEXEC, 0))
        m_fillers.push_back(fd);
    m_valid = true;
}

DescriptorShortage::~DescriptorShortage()
{
    for (int fd : m_fillers)
        ::close(fd);
    if (m_savedLimit == 0)
        return;
    rlimit limit{};
    ::getrlimit(RLIMIT_NOFILE, &limit);
    limit.rlim_cur = static_cast<rlim_t>(m_savedLimit);
    ::setrlimit(RLIMIT_NOFILE, &limit);
}

std::chrono::milliseconds processCpuTime()
{
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    const auto microseconds
        = [](const timeval &t) { return std::chrono::seconds(t.tv_sec) + std::chrono::microseconds(t.tv_usec); };
    return std::chrono::duration_cast<std::chrono::milliseconds>(
        microseconds(usage.ru_utime) + microseconds(usage.ru_stime));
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
    case 10049: return QStringLiteral("Cannot assign requested address");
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
