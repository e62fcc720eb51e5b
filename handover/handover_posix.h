#pragma once

#include <QString>

#include <sys/un.h>

namespace Handover {

// The Unix socket address of `name` (a path, as serverName() gives it), for both ends; false when
// the path does not fit an address.
bool socketAddress(const QString &name, sockaddr_un &address);

} // namespace Handover
