// Which peers the relay takes, as a plain rule: an address, the setting's text, the machine's own
// networks.
#include "relay/peerallowlist.h"

#include <QtTest>

namespace {

// Builds the machine's own networks from a row's text. An empty text gives an empty list, which
// stands for a machine whose networks are not known. The setting under test never comes through
// here; it goes to fromSetting() as it is.
QList<PeerAllowList::Network> networks(const QString &text)
{
    QList<PeerAllowList::Network> list;
    for (const QString &entry : text.split(u',', Qt::SkipEmptyParts))
        list.append(QHostAddress::parseSubnet(entry.trimmed()));
    return list;
}

} // namespace

// Qt Test pairs each test with the function of the same name ending in _data and runs it once for
// every row, so a new case is normally just a new row.
class TestPeerAllowList : public QObject
{
    Q_OBJECT
private slots:
    void allows_data();
    void allows();
    void ignoredEntries_data();
    void ignoredEntries();
    void ownNetworksIncludeLoopback();
};

// The rows fall into three groups: a setting without entries, which uses the defaults; a setting
// with at least one good entry, which uses just its good entries; and a setting whose entries are
// all bad.
void TestPeerAllowList::allows_data()
{
    QTest::addColumn<QString>("setting");
    QTest::addColumn<QString>("own"); // the machine's own networks
    QTest::addColumn<QString>("peer");
    QTest::addColumn<bool>("allowed");

    // Both networks lie in ranges reserved for documentation and outside the default ranges. A
    // peer from them is therefore allowed by default only through this list, as the row with no
    // own networks confirms.
    const QString own = QStringLiteral("198.51.100.0/24, 2001:db8:5::/64");
    // The defaults: each range just inside and just outside.
    QTest::newRow("default: IPv4 loopback") << QString() << own << "127.0.0.1" << true;
    QTest::newRow("default: IPv4 loopback, far end") << QString() << own << "127.255.255.254" << true;
    QTest::newRow("default: IPv6 loopback") << QString() << own << "::1" << true;
    QTest::newRow("default: 10/8 first") << QString() << own << "10.0.0.1" << true;
    QTest::newRow("default: 10/8 last") << QString() << own << "10.255.255.255" << true;
    QTest::newRow("default: just below 10/8") << QString() << own << "9.255.255.255" << false;
    QTest::newRow("default: just above 10/8") << QString() << own << "11.0.0.0" << false;
    // A /12 fixes the upper four bits of the second octet, so the range runs from 172.16 to
    // 172.31; 172.15 and 172.32 are its nearest neighbours.
    QTest::newRow("default: 172.16/12 first") << QString() << own << "172.16.0.1" << true;
    QTest::newRow("default: 172.16/12 last") << QString() << own << "172.31.255.254" << true;
    QTest::newRow("default: 172.15.x") << QString() << own << "172.15.255.255" << false;
    QTest::newRow("default: 172.32.x") << QString() << own << "172.32.0.1" << false;
    QTest::newRow("default: 192.168/16") << QString() << own << "192.168.1.20" << true;
    QTest::newRow("default: 192.169.x") << QString() << own << "192.169.0.1" << false;
    QTest::newRow("default: IPv4 link-local") << QString() << own << "169.254.10.1" << true;
    QTest::newRow("default: 169.255.x") << QString() << own << "169.255.0.1" << false;
    // A /10 fixes the upper two bits of the second octet, so the range runs from 100.64 to
    // 100.127.
    QTest::newRow("default: shared 100.64/10 first") << QString() << own << "100.64.0.1" << true;
    QTest::newRow("default: shared 100.64/10 last") << QString() << own << "100.127.255.254" << true;
    QTest::newRow("default: 100.128.x") << QString() << own << "100.128.0.1" << false;
    QTest::newRow("default: 100.63.x") << QString() << own << "100.63.255.255" << false;
    QTest::newRow("default: public IPv4") << QString() << own << "203.0.113.7" << false;
    QTest::newRow("default: own IPv4 network") << QString() << own << "198.51.100.42" << true;
    QTest::newRow("default: next to own IPv4 network") << QString() << own << "198.51.101.42" << false;
    QTest::newRow("default: own IPv6 network") << QString() << own << "2001:db8:5::77" << true;
    QTest::newRow("default: next to own IPv6 network") << QString() << own << "2001:db8:6::77" << false;
    QTest::newRow("default: IPv6 link-local") << QString() << own << "fe80::1" << true;
    QTest::newRow("default: IPv6 link-local with scope") << QString() << own << "fe80::1%2" << true;
    // Link-local is fe80::/10, which ends at febf, so fec0 is the first block past it.
    QTest::newRow("default: IPv6 fec0 (past link-local)") << QString() << own << "fec0::1" << false;
    // Unique-local is fc00::/7, which takes in both fc and fd; fe00 is the first block past it.
    QTest::newRow("default: IPv6 unique-local fc") << QString() << own << "fc00::1" << true;
    QTest::newRow("default: IPv6 unique-local fd") << QString() << own << "fd12:3456::1" << true;
    QTest::newRow("default: IPv6 fe00 (past unique-local)") << QString() << own << "fe00::1" << false;
    QTest::newRow("default: public IPv6") << QString() << own << "2a00:1450::1" << false;
    // A mapped address is judged by the IPv4 address inside it. The public row shows that the
    // mapped form by itself opens nothing.
    QTest::newRow("default: IPv4-mapped private") << QString() << own << "::ffff:192.168.0.9" << true;
    QTest::newRow("default: IPv4-mapped public") << QString() << own << "::ffff:8.8.8.8" << false;
    QTest::newRow("default: IPv4-mapped loopback") << QString() << own << "::ffff:127.0.0.1" << true;
    QTest::newRow("default: no own networks known") << QString() << QString() << "198.51.100.42" << false;
    QTest::newRow("blank setting is the default") << "  " << own << "10.1.2.3" << true;
    // A public peer is asked here, so the row fails if a setting of bare commas were read as a
    // list that lets everyone in.
    QTest::newRow("commas alone are the default") << " , ," << own << "203.0.113.7" << false;

    // A list replaces the defaults: loopback and the private ranges count only when listed.
    QTest::newRow("list: the address") << "203.0.113.7" << own << "203.0.113.7" << true;
    QTest::newRow("list: another address") << "203.0.113.7" << own << "203.0.113.8" << false;
    QTest::newRow("list: loopback left out") << "203.0.113.7" << own << "127.0.0.1" << false;
    QTest::newRow("list: private range left out") << "203.0.113.7" << own << "192.168.1.1" << false;
    QTest::newRow("list: own network left out") << "203.0.113.7" << own << "198.51.100.42" << false;
    QTest::newRow("list: range in") << "10.0.0.0/8, 203.0.113.0/28" << own << "203.0.113.15" << true;
    QTest::newRow("list: range out") << "10.0.0.0/8, 203.0.113.0/28" << own << "203.0.113.16" << false;
    QTest::newRow("list: host bits in a range") << "192.0.2.77/24" << own << "192.0.2.1" << true;
    QTest::newRow("list: /0 is every IPv4 peer") << "0.0.0.0/0" << own << "8.8.8.8" << true;
    QTest::newRow("list: /0 IPv4 is no IPv6 peer") << "0.0.0.0/0" << own << "2a00::1" << false;
    QTest::newRow("list: IPv6 range in") << "2001:db8::/32" << own << "2001:db8:ffff::1" << true;
    QTest::newRow("list: IPv6 range out") << "2001:db8::/32" << own << "2001:db9::1" << false;
    QTest::newRow("list: IPv6 address") << "2001:db8::5" << own << "2001:db8::5" << true;
    QTest::newRow("list: IPv4 peer through dual stack") << "192.0.2.10" << own << "::ffff:192.0.2.10" << true;
    QTest::newRow("list: IPv4-mapped entry") << "::ffff:192.0.2.0/120" << own << "192.0.2.200" << true;
    QTest::newRow("list: spaces around entries") << "  192.0.2.10 ,  ::1 " << own << "::1" << true;
    QTest::newRow("list: a bad entry leaves the others") << "bogus, 192.0.2.10" << own << "192.0.2.10" << true;
    // One good entry is enough to make the setting a list, so loopback stays out even though
    // another entry was dropped.
    QTest::newRow("list: a bad entry opens nothing") << "bogus, 192.0.2.10" << own << "127.0.0.1" << false;
    QTest::newRow("any") << "*" << own << "8.8.8.8" << true;
    QTest::newRow("any among others") << "192.0.2.1, *" << own << "2a00::1" << true;

    // Every entry bad: this machine alone, never every peer.
    QTest::newRow("all bad: loopback") << "bogus, 10.0.0.300" << own << "127.0.0.1" << true;
    QTest::newRow("all bad: IPv6 loopback") << "bogus" << own << "::1" << true;
    QTest::newRow("all bad: private refused") << "bogus, 10.0.0.300" << own << "10.0.0.1" << false;
    QTest::newRow("all bad: own network refused") << "10.0.0.0/33" << own << "198.51.100.42" << false;
    // An empty text makes a null QHostAddress, which has to be refused even under the defaults.
    QTest::newRow("no peer address") << QString() << own << QString() << false;
}

