#pragma once

#include <QHostAddress>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

// Which peers may use the relay: a plain rule of the peer's address, the allow setting's text and
// the networks of this machine's own interfaces.
//
// With no setting, or an empty one, the relay takes the machines that a household or an office
// relays from, and nothing beyond: loopback, the networks of this machine's own interfaces
// (on-link, IPv4 and IPv6), the private IPv4 ranges with link-local and 100.64.0.0/10 (the shared
// range that overlay networks hand out), and IPv6 link-local and unique-local. A set of any size
// switched from one office is inside these; a peer across the internet is not.
//
// A setting lists addresses and CIDR ranges, comma-separated, IPv4 and IPv6 ("192.168.1.20,
// 10.0.0.0/8, fd00::/8"), or `*` for any peer. An entry that is neither is ignored on its own, so
// one typing error costs one entry, not the list. A setting whose every entry is ignored allows
// loopback alone: a broken list never opens the door wider than the user meant.
//
// An IPv4 peer that a dual-stack socket reports as an IPv4-mapped IPv6 address (::ffff:a.b.c.d) is
// matched as the IPv4 address it is.
class PeerAllowList
{
public:
    // A network as QHostAddress::parseSubnet() gives it: an address and its prefix length.
    using Network = QPair<QHostAddress, int>;

    // The rule the setting's text gives; each entry ignored is appended to `ignored` as written.
    static PeerAllowList fromSetting(const QString &setting, QStringList *ignored = nullptr);

    // Whether `peer` may use the relay. `ownNetworks` counts only for the defaults.
    bool allows(const QHostAddress &peer, const QList<Network> &ownNetworks) const;
    // Whether allows() looks at the machine's own networks (they cost a question to the system).
    bool usesOwnNetworks() const { return m_kind == Kind::Defaults; }
    bool allowsAny() const { return m_kind == Kind::Any; }

    // The networks of this machine's interfaces that are up, as the system reports them now.
    static QList<Network> ownNetworks();

private:
    enum class Kind { Defaults, Listed, Any };
    Kind m_kind = Kind::Defaults;
    QList<Network> m_networks;
};
