#pragma once

#include <QString>

#include <optional>
#include <sys/socket.h>
#include <sys/types.h>
#include <sys/un.h>

namespace Handover {

// The Unix socket address of `name`, for both ends: a path when it begins with '/' (where older
// versions kept their socket), otherwise a name in the abstract namespace. None when it does not
// fit an address.
struct SocketAddress
{
    sockaddr_un address;
    socklen_t length = 0;
};
std::optional<SocketAddress> socketAddress(const QString &name);

// The user of the process at the other end of the connected Unix socket `fd`: the one that
// connected, seen from the window; the one that listens, seen from the command line. None when the
// system does not say.
std::optional<uid_t> peerUser(int fd);

} // namespace Handover
