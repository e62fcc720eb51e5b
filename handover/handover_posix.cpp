// The hand-over socket on Linux: a name in the abstract namespace, derived from the user id, and
// the peer's credentials checked at both ends.
//
// Why not a file: a socket file needs a folder that only the user can enter, and the one place
// that is certainly so, $XDG_RUNTIME_DIR, is missing or another one under cron, ssh or su; the
// fallback in /tmp can be taken first by another user (a folder, a link, a file), and a crashed
// window leaves its file behind. An abstract name depends on no environment and no folder, and
// goes with the process that holds it. It has no permissions of its own, so both ends ask the
// system who is at the other end (SO_PEERCRED): the window serves only its own user, and the
// command line talks only to a window of its own user. Another user can take the name first; then
// the window cannot listen and says so, and the command line says so too, instead of failing in
// silence.
#include "handover/handover.h"
#include "handover/handover_posix.h"

#include <QFile>

#include <cstring>
#include <unistd.h>

namespace Handover {

QString serverName()
{
    return QStringLiteral("lg-remote-handover-%1").arg(::geteuid());
}

QStringList olderServerNames()
{
    QStringList names;
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (runtime.startsWith(QLatin1Char('/')))
        names << runtime + QStringLiteral("/lg-remote/handover");
    names << QStringLiteral("/tmp/lg-remote-%1/handover").arg(::geteuid());
    return names;
}

std::optional<SocketAddress> socketAddress(const QString &name)
{
    const bool isPath = name.startsWith(QLatin1Char('/'));
    const QByteArray bytes = isPath ? QFile::encodeName(name) : name.toUtf8();
    SocketAddress a;
    // A path ends with a NUL within the address; an abstract name begins with one, and its length
    // is the address's, with nothing after it.
    if (bytes.isEmpty() || size_t(bytes.size()) + 1 > sizeof a.address.sun_path)
        return std::nullopt;
    std::memset(&a.address, 0, sizeof a.address);
    a.address.sun_family = AF_UNIX;
    std::memcpy(a.address.sun_path + (isPath ? 0 : 1), bytes.constData(), size_t(bytes.size()));
    a.length = isPath ? socklen_t(sizeof a.address) : socklen_t(offsetof(sockaddr_un, sun_path) + 1 + size_t(bytes.size()));
    return a;
}

std::optional<uid_t> peerUser(int fd)
{
    ucred credentials{};
    socklen_t length = sizeof credentials;
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0 || length != sizeof credentials)
        return std::nullopt;
    return credentials.uid;
}

} // namespace Handover