// The own networks are handed over with each question and are not part of the parsed list, which
// is why a row can change them without touching the setting.
void TestPeerAllowList::allows()
{
    QFETCH(QString, setting);
    QFETCH(QString, own);
    QFETCH(QString, peer);
    QFETCH(bool, allowed);
    const PeerAllowList list = PeerAllowList::fromSetting(setting);
    QCOMPARE(list.allows(QHostAddress(peer), networks(own)), allowed);
}

void TestPeerAllowList::ignoredEntries_data()
{
    QTest::addColumn<QString>("setting");
    QTest::addColumn<QStringList>("ignored");

    // Every accepted form appears once, the star included, and none of them may be reported.
    QTest::newRow("good entries") << "192.0.2.1, 10.0.0.0/8, fd00::/8, ::1, *" << QStringList();
    QTest::newRow("empty entries are no entries") << ",, 192.0.2.1 ,," << QStringList();
    QTest::newRow("a name") << "tv-pc, 192.0.2.1" << QStringList{"tv-pc"};
    // Classic address parsers read both 10.1 and 167772161 as 10.0.0.1. Here all four octets must
    // be written out, so such an entry is reported instead of quietly meaning some other address.
    QTest::newRow("short IPv4 forms") << "10.1, 167772161, 10.0.0" << QStringList{"10.1", "167772161", "10.0.0"};
    QTest::newRow("octet too large") << "10.0.0.256" << QStringList{"10.0.0.256"};
    QTest::newRow("IPv4 prefix too long") << "10.0.0.0/33" << QStringList{"10.0.0.0/33"};
    QTest::newRow("IPv6 prefix too long") << "fd00::/129" << QStringList{"fd00::/129"};
    // A plain number conversion would take -1 and +8, so these rows hold the prefix to digits
    // alone.
    QTest::newRow("prefix not a number") << "10.0.0.0/8x, 10.0.0.0/, 10.0.0.0/-1, 10.0.0.0/+8"
                                         << QStringList{"10.0.0.0/8x", "10.0.0.0/", "10.0.0.0/-1", "10.0.0.0/+8"};
    QTest::newRow("two slashes") << "10.0.0.0/8/8" << QStringList{"10.0.0.0/8/8"};
    QTest::newRow("bad IPv6") << "fd00:::1, 1:2:3:4:5:6:7:8:9" << QStringList{"fd00:::1", "1:2:3:4:5:6:7:8:9"};
    QTest::newRow("a star with more") << "*.example, 10.*" << QStringList{"*.example", "10.*"};
    // Blanks are dropped around an entry but not within it.
    QTest::newRow("spaces inside") << "10.0.0.0 /8" << QStringList{"10.0.0.0 /8"};
    // These are digits to Unicode, so a check that asks only whether a character is a digit would
    // let them through.
    QTest::newRow("non-ASCII digits") << QString::fromUtf8("١٠.0.0.1") << QStringList{QString::fromUtf8("١٠.0.0.1")};
}

void TestPeerAllowList::ignoredEntries()
{
    QFETCH(QString, setting);
    QFETCH(QStringList, ignored);
    QStringList seen;
    PeerAllowList::fromSetting(setting, &seen);
    // The comparison covers order and spelling: entries are reported as they were written, in the
    // order of the setting.
    QCOMPARE(seen, ignored);
}

void TestPeerAllowList::ownNetworksIncludeLoopback()
{
    // What the system reports: at least the loopback interface's network, as a network.
    const QList<PeerAllowList::Network> own = PeerAllowList::ownNetworks();
    QVERIFY(std::any_of(own.begin(), own.end(), [](const PeerAllowList::Network &n) {
        return QHostAddress(QHostAddress::LocalHost).isInSubnet(n) && n.second > 0;
    }));
}

QTEST_GUILESS_MAIN(TestPeerAllowList)
#include "tst_peerallowlist.moc"
