// The hand-over socket on POSIX: its place, a folder that only this user can enter, and its address.
#include "handover/handover.h"
#include "handover/handover_posix.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstring>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Handover {

namespace {

// A folder that is this user's alone: a real folder (no link), owned by the user, closed to others.
bool isPrivateFolder(const QByteArray &path)
{
    struct stat st {};
    return ::lstat(path.constData(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid()
           && (st.st_mode & 077) == 0;
}

} // namespace

QString serverName(bool create)
{
    // The session's runtime folder is the user's own by definition; /tmp is everybody's, so there
    // the folder is named after the user and checked before it is trusted.
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    const QString base = !runtime.isEmpty() && QDir::isAbsolutePath(runtime) && isPrivateFolder(QFile::encodeName(runtime))
                             ? runtime + QStringLiteral("/lg-remote")
                             : QStringLiteral("/tmp/lg-remote-%1").arg(::geteuid());
    const QByteArray folder = QFile::encodeName(base);
    if (create && ::mkdir(folder.constData(), 0700) != 0 && errno != EEXIST)
        return {};
    if (!isPrivateFolder(folder))
        return {};
    return base + QStringLiteral("/handover");
}

bool socketAddress(const QString &name, sockaddr_un &address)
{
    const QByteArray path = QFile::encodeName(name);
    if (path.isEmpty() || size_t(path.size()) >= sizeof address.sun_path)
        return false;
    std::memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
    return true;
}

} // namespace Handover
