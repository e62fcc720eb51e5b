/*
 * Puts a Linux test process into conditions that are hard to reach otherwise: a file system that
 * fills up, no free descriptors, another user's rights, a stale socket, private mounts and socket
 * names. What needs root checks for it and reports failure by a false result or a text in
 * m_whyNot, so a test can skip. ScratchFileSystem, DescriptorShortage and Fifo undo their work in
 * their destructors. Dropping to the ordinary user, entering a namespace and raising the
 * descriptor limit last for the rest of the process, so a step that needs root has to come before
 * becomeOrdinaryUser().
 */
#include "testplatform.h"

#include <QDir>
#include <QFile>
#include <QProcess>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sched.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace TestPlatform {

// Root passes over permission bits, so a file without write permission stops other users but not
// this one.
bool writesReadOnlyFiles()
{
    return ::geteuid() == 0;
}

bool secondPortOpenIsRefused()
{
    return true;
}

namespace {

// The user nobody, who owns nothing and may do nothing that root has not let it.
const passwd *ordinaryUser()
{
    return ::getpwnam("nobody");
}

// Reads errno, so it has to come straight after the failing call, before another call can
// overwrite it.
QString systemWords(const char *call)
{
    return QStringLiteral("%1: %2").arg(QLatin1String(call), QString::fromLocal8Bit(std::strerror(errno)));
}

// Once per process: mounts made by this process from here on are seen by it alone, and vanish
// with it whatever happens. Empty when that worked, else why not.
QString privateMounts()
{
    // The static keeps the first outcome, failure included: a second ScratchFileSystem neither
    // unshares again nor retries.
    static const QString error = []() -> QString {
        if (::unshare(CLONE_NEWNS) != 0)
            return systemWords("unshare");
        // The new namespace starts as a copy whose mounts may still pass changes on to the
        // original. Making the whole tree private cuts that link; without it a scratch mount could
        // show up outside.
        if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            return systemWords("mount");
        return {};
    }();
    return error;
}

} // namespace

bool canActAsOrdinaryUser()
{
    return ::geteuid() == 0 && ordinaryUser();
}

bool giveToOrdinaryUser(const QString &path)
{
    const passwd *user = ordinaryUser();
    return user && ::chown(QFile::encodeName(path).constData(), user->pw_uid, user->pw_gid) == 0;
}

// There is no way back: as root, setuid replaces the real, effective and saved ids together. A
// failure halfway leaves the earlier steps in force.
bool becomeOrdinaryUser()
{
    const passwd *user = ordinaryUser();
    if (!user)
        return false;
    const uid_t uid = user->pw_uid;
    // Groups first: once the user id is given up, they can no longer be changed.
    return ::setgroups(0, nullptr) == 0 && ::setgid(user->pw_gid) == 0 && ::setuid(uid) == 0 && ::geteuid() == uid;
}

QString fullDevicePath()
{
    // Each write to this device fails as if the disk were full. An empty result means it is absent
    // or not writable here.
    const QString path = QStringLiteral("/dev/full");
    return ::access(QFile::encodeName(path).constData(), W_OK) == 0 ? path : QString();
}

// m_path is set last, so an empty m_path means that nothing is mounted and the destructor has
// nothing to undo.
ScratchFileSystem::ScratchFileSystem(qint64 bytes)
{
    if (::geteuid() != 0) {
        m_whyNot = QStringLiteral("only root may mount a file system of its own");
        return;
    }
    if (const QString error = privateMounts(); !error.isEmpty()) {
        m_whyNot = QStringLiteral("no mount namespace of its own (%1)").arg(error);
        return;
    }
    // mkdtemp replaces the six X in place, so the buffer has to be writable and holds the real
    // name afterwards.
    QByteArray folder = QFile::encodeName(QDir::tempPath()) + "/lg-scratch-XXXXXX";
    if (!::mkdtemp(folder.data())) {
        m_whyNot = systemWords("mkdtemp");
        return;
    }
    // A size of 65536 gives "mode=0755,size=65536". tmpfs counts in whole pages, so other sizes
    // are rounded up.
    const QByteArray options = "mode=0755,size=" + QByteArray::number(bytes);
    if (::mount("tmpfs", folder.constData(), "tmpfs", 0, options.constData()) != 0) {
        // Taken before rmdir, which could change errno.
        m_whyNot = systemWords("mount");
        ::rmdir(folder.constData());
        return;
    }
    m_path = QFile::decodeName(folder);
}

ScratchFileSystem::~ScratchFileSystem()
{
    if (m_path.isEmpty())
        return;
    setReadOnly(false);
    // The lazy unmount succeeds even while a file inside is still open; rmdir then finds the bare
    // mount point.
    const QByteArray folder = QFile::encodeName(m_path);
    ::umount2(folder.constData(), MNT_DETACH);
    ::rmdir(folder.constData());
}

