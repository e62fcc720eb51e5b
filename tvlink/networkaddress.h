#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// Where a port text of the form "tcp://host:port" or "socket://host:port" points.
struct NetworkAddress
{
    // A host name in its ASCII (IDNA) form, or an IP address literal without brackets.
    QByteArray host;
    quint16 port = 0;
    // The host was written in brackets, so it must be an IPv6 literal and is never looked up.
    bool bracketed = false;
};

// True when the text names a network address at all, well-formed or not: such a text is never
// taken as a device path, so "tcp://" cannot open a file called "tcp:" in the working folder.
bool isNetworkPortName(const QString &text);

// The address in `text`, or nothing when the text is malformed: an unknown scheme, an empty or
// invalid host, a port outside 1..65535, a path or any blank. The host is not looked up.
std::optional<NetworkAddress> parseNetworkAddress(const QString &text);
