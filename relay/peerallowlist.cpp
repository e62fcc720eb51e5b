#include "relay/peerallowlist.h"

#include <QNetworkInterface>

#include <algorithm>
#include <optional>

namespace {

// Scope (the interface of a link-local address) plays no part in which machine a peer is, and an
// IPv4 peer seen through a dual-stack socket is the IPv4 address it carries.
QHostAddress plain(QHostAddress address)
{
    address.setScopeId(QString());
    if (address.protocol() == QAbstractSocket::IPv6Protocol) {
        const Q_IPV6ADDR bytes = address.toIPv6Address();
        const bool mapped = std::all_of(bytes.c, bytes.c + 10, [](quint8 b) { return b == 0; }) && bytes[10] == 0xff
            && bytes[11] == 0xff;
        if (mapped)
            return QHostAddress(quint32(bytes[12]) << 24 | quint32(bytes[13]) << 16 | quint32(bytes[14]) << 8 | bytes[15]);
    }
    return address;
}

bool isAsciiNumber(const QString &text, qsizetype maxDigits)
{
    return !text.isEmpty() && text.size() <= maxDigits
        && std::all_of(text.begin(), text.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

// Only whole addresses: QHostAddress also takes the short IPv4 forms ("10.1", "167772161"), which
// in a list of allowed peers are far more likely a typing error than meant.
std::optional<QHostAddress> wholeAddress(const QString &text)
{
    if (!text.contains(u':')) {
        const QStringList parts = text.split(u'.');
        if (parts.size() != 4)
            return std::nullopt;
        for (const QString &part : parts) {
            if (!isAsciiNumber(part, 3))
                return std::nullopt;
        }
    }
    QHostAddress address;
    if (!address.setAddress(text))
        return std::nullopt;
    return address;
}

std::optional<PeerAllowList::Network> parseEntry(const QString &entry)
{
    const qsizetype slash = entry.indexOf(u'/');
    const std::optional<QHostAddress> address = wholeAddress(slash < 0 ? entry : entry.left(slash));
    if (!address)
        return std::nullopt;
    const bool ipv4 = address->protocol() == QAbstractSocket::IPv4Protocol;
    const int bits = ipv4 ? 32 : 128;
    int prefix = bits;
    if (slash >= 0) {
        const QString length = entry.mid(slash + 1);
        if (!isAsciiNumber(length, 3) || length.toInt() > bits)
            return std::nullopt;
        prefix = length.toInt();
    }
    const QHostAddress simple = plain(*address);
    // An IPv4-mapped entry is an IPv4 range, as its peers are matched.
    if (!ipv4 && simple.protocol() == QAbstractSocket::IPv4Protocol)
        return prefix >= 96 ? std::optional(PeerAllowList::Network{simple, prefix - 96}) : std::nullopt;
    return PeerAllowList::Network{simple, prefix};
}

const QList<PeerAllowList::Network> &loopback()
{
    static const QList<PeerAllowList::Network> networks = {
        QHostAddress::parseSubnet(QStringLiteral("127.0.0.0/8")),
        QHostAddress::parseSubnet(QStringLiteral("::1/128")),
    };
    return networks;
}

// Where the machines of a home, an office or an overlay network are: never routed on the internet.
const QList<PeerAllowList::Network> &privateRanges()
{
    static const QList<PeerAllowList::Network> networks = {
        QHostAddress::parseSubnet(QStringLiteral("10.0.0.0/8")),
        QHostAddress::parseSubnet(QStringLiteral("172.16.0.0/12")),
        QHostAddress::parseSubnet(QStringLiteral("192.168.0.0/16")),
        QHostAddress::parseSubnet(QStringLiteral("169.254.0.0/16")),
        QHostAddress::parseSubnet(QStringLiteral("100.64.0.0/10")),
        QHostAddress::parseSubnet(QStringLiteral("fe80::/10")),
        QHostAddress::parseSubnet(QStringLiteral("fc00::/7")),
    };
    return networks;
}

bool inAny(const QHostAddress &peer, const QList<PeerAllowList::Network> &networks)
{
    return std::any_of(networks.begin(), networks.end(),
        [&peer](const PeerAllowList::Network &network) { return peer.isInSubnet(network); });
}

} // namespace

PeerAllowList PeerAllowList::fromSetting(const QString &setting, QStringList *ignored)
{
    PeerAllowList list;
    bool anyEntry = false;
    for (const QString &raw : setting.split(u',')) {
        const QString entry = raw.trimmed();
        // Blank between two commas, or a comma at the end: no entry at all, so nothing to ignore.
        if (entry.isEmpty())
            continue;
        anyEntry = true;
        if (entry == QLatin1String("*")) {
            list.m_kind = Kind::Any;
            continue;
        }
        if (const std::optional<Network> network = parseEntry(entry))
            list.m_networks.append(*network);
        else if (ignored)
            ignored->append(entry);
    }
    if (!anyEntry)
        return PeerAllowList();
    if (list.m_kind != Kind::Any) {
        list.m_kind = Kind::Listed;
        if (list.m_networks.isEmpty())
            list.m_networks = loopback();
    }
    return list;
}

bool PeerAllowList::allows(const QHostAddress &peer, const QList<Network> &ownNetworks) const
{
    if (m_kind == Kind::Any)
        return true;
    const QHostAddress address = plain(peer);
    if (address.isNull())
        return false;
    if (m_kind == Kind::Listed)
        return inAny(address, m_networks);
    return inAny(address, loopback()) || inAny(address, privateRanges()) || inAny(address, ownNetworks);
}

QList<PeerAllowList::Network> PeerAllowList::ownNetworks()
{
    QList<Network> networks;
    const QList<QNetworkInterface> interfaces = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface &interface : interfaces) {
        if (!interface.flags().testFlag(QNetworkInterface::IsUp))
            continue;
        const QList<QNetworkAddressEntry> entries = interface.addressEntries();
        for (const QNetworkAddressEntry &entry : entries) {
            if (entry.prefixLength() >= 0 && !entry.ip().isNull())
                networks.append({plain(entry.ip()), entry.prefixLength()});
        }
    }
    return networks;
}
