#include "networkaddress.h"

#include <QUrl>

#include <algorithm>
#include <array>

namespace {

constexpr std::array kSchemes {QLatin1String("tcp://"), QLatin1String("socket://")};

qsizetype schemeLength(const QString &text)
{
    for (const QLatin1String scheme : kSchemes) {
        if (text.startsWith(scheme, Qt::CaseInsensitive))
            return scheme.size();
    }
    return -1;
}

bool isDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

std::optional<quint16> parsePort(QStringView text)
{
    // Five digits at most, so the value cannot overflow before the range check.
    if (text.isEmpty() || text.size() > 5 || !std::all_of(text.begin(), text.end(), isDigit))
        return std::nullopt;
    const int value = text.toInt();
    if (value < 1 || value > 65535)
        return std::nullopt;
    return static_cast<quint16>(value);
}

bool isIpv6LiteralText(QStringView text)
{
    // The resolver has the last word; this only keeps out what could never be an address.
    // A zone ("%eth0") may follow the address.
    const qsizetype zone = text.indexOf(u'%');
    const QStringView address = zone < 0 ? text : text.left(zone);
    if (address.isEmpty() || !address.contains(u':') || zone == text.size() - 1)
        return false;
    const bool addressOk = std::all_of(address.begin(), address.end(), [](QChar c) {
        return isDigit(c) || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F') || c == u':' || c == u'.';
    });
    const QStringView zoneName = zone < 0 ? QStringView() : text.mid(zone + 1);
    const bool zoneOk = std::all_of(zoneName.begin(), zoneName.end(),
        [](QChar c) { return c.isLetterOrNumber() || c == u'_' || c == u'-' || c == u'.'; });
    return addressOk && zoneOk;
}

} // namespace

bool isNetworkPortName(const QString &text)
{
    return schemeLength(text) > 0;
}

std::optional<NetworkAddress> parseNetworkAddress(const QString &text)
{
    const qsizetype start = schemeLength(text);
    if (start < 0)
        return std::nullopt;
    const QStringView rest = QStringView(text).mid(start);

    NetworkAddress address;
    QStringView portText;
    if (rest.startsWith(u'[')) {
        const qsizetype close = rest.indexOf(u']');
        if (close < 0 || close + 1 >= rest.size() || rest[close + 1] != u':')
            return std::nullopt;
        const QStringView literal = rest.mid(1, close - 1);
        if (!isIpv6LiteralText(literal))
            return std::nullopt;
        address.host = literal.toLatin1();
        address.bracketed = true;
        portText = rest.mid(close + 2);
    } else {
        const qsizetype colon = rest.lastIndexOf(u':');
        if (colon <= 0)
            return std::nullopt;
        const QStringView host = rest.left(colon);
        // An IPv6 address must be in brackets: without them its last group reads as a port.
        if (host.contains(u':'))
            return std::nullopt;
        // toAce refuses blanks, slashes, empty labels and other characters no host name has,
        // and turns an international name into the form the resolver takes.
        address.host = QUrl::toAce(host.toString());
        if (address.host.isEmpty())
            return std::nullopt;
        portText = rest.mid(colon + 1);
    }
    const std::optional<quint16> port = parsePort(portText);
    if (!port)
        return std::nullopt;
    address.port = *port;
    return address;
}