// An immutable folder refuses new, removed and renamed entries, while files already in it can
// still be written.
bool ScratchFileSystem::setReadOnly(bool readOnly)
{
    // The folder made immutable: root is held to that too, unlike to permissions. A read-only
    // mount would not do: it cannot be had while a file in it is open for writing.
    const int fd = ::open(QFile::encodeName(m_path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // Also the way out when the constructor failed: an empty path cannot be opened.
    if (fd < 0)
        return false;
    int flags = 0;
    // The present flags are read first so that the others survive: 0x80 becomes 0x90 and later
    // 0x80 again. If reading fails, nothing is written back.
    bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    flags = readOnly ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
    done = done && ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    ::close(fd);
    return done;
}

bool refusalIsReportedAfterConnect()
{
    return true;
}

// Lifts the soft limit to the hard one, which needs no privilege.
void raiseDescriptorLimit()
{
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
        limit.rlim_cur = limit.rlim_max;
        ::setrlimit(RLIMIT_NOFILE, &limit);
    }
}

// Leaves the process without a free descriptor. With 0, 1, 2 and 7 in use, source becomes 3, the
// highest number is 7, the limit becomes 8, and copies of source fill 4, 5 and 6; the next open
// then fails.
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
    // Without QDir::System, descriptors that lead to pipes, sockets or devices would be left out
    // and the highest number could come out too low.
    for (const QString &name :
        QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot))
        highest = std::max(highest, name.toInt());
    // Kept before the limit is touched; 0 tells the destructor that there is nothing to restore.
    m_savedLimit = limit.rlim_cur;
    limit.rlim_cur = static_cast<rlim_t>(highest + 1);
    if (::setrlimit(RLIMIT_NOFILE, &limit) != 0)
        return;
    // Each copy takes the lowest free number, so gaps are filled too, and the loop ends when none
    // is left.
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
    // Read again for the hard limit, which setrlimit takes together with the soft one.
    rlimit limit{};
    ::getrlimit(RLIMIT_NOFILE, &limit);
    limit.rlim_cur = static_cast<rlim_t>(m_savedLimit);
    ::setrlimit(RLIMIT_NOFILE, &limit);
}

// User and system time of all threads, without child processes. The sum is cut to whole
// milliseconds: 1.25 s and 0.4009 s give 1650 ms.
std::chrono::milliseconds processCpuTime()
{
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    const auto microseconds
        = [](const timeval &t) { return std::chrono::seconds(t.tv_sec) + std::chrono::microseconds(t.tv_usec); };
    return std::chrono::duration_cast<std::chrono::milliseconds>(
        microseconds(usage.ru_utime) + microseconds(usage.ru_stime));
}

// The kernel keeps one folder here for each thread, the main one included.
int threadCount()
{
    return QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size();
}

bool localSocketsArePaths()
{
    return true;
}

// Closing a bound socket does not remove its file, so the path stays behind with nobody listening.
// An existing file at the path makes bind fail and the result false.
bool leaveStaleLocalSocket(const QString &path)
{
    const QByteArray native = QFile::encodeName(path);
    sockaddr_un address{};
    // One byte stays free for the closing zero, which the zeroed address supplies: with 108 bytes
    // of sun_path, 107 are usable.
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
    // An unknown name becomes 0, which kill would take as a mere check that the process exists, so
    // it is refused below.
    const int number = name == "TERM" ? SIGTERM : name == "INT" ? SIGINT : name == "HUP" ? SIGHUP : 0;
    return number != 0 && ::kill(static_cast<pid_t>(pid), number) == 0;
}

// The codes are Winsock's numbers on this platform too; an errno such as 111 ends in the default
// text.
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
    // If the name is already taken, m_path stays empty and the destructor leaves that file alone.
    if (::mkfifo(QFile::encodeName(path).constData(), 0600) == 0)
        m_path = path;
}

Fifo::~Fifo()
{
    if (!m_path.isEmpty())
        QFile::remove(m_path);
}

// Abstract socket names belong to the network namespace, so a new one hides those of other
// processes. Its loopback interface starts out down. The user namespace can be made only while the
// process has a single thread.
bool privateLocalSocketNames()
{
    if (::geteuid() == 0)
        return ::unshare(CLONE_NEWNET) == 0;
    // An ordinary user makes a user namespace first, in which this user stays who it is.
    const uid_t uid = ::geteuid();
    // The id was read beforehand because it is unmapped in the new namespace until the map is
    // written; geteuid would return a substitute.
    if (::unshare(CLONE_NEWUSER | CLONE_NEWNET) != 0)
        return false;
    QFile map(QStringLiteral("/proc/self/uid_map"));
    // For user 1000 the line is "1000 1000 1": one id, the same inside and outside.
    return map.open(QIODevice::WriteOnly) && map.write(QByteArray::number(uid) + ' ' + QByteArray::number(uid) + " 1\n") > 0;
}

// Has to be called before the process is started. The ids are looked up here and copied into the
// modifier, since getpwnam is not fit for use between fork and exec.
bool runAsAnotherUser(QProcess &process)
{
    const passwd *nobody = ::getpwnam("nobody");
    if (::geteuid() != 0 || !nobody)
        return false;
    const uid_t uid = nobody->pw_uid;
    const gid_t gid = nobody->pw_gid;
    process.setChildProcessModifier([uid, gid] {
        // The user id goes last, as the other two steps need root. On failure the child ends at
        // once instead of running the program as root.
        if (::setgroups(0, nullptr) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0)
            ::_exit(125);
    });
    return true;
}

std::optional<bool> pipeAdmitsThisUserAlone(const QString &)
{
    return std::nullopt;
}

} // namespace TestPlatform
